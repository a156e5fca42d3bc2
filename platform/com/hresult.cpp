/*
 * Maps a result code to fixed message text by a linear search of a table. Codes the table lacks
 * get a formatted hexadecimal fallback instead.
 */
#include "platform/com/hresult.h"

#include <cstdio>

namespace comrt {
namespace {

struct Message {
  HRESULT code;
  const char* text;
};

// The search stops at the first entry that matches, so the order of entries matters only if a code
// appears twice. A new code needs only a new row here.
constexpr Message kMessages[] = {
    {S_OK, "The operation completed successfully."},
    {S_FALSE, "The operation completed, with a false result."},
    {E_NOTIMPL, "Not implemented."},
    {E_NOINTERFACE, "No such interface supported."},
    {E_POINTER, "Invalid pointer."},
    {E_ABORT, "Operation aborted."},
    {E_FAIL, "Unspecified error."},
    {E_UNEXPECTED, "Catastrophic failure."},
    {E_ACCESSDENIED, "Access is denied."},
    {E_HANDLE, "The handle is invalid."},
    {E_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
    {E_INVALIDARG, "The parameter is incorrect."},
    {DISP_E_UNKNOWNINTERFACE, "Unknown interface."},
    {DISP_E_MEMBERNOTFOUND, "Member not found."},
    {DISP_E_PARAMNOTFOUND, "Parameter not found."},
    {DISP_E_TYPEMISMATCH, "Type mismatch."},
    {DISP_E_UNKNOWNNAME, "Unknown name."},
    {DISP_E_BADVARTYPE, "Bad variable type."},
    {DISP_E_EXCEPTION, "Exception occurred."},
    {DISP_E_BADPARAMCOUNT, "Invalid number of parameters."},
    {CLASS_E_NOAGGREGATION, "Class does not support aggregation (or class object is remote)."},
    {CLASS_E_CLASSNOTAVAILABLE, "ClassFactory cannot supply requested class."},
    {REGDB_E_READREGDB, "Could not read key from registry."},
    {REGDB_E_WRITEREGDB, "Could not write key to registry."},
    {REGDB_E_KEYMISSING, "Could not find the key in the registry."},
    {REGDB_E_INVALIDVALUE, "Invalid value for registry."},
    {REGDB_E_CLASSNOTREG, "Class not registered."},
    {CONNECT_E_NOCONNECTION, "The connection does not exist."},
    {CONNECT_E_ADVISELIMIT, "The connection limit has been reached."},
    {CONNECT_E_CANNOTCONNECT, "The sink cannot be connected."},
    {CONNECT_E_OVERRIDDEN, "The connection was overridden."},
    {MK_E_UNAVAILABLE, "Operation unavailable."},
    {CO_E_NOTINITIALIZED, "CoInitialize has not been called."},
    {CO_E_ALREADYINITIALIZED, "CoInitialize has already been called."},
    {CO_E_CLASSSTRING, "Invalid class string."},
    {CO_E_IIDSTRING, "Invalid interface string."},
    {CO_E_DLLNOTFOUND, "DLL for class not found."},
    {CO_E_ERRORINDLL, "Error in the DLL."},
    {RPC_E_CHANGED_MODE, "Cannot change thread mode after it is set."},
    {RPC_E_DISCONNECTED, "The object invoked has disconnected from its clients."},
    {RPC_E_WRONG_THREAD, "The application called an interface that was marshalled for a different thread."},
};

}  // namespace

std::string HResultMessage(HRESULT hr) {
  for (const Message& m : kMessages) {
    // The text is copied into the returned string, so callers never hold pointers into the table.
    if (m.code == hr) return m.text;
  }
  // "Unknown error 0x" is 16 characters. With 8 hex digits and the terminator that makes 25, which
  // fits in 32.
  char buffer[32];
  // Converting to unsigned prints a negative code as its 32-bit pattern. For example, an unlisted
  // -2147024894 prints as "Unknown error 0x80070002".
  std::snprintf(buffer, sizeof buffer, "Unknown error 0x%08X", unsigned(hr));
  return buffer;
}

}  // namespace comrt

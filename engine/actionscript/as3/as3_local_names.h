// The names of a method's registers. Debug builds name their locals and parameters with `debug` instructions;
// a name is taken where it can stand in the source as that register alone. Every other register keeps the name
// made from its number (paramN, _local_N).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

struct AbcMethod;
class CAbcModel;

namespace as3 {

// A word of the language that no variable or unquoted field may be called.
bool IsReservedWord(std::string_view name);

class CLocalNames {
 public:
  CLocalNames() = default;
  CLocalNames(const CAbcModel& model, const AbcMethod& method);

  // "this", a debug name, or the numbered name (paramN, rest, arguments, _local_N).
  std::string Name(uint32_t r) const;
  // The numbered name alone.
  static std::string NumberedName(const AbcMethod& method, uint32_t r);
  // The debug names taken, by register.
  const std::map<uint32_t, std::string>& Names() const { return m_mapNames; }

 private:
  const AbcMethod* m_pMethod = nullptr;
  std::map<uint32_t, std::string> m_mapNames;
};

}  // namespace as3

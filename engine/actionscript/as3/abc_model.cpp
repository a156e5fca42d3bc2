/*
 * Parses an AVM2 bytecode block into an in-memory model and formats parts of it as ActionScript 3
 * text. Attach or AttachBlock points the stream at the bytes, and Parse then reads, in the
 * format's order, the constant pools, method signatures, metadata, instance infos, class infos,
 * scripts and method bodies. Each reader turns pool indexes into pointers into the model's own
 * vectors, so later readers and the formatters rely on earlier pools being complete and on those
 * vectors not being rebuilt. Traits tie methods to their owning class or script and give them
 * names and keywords, and each class gathers an import list from signatures, slot types and
 * decoded code. Readers stop at the first failure, and Fail keeps only the first message together
 * with its offset from the block start.
 */
#include "engine/actionscript/as3/abc_model.h"

#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/actionscript/action_value.h"
#include "engine/actionscript/as3/avm2_decode.h"
#include "engine/actionscript/as3/avm2_tables.h"

// --- namespaces and names -------------------------------------------------------------------------------------

void AbcNamespace::Set(uint8_t kind, const std::string& name) {
  m_nKind = kind;
  m_strName = name;
  // Private namespaces get a fresh display name from PrivateNamespaceName, so two private
  // namespaces with the same stored name still print differently.
  m_strDisplayName = kind == kNsPrivate ? PrivateNamespaceName() : name;
}

// A package namespace is public whatever package it names (a class name or an initialiser named after it).
bool AbcNamespace::IsPublic() const { return m_nKind == kNsPackage || (m_nKind == kNsNamespace && m_strName.empty()); }
// Static protected counts as protected too.
bool AbcNamespace::IsProtected() const { return m_nKind == kNsProtected || m_nKind == kNsStaticProtected; }

std::string AbcNsSet::Text() const {
  // A count of zero or less gives "". A count of 1 prints the single name without brackets. A
  // larger count prints "[a,b]" over the stored namespaces, with null entries as empty names.
  if (m_nCount <= 0) return "";
  auto name = [](const AbcNamespace* ns) { return ns ? ns->m_strName : std::string(); };
  // A count of 1 with no stored namespace gives "".
  if (m_nCount == 1) return m_vecNamespaces.empty() ? std::string() : name(m_vecNamespaces[0]);
  std::string text = "[";
  for (size_t i = 0; i < m_vecNamespaces.size(); ++i) {
    if (i) text += ",";
    text += name(m_vecNamespaces[i]);
  }
  return text + "]";
}

std::unique_ptr<AbcMultiname> AbcMultiname::Copy() const {
  auto copy = std::make_unique<AbcMultiname>();
  copy->m_nKind = m_nKind;
  copy->m_strName = m_strName;
  copy->m_bAnyName = m_bAnyName;
  copy->m_nBaseIndex = m_nBaseIndex;
  copy->m_vecParams = m_vecParams;
  // The namespace list is a shared pointer, so the copy refers to the same set as the pool entry
  // rather than a duplicate.
  copy->m_pNsList = m_pNsList;
  return copy;
}

std::string AbcMultiname::AccessWord() const {
  // Only the first namespace of the list decides the access word.
  if (!m_pNsList || m_pNsList->m_vecNamespaces.empty()) return "";
  return GetAccessWord(m_pNsList->m_vecNamespaces[0]);
}

bool AbcMultiname::IsRuntimeName() const {
  // These are the kinds whose pool entry holds no name; ReadMultiname reads none for them.
  return m_nKind == kMnRTQNameL || m_nKind == kMnRTQNameLA || m_nKind == kMnMultinameL ||
         m_nKind == kMnMultinameLA;
}

bool AbcMultiname::IsRuntimeNamespace() const {
  // These are the kinds whose pool entry holds no namespace; ReadMultiname reads none for them.
  return m_nKind == kMnRTQName || m_nKind == kMnRTQNameA || m_nKind == kMnRTQNameL || m_nKind == kMnRTQNameLA;
}

std::string PlainName(const AbcMultiname* name) { return name ? name->m_strName : std::string(); }
std::string PlainName(const AbcNamespace* ns) { return ns ? ns->m_strName : std::string(); }

std::string GetAccessWord(const AbcNamespace* ns) {
  // Checks run in this order: public, then private, then protected; any other kind gives "".
  if (!ns) return "";
  if (ns->IsPublic()) return "public ";
  if (ns->m_nKind == kNsPrivate) return "private ";
  if (ns->IsProtected()) return "protected ";
  return "";
}

std::string PrivateNamespaceName() {
  static std::atomic<unsigned> counter{0};
  // The counter is process-wide and atomic, so successive calls from any model give "[]0", "[]1"
  // and so on, never repeating within a run.
  return "[]" + std::to_string(counter.fetch_add(1));
}

std::string AbcTrait::FullName() const {
  // A name whose list holds the single namespace "a.b", with plain name "C", gives "a.b.C". A list
  // of several namespaces gives the bracket form followed by a dot.
  std::string package = m_pName && m_pName->m_pNsList ? m_pName->m_pNsList->Text() : std::string();
  if (!package.empty()) package += ".";
  return package + PlainName(m_pName);
}

std::string AbcMethod::SlotName(size_t i) const {
  // An index out of range, or a trait that is not a slot, gives "".
  if (i >= m_vecTraits.size() || !m_vecTraits[i]->m_pSlot) return "";
  return PlainName(m_vecTraits[i]->m_pSlot->m_pName.get());
}

// --- value texts ----------------------------------------------------------------------------------------------

std::string FormatAs3Number(double value) {
  if (value == 0 && std::signbit(value)) return "-0";  // 1 / -0 is -Infinity: the sign is part of the value
  return FormatDouble(value);
}

std::string FormatAbcValue(const AbcValue* value) {
  // A null value gives "". The undefined flag wins over any kind.
  if (!value) return "";
  if (value->m_bUndefined) return "undefined";
  switch (value->m_nKind) {
    case 0x00: return "undefined";  // "void" is not a value of the language
    // When the pool pointer is missing, the kind's default literal is printed.
    case 0x01: return value->m_pString ? QuoteString(*value->m_pString) : "\"\"";
    case 0x03: return value->m_pInt ? std::to_string(*value->m_pInt) : "0";
    case 0x04: return value->m_pUInt ? std::to_string(*value->m_pUInt) : "0";
    case 0x06: return value->m_pDouble ? FormatAs3Number(*value->m_pDouble) : "0";
    case 0x05: case 0x08: case 0x16: case 0x17: case 0x18: case 0x19: case 0x1A:
      return QuoteString(value->m_pNamespace ? value->m_pNamespace->m_strName : std::string());
    case 0x0A: return "false";
    case 0x0B: return "true";
    case 0x0C: return "null";
    // Unknown kinds give "", which FormatMethodParamList treats as no default value.
    default: return "";
  }
}

std::string FormatMethodParamList(const AbcMethod* method, const std::map<uint32_t, std::string>* names) {
  if (!method) return "";
  // the name the body gives register r, or `numbered`
  auto name = [&](size_t r, std::string numbered) {
    if (!names) return numbered;
    const auto it = names->find(static_cast<uint32_t>(r));
    return it != names->end() ? it->second : numbered;
  };
  std::string params;
  for (size_t i = 0; i < method->m_vecParamTypes.size(); ++i) {
    if (i) params += ", ";
    const AbcMultiname* type = method->m_vecParamTypes[i];
    // An unresolved type, or one with no name, is printed as *. For example, an untyped second
    // parameter with no name map gives param2:*.
    params += name(i + 1, "param" + std::to_string(i + 1)) + ":" + (type && !type->m_strName.empty() ? type->m_strName : "*");
    // The option values may be fewer than the parameters or absent; only the entries that are set
    // add "=value".
    if (i < method->m_vecOptionValues.size() && method->m_vecOptionValues[i]) {
      std::string value = FormatAbcValue(method->m_vecOptionValues[i].get());
      if (!value.empty()) params += "=" + value;
    }
  }
  if (method->m_nFlags & kMethodNeedRest) {
    // The rest parameter takes the register after the last parameter. With two parameters that is
    // register 3, printed "...rest" when the map does not name it.
    params += std::string(params.empty() ? "" : ", ") + "..." + name(method->m_vecParamTypes.size() + 1, "rest");
  }
  // Spaces go inside the parentheses, so a method with no parameters gives "(  )".
  return "( " + params + " )";
}

std::string FormatReturnType(const AbcMethod* method) {
  // A return type index of 0 or less means no annotation. A positive index that resolves to no
  // name prints ":*".
  if (!method || method->m_nReturnTypeIndex <= 0) return "";
  const std::string ret = PlainName(method->m_pReturnType);
  return ":" + (ret.empty() ? std::string("*") : ret);
}

std::string FormatMethodParams(const AbcMethod* method, const std::map<uint32_t, std::string>* names) {
  if (!method) return "";
  const std::string start = (method->m_nFlags & kMethodNative) ? "native " : "";
  std::string text = start;
  // The low four bits of the kind byte pick the keywords. Only methods that a trait or class named
  // get a keyword and name.
  if (method->m_pName) text += TraitKindKeywords(method->m_nKindByte & 0x0F) + std::string(" ") + method->m_pName->m_strName;
  text += FormatMethodParamList(method, names) + FormatReturnType(method);
  // The access word goes before "native", as in "public native function f( ... )".
  if (method->m_pName) text = method->m_pName->AccessWord() + text;
  return text;
}

// Namespaces that the player defines, by their names.
static const char* WellKnownNamespace(const std::string& uri) {
  // URIs are matched exactly against this fixed table.
  static const std::pair<const char*, const char*> kKnown[] = {
      {"http://www.adobe.com/2006/actionscript/flash/proxy", "flash_proxy"},
      {"http://www.adobe.com/2006/flex/mx/internal", "mx_internal"},
      {"http://www.adobe.com/2006/actionscript/flash/objectproxy", "object_proxy"},
  };
  for (const auto& [known, name] : kKnown) {
    if (uri == known) return name;
  }
  return nullptr;
}

std::string CAbcModel::NamespaceIdentifier(const AbcNamespace* ns) const {
  // Only the plain namespace kind with a non-empty name can have an identifier.
  if (!ns || ns->m_nKind != kNsNamespace || ns->m_strName.empty()) return "";
  if (const char* known = WellKnownNamespace(ns->m_strName)) return known;
  // a namespace declared in the block: a constant whose value is the namespace
  auto search = [&](const std::vector<std::unique_ptr<AbcTrait>>& traits) -> std::string {
    for (const auto& trait : traits) {
      const AbcSlot* slot = trait->m_pSlot.get();
      const AbcValue* value = slot ? slot->m_pValue.get() : nullptr;
      // A slot whose value names the same namespace string supplies its own name.
      if (value && value->m_nKind == kNsNamespace && value->m_pNamespace &&
          value->m_pNamespace->m_strName == ns->m_strName)
        return PlainName(slot->m_pName.get());
    }
    return "";
  };
  // Scripts are searched first, then classes, then instances, and the first slot found wins.
  for (const auto* list : {&m_vecScripts, &m_vecClasses, &m_vecInstances}) {
    for (const auto& info : *list) {
      if (std::string name = search(info->m_vecTraits); !name.empty()) return name;
    }
  }
  return "";
}

// --- the model ------------------------------------------------------------------------------------------------

CAbcModel::CAbcModel() = default;
CAbcModel::~CAbcModel() = default;

size_t CAbcModel::Attach(const uint8_t* payload, size_t length) {
  // A null or empty payload returns 0 and leaves the stream as it was.
  if (!payload || length == 0) return 0;
  m_Stream.Create(length, payload);
  const void* nul = std::memchr(payload, 0, length);
  // Bytes up to and including the first NUL are skipped. For example, a payload that starts with
  // four letters and a NUL begins its block at byte 5. With no NUL the block starts at the end, so
  // nothing remains to read.
  m_nBlockStart = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - payload) + 1 : length;
  // Reading starts at the block, and Fail measures its offsets from this point.
  m_Stream.SetBytePosition(m_nBlockStart);
  return length;
}

size_t CAbcModel::AttachBlock(const uint8_t* block, size_t length) {
  if (!block || length == 0) return 0;
  m_Stream.Create(length, block);
  // The whole buffer is the block.
  m_nBlockStart = 0;
  return length;
}

bool CAbcModel::Fail(const char* what) {
  // Only the first failure is recorded; later calls just return false.
  if (m_strError.empty()) {
    m_strError = std::string(what) + " at byte " + std::to_string(m_Stream.BytePosition() - m_nBlockStart);
  }
  return false;
}

uint16_t CAbcModel::ReadU16() { return m_Stream.ReadU16(); }
uint32_t CAbcModel::ReadU30() { return m_Stream.ReadEncodedU32(); }

// These lookups never fail. An index out of range gives the pool's default value or null.
int32_t CAbcModel::GetInt(uint32_t index) const { return index < m_vecInts.size() ? m_vecInts[index] : 0; }
uint32_t CAbcModel::GetUInt(uint32_t index) const { return index < m_vecUInts.size() ? m_vecUInts[index] : 0; }
double CAbcModel::GetDouble(uint32_t index) const { return index < m_vecDoubles.size() ? m_vecDoubles[index] : 0; }
std::string CAbcModel::GetString(uint32_t index) const {
  return index < m_vecStrings.size() ? m_vecStrings[index] : std::string();
}
const std::string* CAbcModel::GetStringPtr(uint32_t index) const {
  // The pointer refers into m_vecStrings and stays valid only while that pool is not rebuilt.
  return index < m_vecStrings.size() ? &m_vecStrings[index] : nullptr;
}
const AbcNamespace* CAbcModel::GetNamespace(uint32_t index) const {
  return index < m_vecNamespaces.size() ? m_vecNamespaces[index].get() : nullptr;
}
const AbcNsSet* CAbcModel::GetNsSet(uint32_t index) const {
  return index < m_vecNsSets.size() ? m_vecNsSets[index].get() : nullptr;
}
const AbcMultiname* CAbcModel::GetMultiname(uint32_t index) const {
  return index < m_vecMultinames.size() ? m_vecMultinames[index].get() : nullptr;
}
AbcMethod* CAbcModel::GetMethod(uint32_t index) const {
  return index < m_vecMethods.size() ? m_vecMethods[index].get() : nullptr;
}
const AbcMetadata* CAbcModel::GetMetadata(uint32_t index) const {
  return index < m_vecMetadata.size() ? m_vecMetadata[index].get() : nullptr;
}
AbcClassInfo* CAbcModel::GetInstance(uint32_t index) const {
  return index < m_vecInstances.size() ? m_vecInstances[index].get() : nullptr;
}
AbcClassInfo* CAbcModel::GetClass(uint32_t index) const {
  return index < m_vecClasses.size() ? m_vecClasses[index].get() : nullptr;
}

int CAbcModel::Parse() {
  // The complete flag stays false unless every section is read.
  m_bComplete = false;
  // This clears any overrun left over from an earlier parse of the stream.
  m_Stream.ClearOverrun();
  if (!ReadConstantPool()) return 0;
  const uint32_t methods = ReadU30();
  // The count is checked before reserve, so an oversized count fails instead of reserving memory.
  if (CountTooLarge(methods)) return Fail("method count"), 0;
  m_vecMethods.reserve(methods);
  for (uint32_t i = 0; i < methods; ++i) {
    // The position i is stored in each method so it matches the indexes that traits and bodies use
    // later.
    if (!ReadMethod(i)) return 0;
  }
  const uint32_t metadata = ReadU30();
  if (CountTooLarge(metadata)) return Fail("metadata count"), 0;
  for (uint32_t i = 0; i < metadata; ++i) {
    if (!ReadMetadata()) return 0;
  }
  const uint32_t classes = ReadU30();
  if (CountTooLarge(classes)) return Fail("class count"), 0;
  // All instances are read before any class, because class i links to instance i through
  // GetInstance(i).
  for (uint32_t i = 0; i < classes; ++i) {
    if (!ReadInstance(i)) return 0;
  }
  for (uint32_t i = 0; i < classes; ++i) {
    if (!ReadClass(i)) return 0;
  }
  const uint32_t scripts = ReadU30();
  if (CountTooLarge(scripts)) return Fail("script count"), 0;
  // Scripts follow classes because ReadScript walks the class infos that its class slots point at.
  for (uint32_t i = 0; i < scripts; ++i) {
    if (!ReadScript()) return 0;
  }
  const uint32_t bodies = ReadU30();
  if (CountTooLarge(bodies)) return Fail("method body count"), 0;
  // Bodies come last; each one attaches code to a method that has already been read.
  for (uint32_t i = 0; i < bodies; ++i) {
    if (!ReadMethodBody()) return 0;
  }
  if (m_Stream.Overrun()) return Fail("end of block"), 0;
  m_bComplete = true;
  // The result is 0 either way. Success shows only in m_bComplete, and failure in m_strError.
  return 0;
}

bool CAbcModel::ReadConstantPool() {
  // The minor version is stored before the major one.
  m_nMinorVersion = ReadU16();
  m_nMajorVersion = ReadU16();
  // Entry 0 of every pool exists even when the stored count is 0 (or the pool is never reached), so index 0
  // always has its implicit value.
  m_vecInts.assign(1, 0);
  m_vecUInts.assign(1, 0);
  m_vecDoubles.assign(1, 0.0);
  m_vecStrings.assign(1, std::string());
  m_vecNamespaces.clear();
  m_vecNamespaces.push_back(std::make_unique<AbcNamespace>());
  // Namespace 0 is a plain namespace with an empty name, which IsPublic counts as public.
  m_vecNamespaces[0]->Set(kNsNamespace, "");
  m_vecNsSets.clear();
  // Namespace set 0 is null, so a multiname that refers to it gets no list.
  m_vecNsSets.push_back(nullptr);
  m_vecMultinames.clear();
  auto empty = std::make_unique<AbcMultiname>();
  empty->m_nKind = kMnQName;
  auto emptySet = std::make_shared<AbcNsSet>();
  emptySet->m_vecNamespaces.push_back(EmptyNamespace);
  emptySet->m_nCount = 1;
  empty->m_pNsList = std::move(emptySet);
  // Multiname 0 is a QName with an empty name, in a one-entry set holding EmptyNamespace.
  m_vecMultinames.push_back(std::move(empty));
  uint32_t n = ReadU30();
  if (CountTooLarge(n)) return Fail("int pool count");
  // Stored counts include entry 0. A count of 3 therefore reads 2 entries, and counts of 0 and 1
  // both read none.
  for (uint32_t i = 1; i < n; ++i) {
    // The value is decoded as unsigned and then cast, so encodings above INT32_MAX come out
    // negative.
    m_vecInts.push_back(static_cast<int32_t>(ReadU30()));
    if (m_Stream.Overrun()) return Fail("int pool");
  }
  n = ReadU30();
  if (CountTooLarge(n)) return Fail("uint pool count");
  for (uint32_t i = 1; i < n; ++i) {
    m_vecUInts.push_back(ReadU30());
    if (m_Stream.Overrun()) return Fail("uint pool");
  }
  n = ReadU30();
  // Each double takes 8 fixed bytes, so the count is checked against the bytes left. With 24 bytes
  // left, n can be at most 4, which means 3 doubles.
  if (n > 0 && (n - 1) > m_Stream.Remaining() / 8) return Fail("double pool count");
  for (uint32_t i = 1; i < n; ++i) {
    uint64_t bits = 0;
    // Four 16-bit reads are assembled with the first read as the lowest bits, and the bit pattern
    // is then copied into a double.
    for (int k = 0; k < 4; ++k) bits |= static_cast<uint64_t>(ReadU16()) << (16 * k);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    m_vecDoubles.push_back(value);
    if (m_Stream.Overrun()) return Fail("double pool");
  }
  n = ReadU30();
  if (CountTooLarge(n)) return Fail("string pool count");
  m_vecStrings.reserve(n);
  for (uint32_t i = 1; i < n; ++i) {
    const uint32_t length = ReadU30();
    // The length is checked against the bytes left before the string is allocated.
    if (length > m_Stream.Remaining()) return Fail("string pool");
    std::string text(length, '\0');
    m_Stream.ReadBytes(text.data(), length);
    // A string is cut at its first embedded NUL.
    if (const size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    m_vecStrings.push_back(std::move(text));
    if (m_Stream.Overrun()) return Fail("string pool");
  }
  n = ReadU30();
  if (CountTooLarge(n)) return Fail("namespace pool count");
  for (uint32_t i = 1; i < n; ++i) {
    const uint8_t kind = m_Stream.ReadU8();
    const uint32_t nameIndex = ReadU30();
    auto ns = std::make_unique<AbcNamespace>();
    // The name is resolved now through the string pool, and its index is kept as well.
    ns->Set(kind, GetString(nameIndex));
    ns->m_nNameIndex = nameIndex;
    m_vecNamespaces.push_back(std::move(ns));
    if (m_Stream.Overrun()) return Fail("namespace pool");
  }
  n = ReadU30();
  if (CountTooLarge(n)) return Fail("namespace set pool count");
  for (uint32_t i = 1; i < n; ++i) {
    const uint32_t count = ReadU30();
    if (CountTooLarge(count)) return Fail("namespace set");
    auto set = std::make_shared<AbcNsSet>();
    // Entries are resolved to pointers; a bad index gives a null entry.
    for (uint32_t k = 0; k < count; ++k) set->m_vecNamespaces.push_back(GetNamespace(ReadU30()));
    set->m_nCount = static_cast<int32_t>(count);
    m_vecNsSets.push_back(std::move(set));
    if (m_Stream.Overrun()) return Fail("namespace set pool");
  }
  n = ReadU30();
  if (CountTooLarge(n)) return Fail("multiname pool count");
  for (uint32_t i = 1; i < n; ++i) {
    bool ok = true;
    auto multiname = ReadMultiname(ok);
    // When ok is false, ReadMultiname has already recorded the failure.
    if (!ok) return false;
    m_vecMultinames.push_back(std::move(multiname));
    if (m_Stream.Overrun()) return Fail("multiname pool");
  }
  // This runs after the whole pool is read, because a type name's base and parameters may refer to
  // later entries.
  ResolveTypeNames();
  return true;
}

std::unique_ptr<AbcMultiname> CAbcModel::ReadMultiname(bool& ok) {
  auto m = std::make_unique<AbcMultiname>();
  m->m_nKind = m_Stream.ReadU8();
  // A QName always gets a count of 1. When its namespace index is bad, the list is empty, so Text
  // gives "".
  auto listOf = [](const AbcNamespace* ns) {
    auto list = std::make_shared<AbcNsSet>();
    if (ns) list->m_vecNamespaces.push_back(ns);
    list->m_nCount = 1;
    return list;
  };
  auto readName = [&] {
    const uint32_t name = ReadU30();
    m->m_strName = GetString(name);
    // Name index 0 marks the any-name case.
    m->m_bAnyName = name == 0;
  };
  switch (m->m_nKind) {
    case kMnQName:
    case kMnQNameA: {
      const uint32_t ns = ReadU30();
      m->m_pNsList = listOf(GetNamespace(ns));
      readName();
      break;
    }
    case kMnRTQName:
    case kMnRTQNameA:
      readName();
      break;
    case kMnRTQNameL:
    case kMnRTQNameLA:
      break;
    case kMnMultiname:
    case kMnMultinameA: {
      readName();
      // The set is shared with the pool, not copied. An invalid set index leaves the multiname
      // without a list.
      if (const uint32_t set = ReadU30(); GetNsSet(set)) m->m_pNsList = m_vecNsSets[set];
      break;
    }
    case kMnMultinameL:
    case kMnMultinameLA:
      if (const uint32_t set = ReadU30(); GetNsSet(set)) m->m_pNsList = m_vecNsSets[set];
      break;
    case kMnTypeName: {
      // The base and parameters stay as indexes, and ResolveTypeNames later builds the text from
      // them.
      m->m_nBaseIndex = ReadU30();
      const uint32_t count = ReadU30();
      if (CountTooLarge(count)) {
        ok = Fail("type name parameters");
        return nullptr;
      }
      for (uint32_t k = 0; k < count; ++k) m->m_vecParams.push_back(ReadU30());
      break;
    }
    default:
      // The format has no other kind; what follows cannot be read with any confidence.
      ok = Fail("unknown multiname kind");
      return nullptr;
  }
  return m;
}

std::string CAbcModel::TypeNameText(const AbcMultiname& m, int depth, size_t& room) const {
  // Room counts the characters left. For a base named "Vector" with the single parameter int, the
  // text is "Vector.<int>", and room falls by 3 + 6 + 3 + 1.
  if (m.m_nKind != kMnTypeName) {
    room -= std::min(room, m.m_strName.size());
    return m.m_strName;
  }
  if (depth > 16 || room == 0) return "*";  // a type name that names itself, or nests beyond reason
  room -= std::min<size_t>(room, 3);         // .<>
  const AbcMultiname* base = GetMultiname(m.m_nBaseIndex);
  // A base that is missing, or that is this same name, prints *.
  std::string text = base && base != &m ? TypeNameText(*base, depth + 1, room) : std::string("*");
  text += ".<";
  for (size_t i = 0; i < m.m_vecParams.size(); ++i) {
    if (i) text += ",";
    if (room == 0) {  // the rest would take more than any type name spells
      text += "*";
      break;
    }
    const AbcMultiname* param = GetMultiname(m.m_vecParams[i]);
    // Index 0 as a parameter stands for the any type.
    text += param && m.m_vecParams[i] != 0 && param != &m ? TypeNameText(*param, depth + 1, room) : std::string("*");
    // Each parameter also costs one character of room for its comma.
    room -= std::min<size_t>(room, 1);
  }
  return text + ">";
}

namespace {
constexpr size_t kMaxTypeNameText = 1024;
}  // namespace

void CAbcModel::ResolveTypeNames() {
  for (auto& m : m_vecMultinames) {
    if (!m || m->m_nKind != kMnTypeName) continue;
    // parameters naming type names with parameters make a text as long as their product: a name of a length no
    // source writes ends in *
    size_t room = kMaxTypeNameText;
    // Every type name gets its text from its own recursion, whatever order the pool holds them in.
    m->m_strName = TypeNameText(*m, 0, room);
    const AbcMultiname* base = GetMultiname(m->m_nBaseIndex);
    // The type name takes its base's namespace list, so PackageOf and FullName see the base's
    // package.
    if (base && base != m.get() && base->m_pNsList) m->m_pNsList = base->m_pNsList;
  }
}

std::unique_ptr<AbcValue> CAbcModel::MakeValue(uint8_t kind, uint32_t index) const {
  auto value = std::make_unique<AbcValue>();
  if (index == 0 && kind != 0x0A && kind != 0x0B && kind != 0x0C) {
    // The format gives true, false and null an index of their kind byte only; any other constant at index 0
    // is undefined.
    value->m_bUndefined = true;
    return value;
  }
  // The pointers refer into the pools and stay valid only while those pools are not rebuilt.
  value->m_nKind = kind;
  value->m_nIndex = index;
  switch (kind) {
    case 0x01: value->m_pString = GetStringPtr(index); break;
    // An index out of range leaves the pointer null, and FormatAbcValue then prints "0".
    case 0x03: if (index < m_vecInts.size()) value->m_pInt = &m_vecInts[index]; break;
    case 0x04: if (index < m_vecUInts.size()) value->m_pUInt = &m_vecUInts[index]; break;
    case 0x06: if (index < m_vecDoubles.size()) value->m_pDouble = &m_vecDoubles[index]; break;
    case 0x05: case 0x08: case 0x16: case 0x17: case 0x18: case 0x19: case 0x1A:
      value->m_pNamespace = GetNamespace(index);
      break;
    // Only kind 0x0B sets the true flag.
    case 0x0B: value->m_bTrue = true; break;
    default: break;
  }
  return value;
}

bool CAbcModel::ReadMethod(uint32_t index) {
  auto method = std::make_unique<AbcMethod>();
  method->m_nIndex = index;
  const uint32_t params = ReadU30();
  if (CountTooLarge(params)) return Fail("parameter count");
  method->m_nParamCount = static_cast<int32_t>(params);
  // Index 0 still resolves to multiname 0, but FormatReturnType prints nothing for it.
  method->m_nReturnTypeIndex = static_cast<int32_t>(ReadU30());
  method->m_pReturnType = GetMultiname(static_cast<uint32_t>(method->m_nReturnTypeIndex));
  for (uint32_t i = 0; i < params; ++i) method->m_vecParamTypes.push_back(GetMultiname(ReadU30()));
  method->m_strMethodName = GetString(ReadU30());
  method->m_nFlags = m_Stream.ReadU8();
  if (method->m_nFlags & kMethodHasOptional) {
    const uint32_t options = ReadU30();
    if (CountTooLarge(options)) return Fail("option count");
    method->m_nOptionCount = static_cast<int32_t>(options);
    // The value slots are sized to the parameter count, so option values beyond that count have
    // nowhere to go.
    if (params > 0) method->m_vecOptionValues.resize(params);
    // The values fill the last option-count parameters; they are read even without parameters, so the
    // block stays aligned.
    for (uint32_t k = 0; k < options; ++k) {
      const uint32_t valueIndex = ReadU30();
      const uint8_t kind = m_Stream.ReadU8();
      // For example, with 3 parameters and 1 option, the value goes to slot 2, the last parameter.
      // With 3 parameters and 4 options, k = 0 gives slot -1, which is dropped.
      const int64_t slot = static_cast<int64_t>(params) - options + k;
      if (slot >= 0 && slot < static_cast<int64_t>(params)) {
        method->m_vecOptionValues[static_cast<size_t>(slot)] = MakeValue(kind, valueIndex);
      }
    }
  }
  if (method->m_nFlags & kMethodHasParamNames) {
    // Parameter names are read and discarded; the formatters take names from the register map
    // instead.
    for (uint32_t i = 0; i < params; ++i) ReadU30();
  }
  m_vecMethods.push_back(std::move(method));
  if (m_Stream.Overrun()) return Fail("method");
  return true;
}

bool CAbcModel::ReadMetadata() {
  auto entry = std::make_unique<AbcMetadata>();
  entry->m_strName = GetString(ReadU30());
  const uint32_t items = ReadU30();
  if (CountTooLarge(items)) return Fail("metadata item count");
  entry->m_nItemCount = static_cast<int32_t>(items);
  entry->m_vecItems.resize(items);
  // All keys are stored before all values, and the two loops follow that layout.
  for (auto& item : entry->m_vecItems) item.m_strKey = GetString(ReadU30());
  for (auto& item : entry->m_vecItems) item.m_strValue = GetString(ReadU30());
  m_vecMetadata.push_back(std::move(entry));
  if (m_Stream.Overrun()) return Fail("metadata");
  return true;
}

bool CAbcModel::ReadTraits(std::vector<std::unique_ptr<AbcTrait>>& traits) {
  const uint32_t count = ReadU30();
  if (CountTooLarge(count)) return Fail("trait count");
  for (uint32_t i = 0; i < count; ++i) {
    if (!ReadTrait(traits)) return false;
  }
  return true;
}

bool CAbcModel::ReadTrait(std::vector<std::unique_ptr<AbcTrait>>& traits) {
  auto trait = std::make_unique<AbcTrait>();
  trait->m_nNameIndex = static_cast<int32_t>(ReadU30());
  trait->m_pName = GetMultiname(static_cast<uint32_t>(trait->m_nNameIndex));
  trait->m_nKindByte = m_Stream.ReadU8();
  const uint32_t id = ReadU30();
  // What the data index means depends on the kind: a type, a class or a method.
  trait->m_nDataIndex = static_cast<int32_t>(ReadU30());
  const int kind = trait->Kind();
  auto copyName = [&]() { return trait->m_pName ? trait->m_pName->Copy() : std::make_unique<AbcMultiname>(); };
  switch (kind) {
    case 0:
    // Kinds 0 and 6 make a slot with a type and an optional default value.
    case 6: {
      auto slot = std::make_unique<AbcSlot>();
      slot->m_nId = static_cast<int32_t>(id);
      slot->m_nKindByte = trait->m_nKindByte;
      slot->m_pType = GetMultiname(static_cast<uint32_t>(trait->m_nDataIndex));
      const uint32_t valueIndex = ReadU30();
      // A value index of 0 means no value, and no kind byte follows.
      if (valueIndex != 0) {
        const uint8_t valueKind = m_Stream.ReadU8();
        slot->m_pValue = MakeValue(valueKind, valueIndex);
      }
      slot->m_pName = copyName();
      trait->m_pSlot = std::move(slot);
      break;
    }
    case 4: {
      auto slot = std::make_unique<AbcSlot>();
      slot->m_nId = static_cast<int32_t>(id);
      slot->m_nKindByte = trait->m_nKindByte;
      slot->m_pValue = std::make_unique<AbcValue>();
      // GetClass finds only class infos already read. That holds for script traits, since scripts
      // follow all classes.
      slot->m_pValue->m_pClass = GetClass(static_cast<uint32_t>(trait->m_nDataIndex));
      slot->m_pName = copyName();
      trait->m_pSlot = std::move(slot);
      break;
    }
    case 1:
    case 2:
    case 3:
      if (AbcMethod* method = GetMethod(static_cast<uint32_t>(trait->m_nDataIndex))) {
        trait->m_pMethod = method;
        // Kinds 1, 2 and 3 name the method. When two traits share a method, the last trait read
        // sets its name, id and keyword.
        method->m_strKeyword = kind == 1 ? "function" : kind == 2 ? "get" : "set";
        method->m_nId = static_cast<int32_t>(id);
        method->m_nKindByte = trait->m_nKindByte;
        method->m_pName = copyName();
      }
      break;
    case 5:
      // Kind 5 only points at its method and does not rename it.
      trait->m_pMethod = GetMethod(static_cast<uint32_t>(trait->m_nDataIndex));
      break;
    default:
      // An unknown kind leaves the following bytes unreadable, so the trait read stops here.
      return Fail("unknown trait kind");
  }
  if (trait->HasMetadata()) {
    const uint32_t count = ReadU30();
    if (CountTooLarge(count)) return Fail("trait metadata count");
    for (uint32_t k = 0; k < count; ++k) {
      const AbcMetadata* entry = GetMetadata(ReadU30());
      // Metadata indexes out of range are skipped.
      if (!entry) continue;
      if (trait->m_pSlot) trait->m_pSlot->m_vecMetadata.push_back(entry);
      // Metadata on a kind 5 trait is not attached to its method.
      if (trait->m_pMethod && kind != 5) trait->m_pMethod->m_vecMetadata.push_back(entry);
    }
  }
  traits.push_back(std::move(trait));
  if (m_Stream.Overrun()) return Fail("trait");
  return true;
}

void CAbcModel::AddImport(const std::string& text, std::vector<std::string>& list) {
  if (text.empty()) return;
  const std::string candidate = text + ".*";  // every name of the package, whether or not it has dots
  for (const std::string& have : list) {
    // A linear scan drops duplicates, and the list keeps the order of first appearance.
    if (have == candidate) return;
  }
  list.push_back(std::move(candidate));
}

// The package of a name that lives in a package namespace; "" for any other.
static std::string PackageOf(const AbcMultiname* name) {
  // Only a list with exactly one namespace counts, so multi-namespace sets give "".
  if (!name || !name->m_pNsList || name->m_pNsList->m_vecNamespaces.size() != 1) return "";
  const AbcNamespace* ns = name->m_pNsList->m_vecNamespaces[0];
  if (!ns || ns->m_nKind != kNsPackage) return "";
  return ns->m_strName;
}

void CAbcModel::AddNameImports(const AbcMultiname* name, std::vector<std::string>& list) const {
  // a type name's parts are names of the pool: a bounded walk, however they nest
  std::vector<const AbcMultiname*> pending = {name};
  // At most 64 names are visited, and parts nested deeper are left out.
  for (size_t visits = 0; !pending.empty() && visits < 64; ++visits) {
    const AbcMultiname* m = pending.back();
    pending.pop_back();
    if (!m) continue;
    if (m->m_nKind == kMnTypeName) {
      pending.push_back(GetMultiname(m->m_nBaseIndex));
      for (const uint32_t param : m->m_vecParams) {
        // Parameter 0 stands for the any type and imports nothing.
        if (param != 0) pending.push_back(GetMultiname(param));
      }
      continue;
    }
    const bool qualified = m->m_nKind == kMnQName || m->m_nKind == kMnQNameA;
    const bool set = m->m_nKind == kMnMultiname || m->m_nKind == kMnMultinameA || m->m_nKind == kMnMultinameL ||
                     m->m_nKind == kMnMultinameLA;
    // Runtime-namespace kinds carry no list and are skipped.
    if ((!qualified && !set) || !m->m_pNsList) continue;
    for (const AbcNamespace* ns : m->m_pNsList->m_vecNamespaces) {
      // Unlike PackageOf, this adds every package namespace in a set.
      if (ns && ns->m_nKind == kNsPackage) AddImport(ns->m_strName, list);
    }
  }
}

void CAbcModel::CollectParamImports(const AbcMethod& method, std::vector<std::string>& list) const {
  // Only parameter types are gathered here; the return type is not.
  for (const AbcMultiname* type : method.m_vecParamTypes) AddImport(PackageOf(type), list);
}

void CAbcModel::CollectCodeImports(const std::vector<uint8_t>& code, std::vector<std::string>& list) const {
  // Decoded instruction by instruction, so an operand byte that happens to equal an opcode adds nothing.
  size_t pos = 0;
  while (pos < code.size()) {
    Avm2Instruction ins = DecodeAvm2Instruction(code.data(), code.size(), pos);
    if (ins.m_nOpcode == Avm2Op::ConstructProp || ins.m_nOpcode == Avm2Op::GetLex || ins.m_nOpcode == Avm2Op::Coerce ||
        ins.m_nOpcode == Avm2Op::FindPropStrict) {
      const AbcMultiname* name = GetMultiname(ins.m_nOperand[0]);
      // FindPropStrict adds an import only when the name starts with an uppercase letter.
      if (ins.m_nOpcode == Avm2Op::FindPropStrict && !(name && !name->m_strName.empty() && std::isupper(
                                                   static_cast<unsigned char>(name->m_strName[0])))) {
        name = nullptr;  // a found property that is not a type name
      }
      AddImport(PackageOf(name), list);
    }
    // Each step advances to the decoded instruction's end, so operand bytes are never read as
    // opcodes.
    pos = ins.m_nEnd;
  }
}

bool CAbcModel::ReadInstance(uint32_t index) {
  auto info = std::make_unique<AbcClassInfo>();
  info->m_nIndex = 0;
  info->m_nNameIndex = static_cast<int32_t>(ReadU30());
  info->m_pName = GetMultiname(static_cast<uint32_t>(info->m_nNameIndex));
  info->m_nSuperIndex = static_cast<int32_t>(ReadU30());
  info->m_pSuper = GetMultiname(static_cast<uint32_t>(info->m_nSuperIndex));
  // The superclass's package is the first import of the class.
  AddImport(PackageOf(info->m_pSuper), info->m_vecImports);
  info->m_nFlags = m_Stream.ReadU8();
  // When flag bit 0x08 is set, a protected namespace index follows.
  if (info->m_nFlags & 0x08) {
    info->m_nProtectedNsIndex = static_cast<int32_t>(ReadU30());
    info->m_pProtectedNs = GetNamespace(static_cast<uint32_t>(info->m_nProtectedNsIndex));
  }
  const uint32_t interfaces = ReadU30();
  if (CountTooLarge(interfaces)) return Fail("interface count");
  for (uint32_t i = 0; i < interfaces; ++i) {
    const AbcMultiname* name = GetMultiname(ReadU30());
    info->m_vecInterfaces.push_back(name);
    AddImport(PackageOf(name), info->m_vecImports);
  }
  info->m_nInitIndex = static_cast<int32_t>(ReadU30());
  info->m_pInit = GetMethod(static_cast<uint32_t>(info->m_nInitIndex));
  if (AbcMethod* init = info->m_pInit) {
    // The instance initializer takes the class's name with keyword "init" and id -1.
    init->m_nId = -1;
    init->m_nKindByte = 1;
    init->m_strKeyword = "init";
    init->m_pName = info->m_pName ? info->m_pName->Copy() : std::make_unique<AbcMultiname>();
    // The owner link lets bodies read later add their code imports to this class.
    init->m_pOwner = info.get();
    CollectParamImports(*init, info->m_vecImports);
  }
  AbcClassInfo* raw = info.get();
  // The instance is stored before its traits are read, so it stays in the list even if a trait
  // fails.
  m_vecInstances.push_back(std::move(info));
  (void)index;
  if (!ReadTraits(raw->m_vecTraits)) return false;
  for (auto& trait : raw->m_vecTraits) {
    const int kind = trait->Kind();
    // Only method, getter and setter traits are owned by the instance; kind 5 traits are not.
    if ((kind == 1 || kind == 2 || kind == 3) && trait->m_pMethod) {
      trait->m_pMethod->m_pOwner = raw;
      CollectParamImports(*trait->m_pMethod, raw->m_vecImports);
    }
    // Slot types add their packages to the imports.
    if (trait->m_pSlot && (kind == 0 || kind == 6)) AddImport(PackageOf(trait->m_pSlot->m_pType), raw->m_vecImports);
  }
  if (m_Stream.Overrun()) return Fail("instance");
  return true;
}

bool CAbcModel::ReadClass(uint32_t index) {
  auto info = std::make_unique<AbcClassInfo>();
  info->m_nIndex = static_cast<int32_t>(index);
  // Class i pairs with instance i. Without that instance, the link is null and the name is empty.
  info->m_pInstance = GetInstance(index);
  info->m_nInitIndex = static_cast<int32_t>(ReadU30());
  info->m_pInit = GetMethod(static_cast<uint32_t>(info->m_nInitIndex));
  // The class info owns these two multinames. The superclass is shown as Class, and the name is
  // copied from the instance.
  info->m_pOwnSuper = std::make_unique<AbcMultiname>();
  info->m_pOwnSuper->m_strName = "Class";
  info->m_pSuper = info->m_pOwnSuper.get();
  info->m_pOwnName = std::make_unique<AbcMultiname>();
  info->m_pOwnName->m_strName = info->m_pInstance ? PlainName(info->m_pInstance->m_pName) : std::string();
  info->m_pName = info->m_pOwnName.get();
  if (AbcMethod* init = info->m_pInit) {
    init->m_pName = std::make_unique<AbcMultiname>();
    // The static initializer is named after the class and gets no keyword.
    init->m_pName->m_strName = info->m_pOwnName->m_strName;
    init->m_nKindByte = 1;
    init->m_pOwner = info.get();
    CollectParamImports(*init, info->m_vecImports);
  }
  AbcClassInfo* raw = info.get();
  m_vecClasses.push_back(std::move(info));
  if (!ReadTraits(raw->m_vecTraits)) return false;
  if (m_Stream.Overrun()) return Fail("class");
  return true;
}

bool CAbcModel::ReadScript() {
  auto info = std::make_unique<AbcClassInfo>();
  info->m_nSuperIndex = 0;
  // A script's superclass is multiname 0.
  info->m_pSuper = GetMultiname(0);
  info->m_nInitIndex = static_cast<int32_t>(ReadU30());
  info->m_pInit = GetMethod(static_cast<uint32_t>(info->m_nInitIndex));
  AbcClassInfo* raw = info.get();
  m_vecScripts.push_back(std::move(info));
  // The first script to claim a method keeps it; later scripts do not overwrite the link.
  if (raw->m_pInit && !raw->m_pInit->m_pScript) raw->m_pInit->m_pScript = raw;
  // The linking below runs even when a trait read failed, over the traits read so far.
  const bool read = ReadTraits(raw->m_vecTraits);
  auto belongs = [raw](AbcMethod* method) {
    if (method && !method->m_pScript) method->m_pScript = raw;
  };
  for (const auto& trait : raw->m_vecTraits) {
    trait->m_pScript = raw;
    belongs(trait->m_pMethod);
    // the code of a class the script defines runs in the script's global scope too
    const AbcSlot* slot = trait->m_pSlot.get();
    const AbcClassInfo* info = slot && slot->m_pValue ? slot->m_pValue->m_pClass : nullptr;
    const AbcClassInfo* instance = info ? info->m_pInstance : nullptr;
    // Both the class part and the instance part of a defined class are tied to this script.
    for (const AbcClassInfo* part : {info, instance}) {
      if (!part) continue;
      belongs(part->m_pInit);
      for (const auto& member : part->m_vecTraits) belongs(member->m_pMethod);
    }
  }
  for (size_t k = 0; k < raw->m_vecTraits.size(); ++k) {
    const AbcSlot* slot = raw->m_vecTraits[k]->m_pSlot.get();
    // Slots are keyed by id. A slot with id 0 is keyed by its position plus one, so the third
    // trait with id 0 takes key 3.
    if (slot) raw->m_mapSlots[slot->m_nId ? slot->m_nId : static_cast<int32_t>(k + 1)] = slot;
    raw->m_setTraitNames.insert(PlainName(raw->m_vecTraits[k]->m_pName));
  }
  if (!read) return false;
  std::string name = "script";
  // The script is named after its first trait's full name, or "script" when it has no traits.
  if (!raw->m_vecTraits.empty()) name = raw->m_vecTraits[0]->FullName();
  raw->m_pOwnName = std::make_unique<AbcMultiname>();
  raw->m_pOwnName->m_strName = name;
  raw->m_pName = raw->m_pOwnName.get();
  if (AbcMethod* init = raw->m_pInit) {
    init->m_pName = std::make_unique<AbcMultiname>();
    // For example, a first trait named "a.b.C" gives an initializer named "a.b.C$init".
    init->m_pName->m_strName = name + "$init";
    init->m_nKindByte = 1;
  }
  if (m_Stream.Overrun()) return Fail("script");
  return true;
}

bool CAbcModel::ReadMethodBody() {
  AbcMethodBody body;
  body.m_nMethodIndex = ReadU30();
  AbcMethod* method = GetMethod(body.m_nMethodIndex);
  // A body whose method index is bad (or that repeats a method) is read into a scratch record and dropped.
  AbcMethod scratch;
  if (!method || method->m_bHasBody) method = &scratch;
  // A dropped body keeps a null method link, so its record in m_vecBodies points at nothing.
  body.m_pMethod = method == &scratch ? nullptr : method;
  method->m_nMaxStack = static_cast<int32_t>(ReadU30());
  method->m_nLocalCount = static_cast<int32_t>(ReadU30());
  const uint32_t initScope = ReadU30();
  const uint32_t maxScope = ReadU30();
  // The scope depth is the difference of the two values; for example, init 1 and max 3 give 2.
  method->m_nScopeDepth = static_cast<int32_t>(maxScope - initScope);
  const uint32_t codeLength = ReadU30();
  // The code length is checked against the bytes left before the code is allocated.
  if (codeLength > m_Stream.Remaining()) return Fail("code length");
  method->m_vecCode.resize(codeLength);
  m_Stream.ReadBytes(method->m_vecCode.data(), codeLength);
  method->m_bHasBody = true;
  // Only methods with an owner, meaning instance or class initializers and their method traits,
  // add code imports.
  if (method->m_pOwner && !method->m_vecCode.empty()) CollectCodeImports(method->m_vecCode, method->m_pOwner->m_vecImports);
  const uint32_t exceptions = ReadU30();
  if (CountTooLarge(exceptions)) return Fail("exception count");
  for (uint32_t i = 0; i < exceptions; ++i) {
    AbcException e;
    e.m_nFrom = static_cast<int32_t>(ReadU30());
    e.m_nTo = static_cast<int32_t>(ReadU30());
    e.m_nTarget = static_cast<int32_t>(ReadU30());
    e.m_nTypeIndex = ReadU30();
    // A type index or name index of 0 resolves to multiname 0.
    e.m_pType = GetMultiname(e.m_nTypeIndex);
    e.m_nVarNameIndex = ReadU30();
    e.m_pVarName = GetMultiname(e.m_nVarNameIndex);
    method->m_vecExceptions.push_back(e);
    if (m_Stream.Overrun()) return Fail("exception");
  }
  // The body's own traits go into the method, after its exception table.
  if (!ReadTraits(method->m_vecTraits)) return false;
  // The body record is stored only after its traits are read.
  m_vecBodies.push_back(body);
  if (m_Stream.Overrun()) return Fail("method body");
  return true;
}

// CAbcModel: one ABC block (the byte code of a DoABC tag) parsed into pools, methods, metadata, classes,
// scripts and method bodies.
//
// The model owns every record it makes; records point at one another (pool entries, methods, classes) without
// owning. Every cross-reference is resolved while parsing, and every index from the block goes through a guarded
// accessor, so a bad index gives 0, an empty text or null and never reads outside a pool. Reads never pass the
// end of the block: a read that would ends the parse, and the model keeps what was read so far.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/actionscript/print/text_budget.h"
#include "engine/document/bitstream.h"

struct AbcClassInfo;
struct AbcMetadata;
struct AbcMethod;
class CAbcModel;

// Namespace kinds of the ABC format.
enum AbcNamespaceKind : uint8_t {
  kNsPrivate = 0x05,
  kNsNamespace = 0x08,
  kNsPackage = 0x16,
  kNsPackageInternal = 0x17,
  kNsProtected = 0x18,
  kNsExplicit = 0x19,
  kNsStaticProtected = 0x1A,
};

// Multiname kinds of the ABC format.
enum AbcMultinameKind : uint8_t {
  kMnQName = 0x07,
  kMnQNameA = 0x0D,
  kMnRTQName = 0x0F,
  kMnRTQNameA = 0x10,
  kMnRTQNameL = 0x11,
  kMnRTQNameLA = 0x12,
  kMnMultiname = 0x09,
  kMnMultinameA = 0x0E,
  kMnMultinameL = 0x1B,
  kMnMultinameLA = 0x1C,
  kMnTypeName = 0x1D,  // a generic type applied to parameters: Vector.<T>
};

// Method flags.
enum : uint8_t {
  kMethodNeedArguments = 0x01,
  kMethodNeedActivation = 0x02,
  kMethodNeedRest = 0x04,
  kMethodHasOptional = 0x08,
  kMethodSetDxns = 0x40,
  kMethodNative = 0x20,
  kMethodHasParamNames = 0x80,
};

struct AbcNamespace {
  uint8_t m_nKind = 0;
  uint32_t m_nNameIndex = 0;
  std::string m_strName;
  std::string m_strDisplayName;  // a private namespace: its "[]N" name; any other: the name

  void Set(uint8_t kind, const std::string& name);
  bool IsPublic() const;     // kind 0x08 or 0x16 with an empty name
  bool IsProtected() const;  // kind 0x18 or 0x1A
};

struct AbcNsSet {
  std::vector<const AbcNamespace*> m_vecNamespaces;  // null for an index past the namespace pool
  int32_t m_nCount = 0;

  // The package text: "" for no namespace, the one name, or "[a,b]".
  std::string Text() const;
};

struct AbcMultiname {
  uint8_t m_nKind = 0;
  // QName forms: one namespace; Multiname forms: the set of the pool, shared by every name of it (a set copied
  // per name would cost their product)
  std::shared_ptr<const AbcNsSet> m_pNsList;
  std::string m_strName;                // a TypeName: "Base.<P1,P2>"
  bool m_bAnyName = false;              // name 0 of the string pool: any name (x.*, x.@*)
  uint32_t m_nBaseIndex = 0;            // a TypeName: the generic type
  std::vector<uint32_t> m_vecParams;    // a TypeName: the type parameters

  std::unique_ptr<AbcMultiname> Copy() const;
  std::string AccessWord() const;  // the access word of the first namespace; "" without one
  bool IsRuntimeName() const;      // the name comes from the operand stack
  bool IsRuntimeNamespace() const; // the namespace comes from the operand stack
};

// A constant reference: a default value or an option value.
struct AbcValue {
  uint8_t m_nKind = 0;
  uint32_t m_nIndex = 0;
  const std::string* m_pString = nullptr;
  const int32_t* m_pInt = nullptr;
  const uint32_t* m_pUInt = nullptr;
  const double* m_pDouble = nullptr;
  const AbcNamespace* m_pNamespace = nullptr;
  const AbcClassInfo* m_pClass = nullptr;  // a class trait: its class_info record
  bool m_bTrue = false;                    // kind 0x0B
  bool m_bUndefined = false;               // made with index 0
};

struct AbcMetadataItem {
  std::string m_strKey;
  std::string m_strValue;
};

struct AbcMetadata {
  std::string m_strName;
  std::vector<AbcMetadataItem> m_vecItems;
  int32_t m_nItemCount = 0;
};

struct AbcException {
  int32_t m_nFrom = 0, m_nTo = 0, m_nTarget = 0;
  uint32_t m_nTypeIndex = 0;
  const AbcMultiname* m_pType = nullptr;
  uint32_t m_nVarNameIndex = 0;
  const AbcMultiname* m_pVarName = nullptr;
};

struct AbcSlot {
  int32_t m_nId = 0;
  int32_t m_nKindByte = 0;
  std::string m_strKeyword;
  std::unique_ptr<AbcMultiname> m_pName;
  std::vector<const AbcMetadata*> m_vecMetadata;
  const AbcMultiname* m_pType = nullptr;  // null for a class trait
  std::unique_ptr<AbcValue> m_pValue;     // null when the value index is 0
};

struct AbcTrait {
  int32_t m_nNameIndex = 0;
  const AbcMultiname* m_pName = nullptr;
  uint8_t m_nKindByte = 0;
  int32_t m_nDataIndex = 0;
  std::unique_ptr<AbcSlot> m_pSlot;  // kinds 0, 4 and 6
  AbcMethod* m_pMethod = nullptr;    // kinds 1, 2 and 3 (and 5, the function)
  const AbcClassInfo* m_pScript = nullptr;  // a trait of a script: that script

  int Kind() const { return m_nKindByte & 0x0F; }
  bool HasMetadata() const { return (m_nKindByte & 0x40) != 0; }
  // 'pkg.Name', or 'Name' in the unnamed package.
  std::string FullName() const;
};

struct AbcMethod {
  uint32_t m_nIndex = 0;  // its place in the method list
  int32_t m_nId = 0;
  int32_t m_nKindByte = 0;
  std::string m_strKeyword;
  std::unique_ptr<AbcMultiname> m_pName;
  std::vector<const AbcMetadata*> m_vecMetadata;
  int32_t m_nParamCount = 0;
  int32_t m_nReturnTypeIndex = 0;
  const AbcMultiname* m_pReturnType = nullptr;
  std::vector<const AbcMultiname*> m_vecParamTypes;
  std::string m_strMethodName;
  uint8_t m_nFlags = 0;
  int32_t m_nOptionCount = 0;
  std::vector<std::unique_ptr<AbcValue>> m_vecOptionValues;  // by parameter; empty without option values
  int32_t m_nMaxStack = 0, m_nLocalCount = 0, m_nScopeDepth = 0;
  bool m_bHasBody = false;
  std::vector<uint8_t> m_vecCode;
  std::vector<AbcException> m_vecExceptions;
  std::vector<std::unique_ptr<AbcTrait>> m_vecTraits;  // activation traits of the body
  AbcClassInfo* m_pOwner = nullptr;
  const AbcClassInfo* m_pScript = nullptr;  // the first script whose initialiser or trait it is

  int32_t CodeLength() const { return static_cast<int32_t>(m_vecCode.size()); }
  // The plain name of the slot of body trait i; "" when there is none.
  std::string SlotName(size_t i) const;
};

// One record type for instance_info, class_info and script_info.
struct AbcClassInfo {
  int32_t m_nIndex = 0;
  AbcClassInfo* m_pInstance = nullptr;  // class_info: its instance_info
  int32_t m_nNameIndex = -1;
  const AbcMultiname* m_pName = nullptr;
  std::unique_ptr<AbcMultiname> m_pOwnName;  // the made name of a class_info or script_info
  int32_t m_nSuperIndex = -1;
  const AbcMultiname* m_pSuper = nullptr;
  std::unique_ptr<AbcMultiname> m_pOwnSuper;
  uint8_t m_nFlags = 0;  // 0x01 sealed, 0x02 final, 0x04 interface, 0x08 protected namespace
  int32_t m_nProtectedNsIndex = 0;
  const AbcNamespace* m_pProtectedNs = nullptr;
  std::vector<const AbcMultiname*> m_vecInterfaces;
  int32_t m_nInitIndex = 0;
  AbcMethod* m_pInit = nullptr;
  std::vector<std::unique_ptr<AbcTrait>> m_vecTraits;
  std::vector<std::string> m_vecImports;
  // A script: its slots by id (a trait without one counts by its place), the names its code stores into on
  // the global object; made once as the script is read, for every method body of the script to look up.
  std::map<int32_t, const AbcSlot*> m_mapSlots;
  // A script: the names of its traits, which the code of its method bodies reads bare off the global object;
  // made once as the script is read.
  std::set<std::string> m_setTraitNames;
};

// What the text writers made of a script's initialiser: the first values it gives the script's variables and
// constants, its other statements, and the text budget that took.
struct AbcScriptInitText {
  const AbcClassInfo* m_pScript = nullptr;
  std::map<std::string, std::string> m_mapValues;
  std::set<std::string> m_setFunctions;  // those of m_mapValues that are functions declared as such
  std::string m_strStatements;
  std::vector<std::string> m_vecImports;  // those the names of its text need
  CTextBudget m_Budget;
};

struct AbcMethodBody {
  uint32_t m_nMethodIndex = 0;
  AbcMethod* m_pMethod = nullptr;
};

class CAbcModel {
 public:
  CAbcModel();
  ~CAbcModel();
  CAbcModel(const CAbcModel&) = delete;
  CAbcModel& operator=(const CAbcModel&) = delete;

  // Copies the payload (the DoABC body after its flags: name, then block) and steps over the leading name.
  // Returns the length, or 0 (nothing done) when the payload is missing or empty.
  size_t Attach(const uint8_t* payload, size_t length);
  // Copies a bare ABC block (no leading name).
  size_t AttachBlock(const uint8_t* block, size_t length);
  // Reads the block in the order of the format. Returns 0. When the block was cut short or is invalid,
  // Complete() is false and Error() says where the parse stopped.
  int Parse();
  bool Complete() const { return m_bComplete; }
  const std::string& Error() const { return m_strError; }

  // Guarded accessors: an index at or past the count gives the fallback.
  int32_t GetInt(uint32_t index) const;
  uint32_t GetUInt(uint32_t index) const;
  double GetDouble(uint32_t index) const;
  std::string GetString(uint32_t index) const;
  const std::string* GetStringPtr(uint32_t index) const;  // null past the pool
  const AbcNamespace* GetNamespace(uint32_t index) const;
  const AbcNsSet* GetNsSet(uint32_t index) const;
  const AbcMultiname* GetMultiname(uint32_t index) const;
  AbcMethod* GetMethod(uint32_t index) const;
  const AbcMetadata* GetMetadata(uint32_t index) const;
  AbcClassInfo* GetInstance(uint32_t index) const;
  AbcClassInfo* GetClass(uint32_t index) const;

  size_t StringCount() const { return m_vecStrings.size(); }
  size_t MultinameCount() const { return m_vecMultinames.size(); }
  size_t MethodCount() const { return m_vecMethods.size(); }
  size_t ClassCount() const { return m_vecClasses.size(); }
  size_t BlockSize() const { return m_Stream.Size() - m_nBlockStart; }

  static void AddImport(const std::string& text, std::vector<std::string>& list);
  // Adds the imports a name printed without its package needs to be found: the package of a name in one, every
  // package of a name's namespace set (the compiler puts there the packages the source opened), and those of a
  // type name's type and parameters.
  void AddNameImports(const AbcMultiname* name, std::vector<std::string>& list) const;
  // The identifier of a namespace of kind 0x08 with a name: a namespace the player defines, or a constant of
  // the block whose value it is; "" for any other.
  std::string NamespaceIdentifier(const AbcNamespace* ns) const;

  uint16_t m_nMinorVersion = 0;
  uint16_t m_nMajorVersion = 0;
  std::vector<int32_t> m_vecInts;
  std::vector<uint32_t> m_vecUInts;
  std::vector<double> m_vecDoubles;
  std::vector<std::string> m_vecStrings;
  std::vector<std::unique_ptr<AbcNamespace>> m_vecNamespaces;
  std::vector<std::shared_ptr<const AbcNsSet>> m_vecNsSets;
  std::vector<std::unique_ptr<AbcMultiname>> m_vecMultinames;  // null for a kind the format does not know
  std::vector<std::unique_ptr<AbcMethod>> m_vecMethods;
  std::vector<std::unique_ptr<AbcMetadata>> m_vecMetadata;
  std::vector<std::unique_ptr<AbcClassInfo>> m_vecInstances;
  std::vector<std::unique_ptr<AbcClassInfo>> m_vecClasses;
  std::vector<std::unique_ptr<AbcClassInfo>> m_vecScripts;
  std::vector<AbcMethodBody> m_vecBodies;
  CBitstream m_Stream;

  // The initialiser text of the script last written (each trait of a script needs it, and they are written one
  // after another): made once, kept until another script's is asked for.
  template <typename Make>
  std::shared_ptr<const AbcScriptInitText> ScriptInitText(const AbcClassInfo* script, Make make) const {
    std::lock_guard<std::mutex> lock(m_InitTextLock);
    if (!m_pInitText || m_pInitText->m_pScript != script) {
      m_pInitText.reset();
      auto text = std::make_shared<AbcScriptInitText>();
      make(*text);
      text->m_pScript = script;
      m_pInitText = std::move(text);
    }
    return m_pInitText;
  }

 private:
  bool Fail(const char* what);
  bool ReadConstantPool();
  std::unique_ptr<AbcMultiname> ReadMultiname(bool& ok);
  void ResolveTypeNames();
  // The text of a type name, taking its length from `room`: what is left when room runs out prints as *.
  std::string TypeNameText(const AbcMultiname& m, int depth, size_t& room) const;
  bool ReadMethod(uint32_t index);
  bool ReadMetadata();
  bool ReadTrait(std::vector<std::unique_ptr<AbcTrait>>& traits);
  bool ReadTraits(std::vector<std::unique_ptr<AbcTrait>>& traits);
  bool ReadInstance(uint32_t index);
  bool ReadClass(uint32_t index);
  bool ReadScript();
  bool ReadMethodBody();
  std::unique_ptr<AbcValue> MakeValue(uint8_t kind, uint32_t index) const;
  uint16_t ReadU16();
  uint32_t ReadU30();
  // A declared count that cannot be right: more entries than bytes left (each entry takes at least one).
  bool CountTooLarge(uint64_t count) const { return count > m_Stream.Remaining(); }
  void CollectParamImports(const AbcMethod& method, std::vector<std::string>& list) const;
  void CollectCodeImports(const std::vector<uint8_t>& code, std::vector<std::string>& list) const;

  size_t m_nBlockStart = 0;
  bool m_bComplete = false;
  std::string m_strError;
  mutable std::mutex m_InitTextLock;
  mutable std::shared_ptr<const AbcScriptInitText> m_pInitText;
};

// Shared texts of the AS3 writers.
std::string PlainName(const AbcMultiname* name);
std::string PlainName(const AbcNamespace* ns);
std::string GetAccessWord(const AbcNamespace* ns);
std::string FormatAbcValue(const AbcValue* value);
// `names`: the names its body gives its registers (1 for the first parameter), when it names some.
std::string FormatMethodParams(const AbcMethod* method, const std::map<uint32_t, std::string>* names = nullptr);
// A method's parameter list "( param1:T, ... )", and its return type ":T" ("" when it declares none).
std::string FormatMethodParamList(const AbcMethod* method, const std::map<uint32_t, std::string>* names = nullptr);
std::string FormatReturnType(const AbcMethod* method);
// "[]" and the next value of a process-wide counter.
std::string PrivateNamespaceName();
// The shortest text of a double that reads back to the same value; NaN and the infinities by name.
std::string FormatAs3Number(double value);

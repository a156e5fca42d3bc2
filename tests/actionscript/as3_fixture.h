// A small assembler of ABC blocks for the AS3 tests: one class "Main" (optionally in a package) extending a base
// class, with instance methods whose code the test gives as bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "engine/actionscript/as3/abc_model.h"
#include "engine/actionscript/as3/as3_class_text.h"

namespace as3_test {

using Bytes = std::vector<uint8_t>;

inline void U30(Bytes& out, uint32_t v) {
  do {
    uint8_t b = v & 0x7F;
    v >>= 7;
    if (v) b |= 0x80;
    out.push_back(b);
  } while (v);
}

inline void S24(Bytes& out, int32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v >> 16));
}

// An exception table entry: offsets into the code, multiname indexes of the type and the variable (0: none).
struct FixtureException {
  uint32_t from = 0, to = 0, target = 0;
  uint32_t type = 0, name = 0;
};

struct FixtureMethod {
  FixtureMethod(std::string n, Bytes c, uint32_t p = 0) : name(std::move(n)), code(std::move(c)), params(p) {}
  std::string name;
  Bytes code;
  uint32_t params = 0;
  uint32_t locals = 4;
  std::vector<FixtureException> exceptions;
  std::vector<uint32_t> activationSlots;  // the multinames of the body's own variables (slots 1, 2, ...)
};

// A variable or constant: of type int with an int pool value when `value` is set.
struct FixtureSlot {
  std::string name;
  bool isConst = false;
  bool hasValue = false;
  int32_t value = 0;
};

struct AbcFixture {
  std::string package;        // "" for the unnamed package
  std::string base = "Sprite";
  std::vector<std::string> extraStrings;  // strings the code refers to, from index kFirstExtraString
  std::vector<FixtureMethod> methods;     // instance methods; method 0 of the block is the constructor
  bool vectorSlot = false;                // adds a slot of type Vector.<int>
  Bytes constructorCode = {0xD0, 0x30, 0xD0, 0x49, 0x00, 0x47};  // getlocal0 pushscope getlocal0 constructsuper 0 returnvoid
  // What comes after the names above (their indexes: the Fixture* functions below).
  std::vector<FixtureSlot> staticSlots;  // public static members of Main, set up by classInitCode
  Bytes classInitCode;                   // empty: the class initialiser has no body
  std::vector<FixtureSlot> scriptSlots;  // the script's own variables (in its private namespace)
  Bytes scriptInitCode;                  // empty: the script initialiser has no body
  bool privateClass = false;             // a class "Helper" of the script's private namespace
  // Helper's variables: "shared" in the script's private namespace, "own" in the class's own private one
  bool helperSlots = false;
  bool internalClass = false;            // Main is internal to its package
  std::string methodNamespace;           // a namespace "myNs" with this name: method 0 is declared in it
  bool constructorReturnsInt = false;    // the constructor's method declares a return type
  std::vector<std::string> metadata;     // the names of metadata entries (no items) on method 0's trait
  uint8_t runAttributes = 0;             // the attributes of method 0's trait: final 0x10, override 0x20
  std::vector<double> doubles;           // the double pool, from index 1
  // Names of other packages (PackageNameMultiname): a QName in the package's namespace, or (inSet) a name in the
  // namespace set {public, the package} as a compiler writes a name the source imports.
  struct PackageName {
    std::string package, name;
    bool inSet = false;
  };
  std::vector<PackageName> packageNames;
  std::vector<FixtureMethod> scriptFunctions;  // functions of the script's own (its private namespace)
};

// String pool: 1 package, 2 "Main", 3 base, 4 "flash.display", 5 "int", 6 "Vector", 7 "__AS3__.vec",
// 8 "items", 9 "trace", then the method names, then the extra strings.
inline constexpr uint32_t kStrTrace = 9;
// Multinames: 1 Main, 2 base, 3 int, 4 Vector, 5 Vector.<int>, 6 items, 7 trace, then one per method name, then
// one per extra string (public QNames), then one whose name comes from the stack (RuntimeMultiname).
inline constexpr uint32_t kMnTrace = 7;

inline uint32_t FirstExtraString(const AbcFixture& f) { return 10 + static_cast<uint32_t>(f.methods.size()); }
inline uint32_t FirstExtraMultiname(const AbcFixture& f) { return 8 + static_cast<uint32_t>(f.methods.size()); }
inline uint32_t RuntimeMultiname(const AbcFixture& f) {
  return FirstExtraMultiname(f) + static_cast<uint32_t>(f.extraStrings.size());
}
// The multinames of the static slots, then of the script's slots.
inline uint32_t StaticSlotMultiname(const AbcFixture& f, size_t i) {
  return RuntimeMultiname(f) + 1 + static_cast<uint32_t>(i);
}
inline uint32_t ScriptSlotMultiname(const AbcFixture& f, size_t i) {
  return StaticSlotMultiname(f, f.staticSlots.size()) + static_cast<uint32_t>(i);
}
// "run" in the namespace of methodNamespace.
inline uint32_t NamespacedRunMultiname(const AbcFixture& f) { return ScriptSlotMultiname(f, f.scriptSlots.size()) + 2; }
// Any name (o.*), then any attribute (o.@*).
inline uint32_t AnyNameMultiname(const AbcFixture& f) { return NamespacedRunMultiname(f) + 1; }
// Helper's "shared" and "own", then "run" in a namespace from the stack (ns::run).
inline uint32_t RuntimeNamespaceMultiname(const AbcFixture& f) { return AnyNameMultiname(f) + 4; }
// Name i of packageNames, then the script's functions.
inline uint32_t PackageNameMultiname(const AbcFixture& f, size_t i) {
  return RuntimeNamespaceMultiname(f) + 1 + static_cast<uint32_t>(i);
}
// An attribute whose name comes from the stack (o.@[name]), after the script's functions.
inline uint32_t RuntimeAttributeMultiname(const AbcFixture& f) {
  return PackageNameMultiname(f, f.packageNames.size()) + static_cast<uint32_t>(f.scriptFunctions.size());
}

inline Bytes BuildAbc(const AbcFixture& f) {
  Bytes out = {0x10, 0x00, 0x2E, 0x00};  // minor 16, major 46
  {  // int pool: the values of the slots
    std::vector<int32_t> ints;
    for (const auto* list : {&f.staticSlots, &f.scriptSlots}) {
      for (const auto& slot : *list) ints.push_back(slot.value);
    }
    U30(out, ints.empty() ? 0 : static_cast<uint32_t>(ints.size() + 1));
    for (const int32_t v : ints) U30(out, static_cast<uint32_t>(v));
  }
  out.push_back(0);                      // uint pool
  U30(out, f.doubles.empty() ? 0 : static_cast<uint32_t>(f.doubles.size() + 1));  // double pool
  for (const double d : f.doubles) {
    uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    for (int k = 0; k < 8; ++k) out.push_back(static_cast<uint8_t>(bits >> (8 * k)));
  }
  std::vector<std::string> strings = {f.package, "Main", f.base, "flash.display", "int", "Vector", "__AS3__.vec",
                                      "items", "trace"};
  for (const auto& m : f.methods) strings.push_back(m.name);
  for (const auto& s : f.extraStrings) strings.push_back(s);
  const uint32_t firstLater = static_cast<uint32_t>(strings.size()) + 1;  // the strings of the later parts
  for (const auto& slot : f.staticSlots) strings.push_back(slot.name);
  for (const auto& slot : f.scriptSlots) strings.push_back(slot.name);
  strings.insert(strings.end(), {"Helper", "Main.as$1", f.methodNamespace, "myNs", "run"});
  strings.insert(strings.end(), f.metadata.begin(), f.metadata.end());
  const uint32_t strShared = static_cast<uint32_t>(strings.size()) + 1;  // then "own" and Helper's namespace
  strings.insert(strings.end(), {"shared", "own", "Main.as$1:Helper"});
  const uint32_t strPackages = static_cast<uint32_t>(strings.size()) + 1;  // each package, then its name
  for (const auto& p : f.packageNames) strings.insert(strings.end(), {p.package, p.name});
  const uint32_t strFunctions = static_cast<uint32_t>(strings.size()) + 1;
  for (const auto& m : f.scriptFunctions) strings.push_back(m.name);
  const uint32_t strHelper = firstLater + static_cast<uint32_t>(f.staticSlots.size() + f.scriptSlots.size());
  U30(out, static_cast<uint32_t>(strings.size() + 1));
  for (const auto& s : strings) {
    U30(out, static_cast<uint32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
  }
  // Namespaces: 1 package (own), 2 flash.display, 3 public "", 4 __AS3__.vec, 5 the script's private one,
  // 6 the namespace of methodNamespace, 7 Helper's private one
  U30(out, 8 + static_cast<uint32_t>(f.packageNames.size()));
  out.push_back(f.internalClass ? 0x17 : 0x16); U30(out, 1);
  out.push_back(0x16); U30(out, 4);
  out.push_back(0x16); U30(out, 0);  // index 0: the empty string
  out.push_back(0x16); U30(out, 7);
  out.push_back(0x05); U30(out, strHelper + 1);
  out.push_back(0x08); U30(out, strHelper + 2);
  out.push_back(0x05); U30(out, strShared + 2);
  for (size_t i = 0; i < f.packageNames.size(); ++i) {  // 8, ...: the other packages
    out.push_back(0x16);
    U30(out, strPackages + 2 * static_cast<uint32_t>(i));
  }
  size_t sets = 0;
  for (const auto& p : f.packageNames) sets += p.inSet ? 1 : 0;
  U30(out, 2 + static_cast<uint32_t>(sets));  // ns set 1: the public namespace; then {public, package} for each
  out.push_back(1); U30(out, 3);
  for (size_t i = 0; i < f.packageNames.size(); ++i) {
    if (!f.packageNames[i].inSet) continue;
    out.push_back(2);
    U30(out, 3);
    U30(out, 8 + static_cast<uint32_t>(i));
  }
  const uint32_t later = static_cast<uint32_t>(f.staticSlots.size() + f.scriptSlots.size() + f.packageNames.size() +
                                               f.scriptFunctions.size()) + 9;
  const uint32_t multinames = 8 + static_cast<uint32_t>(f.methods.size() + f.extraStrings.size()) + later;
  U30(out, multinames + 1);
  auto qname = [&](uint32_t ns, uint32_t name) { out.push_back(0x07); U30(out, ns); U30(out, name); };
  qname(1, 2);  // Main
  qname(2, 3);  // base
  qname(3, 5);  // int
  qname(4, 6);  // Vector
  out.push_back(0x1D); U30(out, 4); U30(out, 1); U30(out, 3);  // Vector.<int>
  qname(3, 8);  // items
  qname(3, 9);  // trace
  for (size_t i = 0; i < f.methods.size(); ++i) qname(3, 10 + static_cast<uint32_t>(i));
  for (size_t i = 0; i < f.extraStrings.size(); ++i) qname(3, FirstExtraString(f) + static_cast<uint32_t>(i));
  out.push_back(0x1B); U30(out, 1);  // a name from the stack: o[name]
  const uint32_t mnFirstLater = RuntimeMultiname(f) + 1;
  for (size_t i = 0; i < f.staticSlots.size(); ++i) qname(3, firstLater + static_cast<uint32_t>(i));
  for (size_t i = 0; i < f.scriptSlots.size(); ++i)
    qname(5, firstLater + static_cast<uint32_t>(f.staticSlots.size() + i));
  qname(5, strHelper);      // Helper, private to the script
  qname(3, strHelper + 3);  // myNs
  qname(6, strHelper + 4);  // run in myNs
  qname(3, 0);              // any name: o.*
  out.push_back(0x0D); U30(out, 3); U30(out, 0);  // any attribute: o.@*
  qname(5, strShared);      // shared, in the script's private namespace
  qname(7, strShared + 1);  // own, in Helper's
  out.push_back(0x0F); U30(out, strHelper + 4);  // run, in the namespace on the stack
  for (size_t i = 0, set = 2; i < f.packageNames.size(); ++i) {
    const uint32_t name = strPackages + 2 * static_cast<uint32_t>(i) + 1;
    if (f.packageNames[i].inSet) {
      out.push_back(0x09); U30(out, name); U30(out, static_cast<uint32_t>(set++));
    } else {
      qname(8 + static_cast<uint32_t>(i), name);
    }
  }
  const uint32_t mnFunctions = PackageNameMultiname(f, f.packageNames.size());
  for (size_t i = 0; i < f.scriptFunctions.size(); ++i) qname(5, strFunctions + static_cast<uint32_t>(i));
  out.push_back(0x1C); U30(out, 1);  // an attribute whose name is on the stack: o.@[name]
  const uint32_t mnHelper = mnFirstLater + static_cast<uint32_t>(f.staticSlots.size() + f.scriptSlots.size());  // Methods: 0 the constructor, 1..n the instance methods, n+1 the class init, n+2 the script init, n+3 and n+4
  // Helper's constructor and class init.
  const uint32_t n = static_cast<uint32_t>(f.methods.size());
  const uint32_t functions = static_cast<uint32_t>(f.scriptFunctions.size());  // methods n+5, ...
  U30(out, n + 5 + functions);
  auto method = [&](uint32_t params) {
    U30(out, params);
    U30(out, 0);                                   // return type any
    for (uint32_t p = 0; p < params; ++p) U30(out, 3);  // int
    U30(out, 0);
    out.push_back(0);
  };
  if (f.constructorReturnsInt) {
    out.insert(out.end(), {0, 3, 0, 0});  // no parameters, returns int, no name, no flags
  } else {
    method(0);
  }
  for (const auto& m : f.methods) method(m.params);
  for (int k = 0; k < 4; ++k) method(0);
  for (const auto& m : f.scriptFunctions) method(m.params);
  U30(out, static_cast<uint32_t>(f.metadata.size()));  // metadata: names after "run"
  for (size_t k = 0; k < f.metadata.size(); ++k) {
    U30(out, strHelper + 5 + static_cast<uint32_t>(k));
    U30(out, 0);
  }
  out.push_back(f.privateClass ? 2 : 1);  // the classes
  U30(out, 1);       // name Main
  U30(out, 2);       // super
  out.push_back(0x01);  // sealed
  out.push_back(0);     // interfaces
  U30(out, 0);          // iinit
  const uint32_t traits = n + (f.vectorSlot ? 1 : 0);
  U30(out, traits);
  for (uint32_t i = 0; i < n; ++i) {
    U30(out, i == 0 && !f.methodNamespace.empty() ? mnHelper + 2 : 8 + i);
    const bool tagged = i == 0 && !f.metadata.empty();
    // method, with metadata
    out.push_back(static_cast<uint8_t>((tagged ? 0x41 : 0x01) | (i == 0 ? f.runAttributes : 0)));
    U30(out, 0);
    U30(out, 1 + i);
    if (!tagged) continue;
    U30(out, static_cast<uint32_t>(f.metadata.size()));
    for (size_t k = 0; k < f.metadata.size(); ++k) U30(out, static_cast<uint32_t>(k));
  }
  if (f.vectorSlot) {
    U30(out, 6);
    out.push_back(0x00);
    U30(out, 0);
    U30(out, 5);  // Vector.<int>
    U30(out, 0);  // no value
  }
  if (f.privateClass) {  // Helper: sealed, extends Object (multiname 0: any)
    U30(out, mnHelper);
    U30(out, 0);
    out.push_back(0x01);
    out.push_back(0);
    U30(out, n + 3);
    U30(out, f.helperSlots ? 2 : 0);
    for (uint32_t k = 0; k < (f.helperSlots ? 2u : 0u); ++k) {  // var shared:int, var own:int
      U30(out, AnyNameMultiname(f) + 2 + k);
      out.push_back(0x00);
      U30(out, 0);
      U30(out, 3);
      U30(out, 0);
    }
  }
  auto slots = [&](const std::vector<FixtureSlot>& list, uint32_t firstName, uint32_t firstValue) {
    for (size_t i = 0; i < list.size(); ++i) {
      U30(out, firstName + static_cast<uint32_t>(i));
      out.push_back(list[i].isConst ? 0x06 : 0x00);
      U30(out, 0);  // slot id
      U30(out, 3);  // int
      U30(out, list[i].hasValue ? firstValue + static_cast<uint32_t>(i) : 0);
      if (list[i].hasValue) out.push_back(0x03);  // an int
    }
  };
  U30(out, n + 1);  // cinit
  U30(out, static_cast<uint32_t>(f.staticSlots.size()));
  slots(f.staticSlots, mnFirstLater, 1);
  if (f.privateClass) {
    U30(out, n + 4);
    out.push_back(0);
  }
  out.push_back(1);  // one script
  U30(out, n + 2);
  U30(out, 1 + (f.privateClass ? 1 : 0) + static_cast<uint32_t>(f.scriptSlots.size()) +
               (f.methodNamespace.empty() ? 0 : 1) + functions);
  U30(out, 1);  // the class Main
  out.push_back(0x04);
  U30(out, 0);
  U30(out, 0);
  if (f.privateClass) {
    U30(out, mnHelper);
    out.push_back(0x04);
    U30(out, 0);
    U30(out, 1);
  }
  slots(f.scriptSlots, mnFirstLater + static_cast<uint32_t>(f.staticSlots.size()),
        1 + static_cast<uint32_t>(f.staticSlots.size()));
  if (!f.methodNamespace.empty()) {  // const myNs = the namespace
    U30(out, mnHelper + 1);
    out.push_back(0x06);
    U30(out, 0);
    U30(out, 0);
    U30(out, 6);
    out.push_back(0x08);
  }
  for (uint32_t k = 0; k < functions; ++k) {  // function name( ) of the script
    U30(out, mnFunctions + k);
    out.push_back(0x01);
    U30(out, 0);
    U30(out, n + 5 + k);
  }
  // Bodies
  U30(out, n + 1 + (f.classInitCode.empty() ? 0 : 1) + (f.scriptInitCode.empty() ? 0 : 1) + (f.privateClass ? 1 : 0) +
               functions);
  auto body = [&](uint32_t index, const Bytes& code, uint32_t locals, const std::vector<FixtureException>& table,
                  const std::vector<uint32_t>& slots = {}) {
    U30(out, index);
    U30(out, 8);       // max stack
    U30(out, locals);  // locals
    U30(out, 0);
    U30(out, 4);
    U30(out, static_cast<uint32_t>(code.size()));
    out.insert(out.end(), code.begin(), code.end());
    U30(out, static_cast<uint32_t>(table.size()));
    for (const FixtureException& x : table) {
      U30(out, x.from);
      U30(out, x.to);
      U30(out, x.target);
      U30(out, x.type);
      U30(out, x.name);
    }
    U30(out, static_cast<uint32_t>(slots.size()));  // traits: untyped variables
    for (size_t k = 0; k < slots.size(); ++k) {
      U30(out, slots[k]);
      out.push_back(0x00);
      U30(out, static_cast<uint32_t>(k + 1));
      U30(out, 0);
      U30(out, 0);
    }
  };
  body(0, f.constructorCode, 1, {});
  for (uint32_t i = 0; i < n; ++i)
    body(1 + i, f.methods[i].code, f.methods[i].locals, f.methods[i].exceptions, f.methods[i].activationSlots);
  if (!f.classInitCode.empty()) body(n + 1, f.classInitCode, 2, {});
  if (!f.scriptInitCode.empty()) body(n + 2, f.scriptInitCode, 2, {});
  if (f.privateClass) body(n + 3, {0xD0, 0x30, 0xD0, 0x49, 0x00, 0x47}, 1, {});
  for (uint32_t k = 0; k < functions; ++k) {
    const FixtureMethod& m = f.scriptFunctions[k];
    body(n + 5 + k, m.code, m.locals, m.exceptions, m.activationSlots);
  }
  return out;
}

// The payload of a DoABC tag: a name, then the block.
inline Bytes Payload(const Bytes& abc, const std::string& name = "frame1") {
  Bytes out(name.begin(), name.end());
  out.push_back(0);
  out.insert(out.end(), abc.begin(), abc.end());
  return out;
}

// Braces outside string literals balance and never close more than they opened.
inline bool BracesBalance(const std::string& text) {
  long depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '{') ++depth;
    else if (c == '}' && --depth < 0) return false;
  }
  return depth == 0;
}

// The decompiled text of every trait of a block, with the model it came from.
struct Decompiled {
  std::unique_ptr<CAbcModel> model;
  std::string text;
};

inline Decompiled Decompile(const Bytes& abc) {
  Decompiled d;
  d.model = std::make_unique<CAbcModel>();
  const Bytes payload = Payload(abc);
  d.model->Attach(payload.data(), payload.size());
  d.model->Parse();
  for (const auto& script : d.model->m_vecScripts) {
    for (const auto& trait : script->m_vecTraits) d.text += As3ScriptText(*d.model, *trait);
  }
  return d;
}

inline int Count(const std::string& text, const std::string& pattern) {
  const std::regex re(pattern, std::regex::multiline);
  return static_cast<int>(std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

// trace("<string k>") as code: findpropstrict trace, pushstring k, callpropvoid trace 1.
inline Bytes Trace(uint32_t stringIndex) {
  Bytes out = {0x5D};
  U30(out, kMnTrace);
  out.push_back(0x2C);
  U30(out, stringIndex);
  out.push_back(0x4F);
  U30(out, kMnTrace);
  out.push_back(1);
  return out;
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Code with named places: branches and lookupswitch name their targets, patched when the code is done.
struct Asm {
  Bytes code;
  std::map<std::string, size_t> places;
  struct Fixup { size_t at, base; std::string place; };
  std::vector<Fixup> fixups;

  Asm& Op(const Bytes& bytes) {
    code.insert(code.end(), bytes.begin(), bytes.end());
    return *this;
  }
  Asm& Place(const std::string& name) {
    places[name] = code.size();
    return *this;
  }
  // A branch: its offset counts from the end of the instruction.
  Asm& Branch(uint8_t opcode, const std::string& place) {
    code.push_back(opcode);
    fixups.push_back({code.size(), code.size() + 3, place});
    S24(code, 0);
    return *this;
  }
  // lookupswitch: its offsets count from the instruction itself.
  Asm& Switch(const std::string& otherwise, const std::vector<std::string>& cases) {
    const size_t base = code.size();
    code.push_back(0x1B);
    fixups.push_back({code.size(), base, otherwise});
    S24(code, 0);
    U30(code, static_cast<uint32_t>(cases.size() - 1));
    for (const std::string& c : cases) {
      fixups.push_back({code.size(), base, c});
      S24(code, 0);
    }
    return *this;
  }
  uint32_t At(const std::string& place) const { return static_cast<uint32_t>(places.at(place)); }
  Bytes Done() {
    for (const Fixup& f : fixups) {
      const int32_t delta = static_cast<int32_t>(places.at(f.place)) - static_cast<int32_t>(f.base);
      code[f.at] = static_cast<uint8_t>(delta);
      code[f.at + 1] = static_cast<uint8_t>(delta >> 8);
      code[f.at + 2] = static_cast<uint8_t>(delta >> 16);
    }
    return code;
  }
};

}  // namespace as3_test

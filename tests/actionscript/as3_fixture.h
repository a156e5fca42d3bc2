// A small assembler of ABC blocks for the AS3 tests: one class "Main" (optionally in a package) extending a base
// class, with instance methods whose code the test gives as bytes.
#pragma once

#include <cstdint>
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
};

struct AbcFixture {
  std::string package;        // "" for the unnamed package
  std::string base = "Sprite";
  std::vector<std::string> extraStrings;  // strings the code refers to, from index kFirstExtraString
  std::vector<FixtureMethod> methods;     // instance methods; method 0 of the block is the constructor
  bool vectorSlot = false;                // adds a slot of type Vector.<int>
  Bytes constructorCode = {0xD0, 0x30, 0xD0, 0x49, 0x00, 0x47};  // getlocal0 pushscope getlocal0 constructsuper 0 returnvoid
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

inline Bytes BuildAbc(const AbcFixture& f) {
  Bytes out = {0x10, 0x00, 0x2E, 0x00};  // minor 16, major 46
  out.push_back(0);                      // int pool
  out.push_back(0);                      // uint pool
  out.push_back(0);                      // double pool
  std::vector<std::string> strings = {f.package, "Main", f.base, "flash.display", "int", "Vector", "__AS3__.vec",
                                      "items", "trace"};
  for (const auto& m : f.methods) strings.push_back(m.name);
  for (const auto& s : f.extraStrings) strings.push_back(s);
  U30(out, static_cast<uint32_t>(strings.size() + 1));
  for (const auto& s : strings) {
    U30(out, static_cast<uint32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
  }
  // Namespaces: 1 package (own), 2 flash.display, 3 public "", 4 __AS3__.vec
  U30(out, 5);
  out.push_back(0x16); U30(out, 1);
  out.push_back(0x16); U30(out, 4);
  out.push_back(0x16); U30(out, 0);  // index 0: the empty string
  out.push_back(0x16); U30(out, 7);
  out.push_back(2);  // one ns set: the public namespace
  out.push_back(1); U30(out, 3);
  const uint32_t multinames = 8 + static_cast<uint32_t>(f.methods.size() + f.extraStrings.size());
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
  // Methods: 0 the constructor, 1..n the instance methods, n+1 the class init, n+2 the script init.
  const uint32_t n = static_cast<uint32_t>(f.methods.size());
  U30(out, n + 3);
  auto method = [&](uint32_t params) {
    U30(out, params);
    U30(out, 0);                                   // return type any
    for (uint32_t p = 0; p < params; ++p) U30(out, 3);  // int
    U30(out, 0);
    out.push_back(0);
  };
  method(0);
  for (const auto& m : f.methods) method(m.params);
  method(0);
  method(0);
  out.push_back(0);  // metadata
  out.push_back(1);  // one class
  U30(out, 1);       // name Main
  U30(out, 2);       // super
  out.push_back(0x01);  // sealed
  out.push_back(0);     // interfaces
  U30(out, 0);          // iinit
  const uint32_t traits = n + (f.vectorSlot ? 1 : 0);
  U30(out, traits);
  for (uint32_t i = 0; i < n; ++i) {
    U30(out, 8 + i);
    out.push_back(0x01);  // method
    U30(out, 0);
    U30(out, 1 + i);
  }
  if (f.vectorSlot) {
    U30(out, 6);
    out.push_back(0x00);
    U30(out, 0);
    U30(out, 5);  // Vector.<int>
    U30(out, 0);  // no value
  }
  U30(out, n + 1);  // cinit
  out.push_back(0);
  out.push_back(1);  // one script
  U30(out, n + 2);
  out.push_back(1);  // one trait: the class
  U30(out, 1);
  out.push_back(0x04);
  U30(out, 0);
  U30(out, 0);
  // Bodies
  U30(out, n + 1);
  auto body = [&](uint32_t index, const Bytes& code, uint32_t locals, const std::vector<FixtureException>& table) {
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
    out.push_back(0);  // traits
  };
  body(0, f.constructorCode, 1, {});
  for (uint32_t i = 0; i < n; ++i) body(1 + i, f.methods[i].code, f.methods[i].locals, f.methods[i].exceptions);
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

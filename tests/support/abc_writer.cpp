/*
 * Collects the parts of an ABC block in one vector per kind, and each add call returns the index
 * that part will have once written. Build then writes every vector in the block's fixed order:
 * version, constant pools, method signatures, metadata, instance records, class records, scripts
 * and method bodies. An index is only a vector size, so parts may be added in any order and may
 * name parts added later. Build is const, so it can run again after more adds.
 */
#include "tests/support/abc_writer.h"

#include <cstring>

#include "tests/actionscript/as3_fixture.h"

namespace testing_support {

void CAbcWriter::U30(Bytes& out, uint32_t v) { as3_test::U30(out, v); }

void CAbcWriter::S24(Bytes& out, int32_t v) { as3_test::S24(out, v); }

// Pool indexes start at 1 because Build writes each non-empty pool with a count one above its
// size, leaving entry 0 implied. The first string added is 1 and the third is 3. Equal values are
// not merged.
uint32_t CAbcWriter::String(const std::string& s) {
  m_vecStrings.push_back(s);
  return static_cast<uint32_t>(m_vecStrings.size());
}

uint32_t CAbcWriter::Int(int32_t v) {
  m_vecInts.push_back(v);
  return static_cast<uint32_t>(m_vecInts.size());
}

uint32_t CAbcWriter::Double(double v) {
  m_vecDoubles.push_back(v);
  return static_cast<uint32_t>(m_vecDoubles.size());
}

uint32_t CAbcWriter::Namespace(uint8_t kind, uint32_t name) {
  m_vecNamespaces.push_back({kind, name});
  return static_cast<uint32_t>(m_vecNamespaces.size());
}

uint32_t CAbcWriter::QName(uint32_t ns, uint32_t name) {
  m_vecQNames.push_back({ns, name});
  return static_cast<uint32_t>(m_vecQNames.size());
}

// Each call adds two strings, one package namespace and one QName, and shares nothing with earlier
// calls. Which of the two string indexes comes first depends on the order the compiler evaluates
// arguments, but the QName still pairs the right ones.
uint32_t CAbcWriter::Name(const std::string& s) { return QName(Namespace(0x16, String("")), String(s)); }

// Methods and classes have no implied entry, so the index is size - 1. The first method is 0, and
// that is the value Body and Class take.
uint32_t CAbcWriter::Method(uint32_t params, uint8_t flags) {
  m_vecMethods.push_back({params, flags});
  return static_cast<uint32_t>(m_vecMethods.size() - 1);
}

void CAbcWriter::Body(uint32_t method, const Bytes& code, uint32_t locals, const std::vector<Exception>& exceptions,
                      const std::vector<Trait>& traits) {
  m_vecBodies.push_back({method, code, locals, exceptions, traits});
}

uint32_t CAbcWriter::Class(uint32_t name, uint32_t super, uint8_t flags, uint32_t iinit,
                           const std::vector<Trait>& traits, uint32_t cinit, const std::vector<Trait>& staticTraits) {
  m_vecClasses.push_back({name, super, flags, iinit, traits, cinit, staticTraits});
  return static_cast<uint32_t>(m_vecClasses.size() - 1);
}

void CAbcWriter::Script(uint32_t init, const std::vector<Trait>& traits) { m_vecScripts.push_back({init, traits}); }

// Each trait is its name, then the kind byte with no attribute bits, then a slot or disp id of 0,
// then the index. Slot and const traits get one more field.
void CAbcWriter::WriteTraits(Bytes& out, const std::vector<Trait>& traits) {
  U30(out, static_cast<uint32_t>(traits.size()));
  for (const Trait& t : traits) {
    U30(out, t.name);
    out.push_back(t.kind);
    U30(out, 0);  // slot id or disp id
    U30(out, t.index);
    if (t.kind == kSlot || t.kind == kConst) U30(out, 0);  // no value
  }
}

CAbcWriter::Bytes CAbcWriter::Build() const {
  Bytes out = {0x10, 0x00, 0x2E, 0x00};  // minor 16, major 46
  // An empty pool is written as count 0, not 1. Three ints give count 4.
  U30(out, m_vecInts.empty() ? 0 : static_cast<uint32_t>(m_vecInts.size() + 1));
  for (const int32_t v : m_vecInts) U30(out, static_cast<uint32_t>(v));
  out.push_back(0);  // uint pool
  U30(out, m_vecDoubles.empty() ? 0 : static_cast<uint32_t>(m_vecDoubles.size() + 1));
  for (const double v : m_vecDoubles) {
    uint8_t bytes[8];
    std::memcpy(bytes, &v, 8);
    out.insert(out.end(), bytes, bytes + 8);
  }
  U30(out, m_vecStrings.empty() ? 0 : static_cast<uint32_t>(m_vecStrings.size() + 1));
  for (const std::string& s : m_vecStrings) {
    U30(out, static_cast<uint32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
  }
  U30(out, m_vecNamespaces.empty() ? 0 : static_cast<uint32_t>(m_vecNamespaces.size() + 1));
  for (const auto& [kind, name] : m_vecNamespaces) {
    out.push_back(kind);
    U30(out, name);
  }
  out.push_back(0);  // namespace sets
  U30(out, m_vecQNames.empty() ? 0 : static_cast<uint32_t>(m_vecQNames.size() + 1));
  for (const auto& [ns, name] : m_vecQNames) {
    out.push_back(0x07);
    U30(out, ns);
    U30(out, name);
  }
  // Each signature gets return type 0, one 0 per parameter type, name 0 and the flags byte, and
  // nothing after them.
  U30(out, static_cast<uint32_t>(m_vecMethods.size()));
  for (const auto& [params, flags] : m_vecMethods) {
    U30(out, params);
    U30(out, 0);  // return type any
    for (uint32_t p = 0; p < params; ++p) U30(out, 0);
    U30(out, 0);  // no name
    out.push_back(flags);
  }
  out.push_back(0);  // metadata
  // Every instance record is written first, then every class record in the same order, all under
  // this one count. Flag 0x08 calls for a protected namespace, which is written as 0.
  U30(out, static_cast<uint32_t>(m_vecClasses.size()));
  for (const ClassParts& c : m_vecClasses) {
    U30(out, c.name);
    U30(out, c.super);
    out.push_back(c.flags);
    if (c.flags & 0x08) U30(out, 0);  // protected namespace
    out.push_back(0);                 // interfaces
    U30(out, c.iinit);
    WriteTraits(out, c.traits);
  }
  for (const ClassParts& c : m_vecClasses) {
    U30(out, c.cinit);
    WriteTraits(out, c.staticTraits);
  }
  U30(out, static_cast<uint32_t>(m_vecScripts.size()));
  for (const ScriptParts& s : m_vecScripts) {
    U30(out, s.init);
    WriteTraits(out, s.traits);
  }
  U30(out, static_cast<uint32_t>(m_vecBodies.size()));
  for (const BodyParts& b : m_vecBodies) {
    U30(out, b.method);
    // Stack and scope depth limits are fixed at 8 for every body, whatever its code needs.
    U30(out, 8);  // max stack
    U30(out, b.locals);
    U30(out, 0);  // init scope depth
    U30(out, 8);  // max scope depth
    U30(out, static_cast<uint32_t>(b.code.size()));
    out.insert(out.end(), b.code.begin(), b.code.end());
    U30(out, static_cast<uint32_t>(b.exceptions.size()));
    for (const Exception& x : b.exceptions) {
      U30(out, x.from);
      U30(out, x.to);
      U30(out, x.target);
      U30(out, x.type);
      U30(out, x.name);
    }
    WriteTraits(out, b.traits);
  }
  return out;
}

}  // namespace testing_support

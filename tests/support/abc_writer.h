// Writes ABC blocks from their parts, for tests and for the fuzz generator: pools, methods and bodies, classes with
// their instance and static traits, scripts. Indexes are the ones the block uses: pools count from 1, methods and
// classes from 0. Nothing is checked, so a block may refer to what it does not hold.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

class CAbcWriter {
 public:
  using Bytes = std::vector<uint8_t>;

  enum TraitKind : uint8_t { kSlot = 0, kMethod = 1, kGetter = 2, kSetter = 3, kClass = 4, kFunction = 5, kConst = 6 };
  struct Trait {
    uint32_t name = 0;  // multiname
    uint8_t kind = kSlot;
    uint32_t index = 0;  // slot and const: the type multiname; class: the class; methods: the method
  };
  struct Exception {
    uint32_t from = 0, to = 0, target = 0, type = 0, name = 0;
  };

  uint32_t String(const std::string& s);
  uint32_t Int(int32_t v);
  uint32_t Double(double v);
  uint32_t Namespace(uint8_t kind, uint32_t name);  // kind: 0x16 package, 0x08 namespace, 0x05 private ...
  uint32_t QName(uint32_t ns, uint32_t name);
  // A public QName of the top-level package.
  uint32_t Name(const std::string& s);

  uint32_t Method(uint32_t params = 0, uint8_t flags = 0);
  void Body(uint32_t method, const Bytes& code, uint32_t locals = 4, const std::vector<Exception>& exceptions = {},
            const std::vector<Trait>& traits = {});
  // A class: its instance (name, super, flags, constructor, traits) and its static side (initialiser, traits).
  uint32_t Class(uint32_t name, uint32_t super, uint8_t flags, uint32_t iinit, const std::vector<Trait>& traits,
                 uint32_t cinit, const std::vector<Trait>& staticTraits);
  void Script(uint32_t init, const std::vector<Trait>& traits);

  Bytes Build() const;

  static void U30(Bytes& out, uint32_t v);
  static void S24(Bytes& out, int32_t v);

 private:
  struct ClassParts {
    uint32_t name, super;
    uint8_t flags;
    uint32_t iinit;
    std::vector<Trait> traits;
    uint32_t cinit;
    std::vector<Trait> staticTraits;
  };
  struct ScriptParts {
    uint32_t init;
    std::vector<Trait> traits;
  };
  struct BodyParts {
    uint32_t method;
    Bytes code;
    uint32_t locals;
    std::vector<Exception> exceptions;
    std::vector<Trait> traits;
  };
  static void WriteTraits(Bytes& out, const std::vector<Trait>& traits);

  std::vector<int32_t> m_vecInts;
  std::vector<double> m_vecDoubles;
  std::vector<std::string> m_vecStrings;
  std::vector<std::pair<uint8_t, uint32_t>> m_vecNamespaces;
  std::vector<std::pair<uint32_t, uint32_t>> m_vecQNames;
  std::vector<std::pair<uint32_t, uint8_t>> m_vecMethods;  // params, flags
  std::vector<BodyParts> m_vecBodies;
  std::vector<ClassParts> m_vecClasses;
  std::vector<ScriptParts> m_vecScripts;
};

}  // namespace testing_support

// The input is a list of choices that a generator turns into a movie: an AS1 action list (jumps back and forth,
// dup/add chains, functions nested in functions, with and try blocks, property indexes of every kind of number)
// and an ABC block (method bodies with branches, exception ranges, dup/add chains and newfunction chains, classes
// whose traits name classes, themselves among them). Every script of the movie is decompiled. Byte mutation of
// real movies rarely gets past the readers' checks; the generator writes what they accept.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "tests/actionscript/action_asm.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/abc_writer.h"
#include "tests/support/movie_builder.h"

namespace {

using testing_support::Bytes;
using testing_support::CAbcWriter;

// Choices read from the input; past its end every choice is 0.
class CChoices {
 public:
  // Keeps the input's pointer and size, not a copy, so the bytes must outlive the generators;
  // reading starts at position 0 and only moves forward.
  CChoices(const uint8_t* data, size_t size) : m_pData(data), m_nSize(size) {}
  // Each call uses up one byte. Past the end it returns 0 without moving, so a short input ends
  // with every later choice taking its first option.
  uint8_t Byte() { return m_nPos < m_nSize ? m_pData[m_nPos++] : 0; }
  // A number below n (n > 0).
  uint32_t Below(uint32_t n) {
    // Above 256, two bytes make a 16-bit value so that large ranges can be reached; otherwise one
    // byte is read. The modulo keeps the result in range, for example n = 12 with byte 30 gives 6.
    const uint32_t v = n > 256 ? static_cast<uint32_t>(Byte()) << 8 | Byte() : Byte();
    return v % n;
  }
  // Generators stop their loops on this, so the input's length bounds how much code is made.
  bool Done() const { return m_nPos >= m_nSize; }

 private:
  const uint8_t* m_pData;
  size_t m_nSize;
  size_t m_nPos = 0;
};

// The longest dup/add chains: texts of 64K characters. Longer ones fill the decompilers' text budget, which
// under the fuzzers' instrumentation takes minutes a movie (the found movie as1_dup_add_chains and the tests
// of the budget cover them).
constexpr uint32_t kChainPairs = 17;

// Strings for AS1 pushes, picked with Below(std::size(kNames)).
const char* const kNames[] = {"a", "b", "_root", "this", "x.y", "/:v", "length", "", "0", "C0"};

// --- AS1 ----------------------------------------------------------------------------------------------------

class CActionGenerator {
 public:
  // Holds a reference to the shared choices, so the ABC generator built after it reads on from
  // where this one stopped.
  explicit CActionGenerator(CChoices& choices) : m_choices(choices) {}

  // Every label is placed by Block before m_asm.Build runs, including forward ones left pending.
  Bytes Build() {
    Block(0);
    return m_asm.Build();
  }

 private:
  // The labels are L0, L1, … from one counter per generator, so nested blocks never reuse a name.
  std::string NewLabel() { return "L" + std::to_string(m_nLabels++); }

  void PushSome() {
    // Below(12) gives 0 to 11. Cases 0 to 7 take one value each, and 8 to 11 all fall to the
    // default, so the raw two-entry push comes 4 times in 12.
    switch (m_choices.Below(12)) {
      case 0:
        m_asm.Str(kNames[m_choices.Below(std::size(kNames))]);
        break;
      case 1:
        // The values run from -4 to 35.
        m_asm.Int(static_cast<int32_t>(m_choices.Below(40)) - 4);
        break;
      case 2: {
        const double values[] = {1e21,
                                 -1e21,
                                 std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::quiet_NaN(),
                                 2.5,
                                 4294967296.0,
                                 -0.0,
                                 21};
        m_asm.Dbl(values[m_choices.Below(std::size(values))]);
        break;
      }
      case 3: {
        const float values[] = {1e21f, std::numeric_limits<float>::infinity(), std::nanf(""), 3.0f, 1e-7f};
        m_asm.Flt(values[m_choices.Below(std::size(values))]);
        break;
      }
      case 4:
        // The register index is 0 to 5, the same range that Store uses below.
        m_asm.Reg(static_cast<uint8_t>(m_choices.Below(6)));
        break;
      case 5:
        m_asm.Undef();
        break;
      case 6:
        m_asm.Null();
        break;
      case 7:
        m_asm.Bool(m_choices.Byte() & 1);
        break;
      default:
        m_asm.Push({testing_support::Bytes{0, 'p', 0}, testing_support::Bytes{7, 1, 0, 0, 0}});
        break;
    }
  }

  // The labels in placed are already written in this block, so back branches may target them. The
  // labels in pending are forward targets not written yet. Both lists are local, so a branch only
  // targets labels of its own block. At depth 0 the block is 1 to 48 steps long; nested blocks are
  // 1 to 16.
  void Block(int depth) {
    std::vector<std::string> placed, pending;
    const uint32_t length = 1 + m_choices.Below(depth == 0 ? 48 : 16);
    // m_nActions is a member, so the 2000-action cap holds across all the nested blocks together,
    // not just within each one.
    for (uint32_t k = 0; k < length && !m_choices.Done() && m_nActions < 2000; ++k, ++m_nActions) {
      // Bytes 0 to 89 push a value, 90 to 149 write one listed opcode, and 150 to 255 choose a
      // structure by choice % 8.
      const uint8_t choice = m_choices.Byte();
      if (choice < 90) {
        PushSome();
        continue;
      }
      if (choice < 150) {
        static const uint8_t ops[] = {0x4C, 0x47, 0x0A, 0x4D, 0x17, 0x1C, 0x1D, 0x4E, 0x4F, 0x22, 0x23, 0x26,
                                      0x3D, 0x52, 0x40, 0x42, 0x43, 0x12, 0x49, 0x48, 0x50, 0x51, 0x3C, 0x3E,
                                      0x55, 0x44, 0x3A, 0x41, 0x3B, 0x54, 0x67, 0x66, 0x21, 0x0B, 0x0C, 0x13};
        // One of the listed opcodes, written with Op and nothing after it.
        m_asm.Op(ops[m_choices.Below(std::size(ops))]);
        continue;
      }
      switch (choice % 8) {
        // Each pair after the push doubles the text as the comment names it, so n = 16 pairs make
        // 2^16 = 65536 characters. Below(kChainPairs) never gives more than 16.
        case 0: {  // a dup/add chain
          m_asm.Str("a");
          const uint32_t n = m_choices.Below(kChainPairs);
          for (uint32_t i = 0; i < n; ++i) m_asm.Op(0x4C).Op(0x47);
          m_asm.Op(0x26);
          break;
        }
        case 1:
        case 2: {  // a branch back to a label of this block or forward to one
          // A back branch needs a label already placed here. Otherwise a new label goes to pending
          // and is written later, by case 3 or by the loop at the end of the block.
          const bool back = !placed.empty() && (m_choices.Byte() & 1);
          std::string label;
          if (back) {
            label = placed[m_choices.Below(static_cast<uint32_t>(placed.size()))];
          } else {
            label = NewLabel();
            pending.push_back(label);
          }
          // Remainder 1 writes a conditional If and remainder 2 an unconditional Jump.
          if (choice % 8 == 1)
            m_asm.If(label);
          else
            m_asm.Jump(label);
          break;
        }
        case 3: {  // a label: a pending one, or a new one to jump back to
          // Takes the most recent pending label, last in and first out, or else writes a fresh
          // label for later back branches.
          if (!pending.empty() && (m_choices.Byte() & 1)) {
            m_asm.Label(pending.back());
            placed.push_back(pending.back());
            pending.pop_back();
          } else {
            placed.push_back(NewLabel());
            m_asm.Label(placed.back());
          }
          break;
        }
        case 4:
          m_asm.Store(static_cast<uint8_t>(m_choices.Below(6)));
          break;
        case 5:
        case 6: {  // a function, nested
          // At depth 40 this choice writes nothing but still counts as an action.
          if (depth >= 40) break;
          // The function's body is the nested block, written between the function action and end.
          const std::string end = NewLabel();
          if (choice % 8 == 5) {
            m_asm.Function(m_choices.Byte() & 1 ? "" : "f", {"p"}, end);
          } else {
            m_asm.Function2("", static_cast<uint16_t>(m_choices.Byte() | m_choices.Byte() << 8), {{1, "p"}, {2, "q"}},
                            end);
          }
          // The recursion gives functions nested in functions, up to depth 40.
          Block(depth + 1);
          m_asm.Label(end);
          break;
        }
        default: {  // with or try
          if (depth >= 40) break;
          // A with block wraps one nested block. A try always has a try body, while catch and
          // finally bodies each depend on one byte. All three labels are always written, so the
          // skipped ranges are empty.
          if (m_choices.Byte() & 1) {
            const std::string end = NewLabel();
            m_asm.With(end);
            Block(depth + 1);
            m_asm.Label(end);
          } else {
            const std::string tryEnd = NewLabel(), catchEnd = NewLabel(), finallyEnd = NewLabel();
            m_asm.Try(static_cast<uint8_t>(m_choices.Below(8)), tryEnd, catchEnd, finallyEnd, "e");
            Block(depth + 1);
            m_asm.Label(tryEnd);
            if (m_choices.Byte() & 1) Block(depth + 1);
            m_asm.Label(catchEnd);
            if (m_choices.Byte() & 1) Block(depth + 1);
            m_asm.Label(finallyEnd);
          }
          break;
        }
      }
    }
    // Writes any forward label that case 3 never placed at the block's end, so every branch
    // written in this block has a target.
    for (const std::string& label : pending) m_asm.Label(label);
  }

  CChoices& m_choices;
  as_test::CAsm m_asm;
  // Counts labels for NewLabel.
  int m_nLabels = 0;
  // Counts actions across every nested Block call.
  int m_nActions = 0;
};

// --- ABC ----------------------------------------------------------------------------------------------------

class CAbcGenerator {
 public:
  // Shares the same choices as the AS1 generator, reading the bytes after those it used.
  explicit CAbcGenerator(CChoices& choices) : m_choices(choices) {}

  Bytes Build() {
    // Four names, C0 and n1 to n3, then Object. Object stays last, and Class uses
    // m_vecNames.back() as the base name.
    for (int k = 0; k < 4; ++k) m_vecNames.push_back(m_abc.Name(k == 0 ? "C0" : "n" + std::to_string(k)));
    m_vecNames.push_back(m_abc.Name("Object"));
    m_nString = m_abc.String("a");
    const uint32_t methods = 1 + m_choices.Below(40);
    // All methods are declared before any body, so bodies and traits may refer to any method
    // index, later ones too.
    for (uint32_t m = 0; m < methods; ++m) m_abc.Method(m_choices.Below(3), 0);
    for (uint32_t m = 0; m < methods; ++m) {
      // About one method in eight gets no body.
      if (m_choices.Below(8) == 0) continue;  // no body
      Body(m, methods);
    }
    const uint32_t classes = m_choices.Below(40);
    std::vector<uint32_t> scriptTraits;
    for (uint32_t c = 0; c < classes; ++c) {
      auto traits = [&](uint32_t most) {
        std::vector<CAbcWriter::Trait> list;
        const uint32_t n = m_choices.Below(most);
        for (uint32_t t = 0; t < n; ++t) {
          CAbcWriter::Trait trait;
          trait.name = Name();
          trait.kind = static_cast<uint8_t>(m_choices.Below(7));
          // class traits name any class, this one and those not yet made too
          trait.index = trait.kind == CAbcWriter::kClass ? m_choices.Below(classes + 1)
                        : trait.kind == CAbcWriter::kSlot || trait.kind == CAbcWriter::kConst
                            ? Name()
                            : m_choices.Below(methods);
          list.push_back(trait);
        }
        return list;
      };
      const std::vector<CAbcWriter::Trait> instance = traits(4);
      const std::vector<CAbcWriter::Trait> statics = traits(4);
      // One class in four gets 0 in place of the Object name.
      m_abc.Class(Name(), m_choices.Below(4) == 0 ? 0 : m_vecNames.back(), static_cast<uint8_t>(m_choices.Below(16)),
                  m_choices.Below(methods), instance, m_choices.Below(methods), statics);
      scriptTraits.push_back(c);
    }
    std::vector<CAbcWriter::Trait> traits;
    for (const uint32_t c : scriptTraits) traits.push_back({Name(), CAbcWriter::kClass, c});
    // With no classes this always adds a method trait, so the script always has at least one
    // trait; otherwise it is added on one byte's low bit.
    if (traits.empty() || m_choices.Byte() & 1)
      traits.push_back({Name(), CAbcWriter::kMethod, m_choices.Below(methods)});
    m_abc.Script(m_choices.Below(methods), traits);
    return m_abc.Build();
  }

 private:
  // Picks one of the five names made at the start of Build, so it must only be called after those
  // pushes.
  uint32_t Name() { return m_vecNames[m_choices.Below(static_cast<uint32_t>(m_vecNames.size()))]; }

  // Branch targets are first kept as instruction indexes. Once all sizes are known they become
  // byte offsets.
  void Body(uint32_t method, uint32_t methods) {
    struct Instruction {
      Bytes bytes;
      int target = -1;  // a branch: the instruction it goes to
    };
    std::vector<Instruction> code;
    const uint32_t length = 1 + m_choices.Below(48);
    auto op = [&](std::initializer_list<uint8_t> bytes) { code.push_back({Bytes(bytes), -1}); };
    for (uint32_t k = 0; k < length && !m_choices.Done(); ++k) {
      const uint8_t choice = m_choices.Byte();
      // Byte ranges: below 40 simple ops, then pushbyte, the string index, name operations,
      // newfunction, chains, branches from 170 to 209, newobject and newarray.
      if (choice < 40) {
        static const uint8_t simple[] = {0xD0, 0xD1, 0xD2, 0x30, 0x1D, 0x2A, 0xA0, 0x29, 0x2B, 0x47, 0x48,
                                         0x82, 0x70, 0x03, 0x20, 0x21, 0x26, 0x27, 0x96, 0xAB, 0xA1, 0x09};
        op({simple[m_choices.Below(std::size(simple))]});
      } else if (choice < 70) {
        op({0x24, m_choices.Byte()});  // pushbyte
      } else if (choice < 90) {
        Bytes b = {0x2C};
        CAbcWriter::U30(b, m_nString);
        code.push_back({b, -1});
      } else if (choice < 120) {  // a name operation
        static const uint8_t named[] = {0x60, 0x5D, 0x5E, 0x66, 0x61, 0x68, 0x46, 0x4F, 0x4A, 0x45};
        const uint8_t opcode = named[m_choices.Below(std::size(named))];
        Bytes b = {opcode};
        CAbcWriter::U30(b, Name());
        // These four opcodes take a second u30 operand from 0 to 2.
        if (opcode == 0x46 || opcode == 0x4F || opcode == 0x4A || opcode == 0x45)
          CAbcWriter::U30(b, m_choices.Below(3));
        code.push_back({b, -1});
      } else if (choice < 150) {  // newfunction of any method, this one and the next among them
        Bytes b = {0x40};
        const uint32_t pick = m_choices.Below(4);
        // Pick 0 is this method itself and pick 1 any method. Picks 2 and 3 are the next method,
        // or this one again when it is the last. For example, methods = 5 and method = 4 give
        // min(5, 4) = 4.
        CAbcWriter::U30(b, pick == 0   ? method
                           : pick == 1 ? m_choices.Below(methods)
                                       : std::min(method + 1, methods - 1));
        code.push_back({b, -1});
        if (m_choices.Byte() & 1) op({0xD5});  // setlocal_1
      } else if (choice < 170) {               // a dup/add chain
        Bytes b = {0x2C};
        CAbcWriter::U30(b, m_nString);
        code.push_back({b, -1});
        const uint32_t n = m_choices.Below(kChainPairs);
        for (uint32_t i = 0; i < n; ++i) {
          op({0x2A});
          op({0xA0});
        }
      } else if (choice < 210) {  // a branch
        static const uint8_t branches[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x0C, 0x0F};
        // The three zero bytes hold the place of the 24-bit offset. The target may be up to
        // length, past the code actually made when the loop stopped early.
        code.push_back({Bytes{branches[m_choices.Below(std::size(branches))], 0, 0, 0},
                        static_cast<int>(m_choices.Below(length + 1))});
      } else if (choice < 230) {
        op({0x55, static_cast<uint8_t>(m_choices.Below(3))});  // newobject
      } else {
        op({0x56, static_cast<uint8_t>(m_choices.Below(3))});  // newarray
      }
    }
    // offsets of the instructions, and the branches' offsets from their ends
    std::vector<size_t> at;
    // at gets every instruction's start plus the total size at the end, so a target equal to
    // code.size() means the body's end.
    size_t size = 0;
    for (const Instruction& i : code) {
      at.push_back(size);
      size += i.bytes.size();
    }
    at.push_back(size);
    Bytes bytes;
    for (size_t k = 0; k < code.size(); ++k) {
      Bytes b = code[k].bytes;
      if (code[k].target >= 0) {
        // Clamps targets past the last instruction to the body's end.
        const size_t to = at[std::min<size_t>(static_cast<size_t>(code[k].target), code.size())];
        // The offset counts from the end of the 4-byte branch. For example, a branch at 10 to
        // offset 3 gives 3 - 14 = -11.
        const int32_t offset = static_cast<int32_t>(to) - static_cast<int32_t>(at[k] + 4);
        // Keeps only the opcode and replaces the placeholder with the real offset.
        b.resize(1);
        CAbcWriter::S24(b, offset);
      }
      bytes.insert(bytes.end(), b.begin(), b.end());
    }
    std::vector<CAbcWriter::Exception> exceptions;
    // One non-empty body in four gets one exception range. Its three offsets are instruction
    // boundaries drawn separately, so they may come in any order.
    if (!code.empty() && m_choices.Below(4) == 0) {
      const uint32_t n = static_cast<uint32_t>(code.size()) + 1;
      exceptions.push_back({static_cast<uint32_t>(at[m_choices.Below(n)]),
                            static_cast<uint32_t>(at[m_choices.Below(n)]),
                            static_cast<uint32_t>(at[m_choices.Below(n)]), 0, 0});
    }
    m_abc.Body(method, bytes, 2 + m_choices.Below(4), exceptions);
  }

  CChoices& m_choices;
  CAbcWriter m_abc;
  std::vector<uint32_t> m_vecNames;
  uint32_t m_nString = 0;
};

// Puts the action list and the ABC block in their own tags of a one-frame movie.
Bytes Movie(const Bytes& actions, const Bytes& abc) {
  using namespace testing_support;
  // Follows the header with the block's bytes.
  Bytes doAbc = {1, 0, 0, 0, 0};  // lazy initialisation, no name
  doAbc.insert(doAbc.end(), abc.begin(), abc.end());
  return testing_support::Movie(
      {Tag(69, {0x08, 0, 0, 0}), Tag(12, actions, true), Tag(82, doAbc, true), Tag(1, {}), Tag(0, {})});
}

}  // namespace

// The AS1 generator reads first. If the input runs out, the ABC generator gets all zeros:
// Below(40) gives one method, Below(8) == 0 leaves it bodiless, there are no classes, and the
// script holds one method trait.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CChoices choices(data, size);
  const Bytes actions = CActionGenerator(choices).Build();
  const Bytes abc = CAbcGenerator(choices).Build();
  const Bytes movie = Movie(actions, abc);
  // FUZZ_GENERATED_MOVIE=PATH keeps the movie an input makes, to look at it with swfprobe
  if (const char* keep = std::getenv("FUZZ_GENERATED_MOVIE")) {
    if (FILE* file = std::fopen(keep, "wb")) {
      std::fwrite(movie.data(), 1, movie.size(), file);
      std::fclose(file);
    }
  }
  const auto doc = fuzz_support::LoadMovieBytes(movie.data(), movie.size());
  if (!doc) return 0;
  fuzz_support::DecompileAs2(*doc);
  fuzz_support::DecompileAs3(*doc);
  return 0;
}

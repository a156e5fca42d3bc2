// The AVM1 samples of the corpus: main.avm1 decodes to the actions, push values and branch targets of the
// basic blocks listed in cfg.json, and every sample decompiles to balanced text.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/actionscript/as1/action_decode.h"
#include "engine/actionscript/as1/decompiler.h"
#include "tests/actionscript/action_asm.h"
#include "tests/document/json_lite.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary mode so that the action bytes reach the decoder untranslated.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The sample's name for an action: the mnemonic with a capital first letter.
std::string SampleName(uint8_t code) {
  // These two actions get their sample names written out here instead of being built from
  // GetActionName.
  if (code == Avm1Code(Avm1Op::GetUrl)) return "GetUrl";
  if (code == Avm1Code(Avm1Op::GetUrl2)) return "GetUrl2";
  std::string name = GetActionName(code);
  // Only the first character is upper-cased and the rest is kept, so a mnemonic "push" becomes
  // "Push".
  name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  return name;
}

// Parses the decimal digits after the first underscore, so "block_120" gives 120; a label with no
// underscore is parsed whole.
uint32_t LabelOffset(const std::string& label) {
  const size_t underscore = label.find('_');
  return static_cast<uint32_t>(std::stoul(label.substr(underscore + 1)));
}

// Walks the block tree of a cfg.json against one decoded program, recursing into function, try,
// catch, finally and with bodies, and keeps only the first mismatch it finds.
class CSampleCheck {
 public:
  CSampleCheck(const CActionProgram& program) : m_program(program) {}

  void Blocks(const json_lite::Value& list) {
    for (const json_lite::Value& block : list["blocks"].items) Block(block);
  }
  const std::string& Error() const { return m_error; }

 private:
  // Later failures are dropped, so Error() reports the earliest divergence in walk order.
  void Fail(const std::string& what) {
    if (m_error.empty()) m_error = what;
  }
  // Uses a linear search by byte offset; the program's end offset maps to one past the last
  // action, so a block starting at the end byte is still found.
  int64_t IndexAt(uint32_t offset) const {
    const auto& actions = m_program.m_vecActions;
    for (size_t i = 0; i < actions.size(); ++i) {
      if (actions[i].m_nOffset == offset) return static_cast<int64_t>(i);
    }
    return offset == m_program.m_nEndOffset ? static_cast<int64_t>(actions.size()) : -1;  // the end byte
  }
  // Each listed value is checked against one type byte followed by its payload; the reader must be
  // empty afterwards.
  void Values(const CAction& action, const json_lite::Value& values, const std::string& where) {
    CActionReader in(m_program.Data(action));
    for (const json_lite::Value& v : values.items) {
      const std::string type = v["type"].text;
      const uint8_t kind = in.U8();
      bool ok = true;
      if (type == "Constant") {
        // Kind 8 holds a one-byte constant index and kind 9 a two-byte index; any other kind
        // compares -1 with the listed integer.
        ok = (kind == 8 ? in.U8() : kind == 9 ? in.U16() : -1) == v["value"].integer;
      } else if (type == "String") {
        ok = kind == 0 && in.String() == v["value"].text;
      } else if (type == "Sint32") {
        ok = kind == 7 && static_cast<int32_t>(in.U32()) == v["value"].integer;
      } else if (type == "Float64") {
        // The double is read as its high 32-bit word followed by its low word and reassembled; a
        // NaN is listed as null because JSON has no NaN.
        const uint64_t high = in.U32(), low = in.U32();
        const uint64_t bits = (high << 32) | low;
        double d;
        std::memcpy(&d, &bits, 8);
        ok = kind == 6 && (d == v["value"].number || (std::isnan(d) && v["value"].IsNull()));
      } else if (type == "Float32") {
        const uint32_t bits = in.U32();
        float f;
        std::memcpy(&f, &bits, 4);
        ok = kind == 1 && static_cast<double>(f) == v["value"].number;
      } else if (type == "Register") {
        ok = kind == 4 && in.U8() == v["value"].integer;
      } else if (type == "Boolean") {
        ok = kind == 5 && (in.U8() != 0) == v["value"].boolean;
      } else if (type == "Null") {
        ok = kind == 2;
      } else if (type == "Undefined") {
        ok = kind == 3;
      } else {
        ok = false;
      }
      if (!ok) Fail(where + ": push value of type " + type + " differs");
    }
    if (!in.AtEnd()) Fail(where + ": push holds more values than listed");
  }
  // Matches the listed actions in order from the label's offset, then checks that the flow kind
  // agrees with the action that follows them.
  void Block(const json_lite::Value& block) {
    const std::string label = block["label"].text;
    const int64_t start = IndexAt(LabelOffset(label));
    if (start < 0) return Fail(label + ": no action starts there");
    size_t i = static_cast<size_t>(start);
    const auto& actions = m_program.m_vecActions;
    for (const json_lite::Value& listed : block["actions"].items) {
      if (i >= actions.size()) return Fail(label + ": fewer actions than listed");
      const CAction& action = actions[i];
      const std::string name = listed["action"].text;
      if (SampleName(action.m_nCode) != name) {
        return Fail(label + ": " + SampleName(action.m_nCode) + " decoded where " + name + " is listed");
      }
      if (name == "Push") Values(action, listed["values"], label);
      if (listed.Has("body")) Blocks(listed["body"]);
      // a function's body follows it in the list
      i = listed.Has("body") && action.m_nBlocks ? m_program.BlockEnds(action).back() : i + 1;
    }
    const json_lite::Value& flow = block["flow"];
    const std::string type = flow["type"].text;
    // The flow action is the one just after the listed actions; at the end of the program there is
    // none, so every expect fails.
    const CAction* last = i < actions.size() ? &actions[i] : nullptr;
    auto expect = [&](Avm1Op op) {
      if (!last || last->Op() != op) Fail(label + ": " + type + " flow without its action");
    };
    if (type == "If") {
      expect(Avm1Op::If);
      // a null target is a branch out of the enclosing function body, resolved or not within the whole list
      if (!flow["true_target"].IsNull()) {
        // A listed target must match the decoded offset and must also have been resolved to an
        // action index.
        if (last && m_program.TargetOffset(*last) != LabelOffset(flow["true_target"].text)) Fail(label + ": If target differs");
        if (last && last->m_nTarget < 0) Fail(label + ": If target not resolved");
      }
    } else if (type == "Return") {
      expect(Avm1Op::Return);
    } else if (type == "Throw") {
      expect(Avm1Op::Throw);
    } else if (type == "Try") {
      expect(Avm1Op::Try);
      Blocks(flow["try"]);
      if (flow.Has("catch") && !flow["catch"].IsNull()) Blocks(flow["catch"]["body"]);
      if (flow.Has("finally") && !flow["finally"].IsNull()) Blocks(flow["finally"]);
    } else if (type == "With") {
      expect(Avm1Op::With);
      Blocks(flow["body"]);
    } else if (type == "Simple" && !flow["next"].IsNull()) {
      const uint32_t next = LabelOffset(flow["next"].text);
      // A Jump sitting at the next block's own offset is that block's first action, not this
      // block's exit; for any other Jump the target is compared with next.
      if (last && last->Op() == Avm1Op::Jump && last->m_nOffset != next) {
        if (m_program.TargetOffset(*last) != next || last->m_nTarget < 0) Fail(label + ": Jump target differs");
      } else if ((last ? last->m_nOffset : m_program.m_nEndOffset) != next) {
        Fail(label + ": falls through to another offset than listed");
      }
    }
  }

  const CActionProgram& m_program;
  std::string m_error;
};

// Every folder holding a cfg.json must also hold main.avm1 from the same sample.
TEST(Avm1Samples, DecodeToTheirBlocksAndTargets) {
  const fs::path root = fs::path(TARNWICK_CORPUS_DIR) / "ofdb-avm1";
  if (!fs::exists(root)) GTEST_SKIP() << "no corpus";
  size_t samples = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.path().filename() != "cfg.json") continue;
    const fs::path folder = entry.path().parent_path();
    const std::string bytesText = ReadText(folder / "main.avm1");
    const std::vector<uint8_t> bytes(bytesText.begin(), bytesText.end());
    const CActionProgram program = DecodeActions(bytes);
    const std::string cfgText = ReadText(entry.path());
    json_lite::Parser parser(cfgText);
    const json_lite::Value cfg = parser.Parse();
    ASSERT_TRUE(parser.ok()) << folder;
    CSampleCheck check(program);
    check.Blocks(cfg);
    EXPECT_EQ(check.Error(), "") << folder;
    const std::string text = DecompileActionBytes(bytes, 0);
    EXPECT_TRUE(as_test::Balanced(text)) << folder << "\n" << text;
    ++samples;
  }
  // Requiring more than 80 samples keeps an emptied or moved corpus from passing with nothing
  // checked.
  EXPECT_GT(samples, 80u);
}

}  // namespace

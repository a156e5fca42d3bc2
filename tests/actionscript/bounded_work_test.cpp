// Movies built to cost exponential work: what the decompilers make of them stays bounded, names what it left
// out, and goes on with the rest of the script.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/actionscript/as1/script_file.h"
#include "engine/actionscript/as3/abc_model.h"
#include "engine/actionscript/as3/as3_class_text.h"
#include "engine/actionscript/print/text_budget.h"
#include "engine/document/items/items.h"
#include "tests/actionscript/as3_fixture.h"
#include "tests/support/failing_new.h"
#include "tests/support/hostile_movies.h"

namespace {

using namespace testing_support;

// The text of every AS3 class of the movie, as swfprobe as3 prints it.
std::string As3Text(const Bytes& movie) {
  const Loaded loaded = LoadBytes(movie);
  if (!loaded.doc) return "(not loaded)";
  std::string text;
  for (const auto& script : loaded.doc->m_Items.m_vecScripts) {
    if (script->m_nOwnerType != 13 || !script->m_pAbcModel || !script->m_pActionRecord) continue;
    text += As3ScriptText(*script->m_pAbcModel, *static_cast<const AbcTrait*>(script->m_pActionRecord));
  }
  return text;
}

std::string MainTimelineText(const Bytes& movie) {
  const Loaded loaded = LoadBytes(movie);
  return loaded.doc ? ScriptText(*loaded.doc, 0, 0) : "(not loaded)";
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(BoundedWork, ValuesPastTheLimitNameWhatWasLeftOut) {
  const std::pair<std::string, std::string> texts[] = {
      {"as1", MainTimelineText(HostileMovieBytes("as1_dup_add_chain"))},
      {"as3", As3Text(HostileMovieBytes("as3_dup_add_chain"))},
  };
  for (const auto& [name, text] : texts) {
    EXPECT_GE(Count(text, " characters left out */"), 1u) << name;
    EXPECT_EQ(Count(text, "trace(\"after\");"), 1u) << name << ": decompiling goes on";
    EXPECT_EQ(Count(text, "output truncated"), 0u) << name;
    EXPECT_LT(text.size(), size_t{4} << 20) << name;
  }
}

TEST(BoundedWork, ChainsSideBySideStopAtTheBudget) {
  // Dup/add chains the fuzz generator wrote, each on the values the one before left, until the budget ran out.
  const std::string text = MainTimelineText(HostileMovieBytes("found_as1_dup_add_chains"));
  EXPECT_GE(Count(text, " characters left out */"), 1u);
  // Its few hundred bytes of code keep it near the floor, far below the ceiling.
  EXPECT_LT(text.size(), CTextBudget::kFloor + (size_t{2} << 20));
}

TEST(BoundedWork, TheBudgetGrowsWithTheCodeUpToItsCeiling) {
  const size_t big = CTextBudget::kFloor / 16 + 1;  // a value longer than the floor lets one be
  CTextBudget small;
  std::string value(big, 'x');
  EXPECT_FALSE(small.TakeValue(value));
  EXPECT_EQ(value, CTextBudget::LeftOut(big));

  CTextBudget grown;
  grown.Grant(CTextBudget::kFloor / CTextBudget::kPerCodeByte);  // as much code again as the floor allows for
  EXPECT_EQ(grown.Limit(), 2 * CTextBudget::kFloor);
  value.assign(big, 'x');
  EXPECT_TRUE(grown.TakeValue(value));

  for (const size_t code : {CTextBudget::kCeiling / CTextBudget::kPerCodeByte, SIZE_MAX / 2, SIZE_MAX}) {
    CTextBudget huge;
    huge.Grant(1);
    huge.Grant(code);
    EXPECT_EQ(huge.Limit(), CTextBudget::kCeiling) << code;
  }
}

TEST(BoundedWork, CountsPastTheStackReadUndefined) {
  // What damaged code that reads below the stack prints (the verifier refuses it): each value not there reads
  // undefined, a receiver as an operand, and the text compiles.
  using as3_test::U30;
  const auto op = [](std::initializer_list<uint8_t> bytes, uint32_t count) {
    Bytes out(bytes);
    U30(out, count);
    return out;
  };
  const Bytes one = {0x24, 1};  // pushbyte 1
  const Bytes trace = op({0x4F, as3_test::kMnTrace}, 1);
  const struct {
    Bytes code;
    std::string line;
  } cases[] = {
      {op({0x4F, as3_test::kMnTrace}, 2), "undefined.trace(undefined,undefined);"},
      {as3_test::Cat({one, op({0x4F, as3_test::kMnTrace}, 3)}), "undefined.trace(undefined,undefined,1);"},
      {as3_test::Cat({one, op({0x56}, 3), trace}), "undefined.trace([undefined,undefined,1]);"},
      {as3_test::Cat({one, op({0x55}, 2), trace}), "undefined.trace({undefined:undefined,undefined:1});"},
      {as3_test::Cat({one, op({0x53}, 2), trace}), "undefined.trace(undefined.<undefined,1>);"},
      {as3_test::Cat({one, one, one, op({0x53}, 2), trace}), "undefined.trace((1).<1,1>);"},
      {as3_test::Cat({one, op({0x42}, 2), {0x29}}), "new undefined(undefined,1);"},
      {op({0x42}, 0), "new undefined();"},
      {{0xD5, 0xD1, 0x48}, "var _local_1 = undefined;"},  // setlocal1
      {{0x07}, "default xml namespace = undefined;"},   // dxnslate
      {{0x70, 0x48}, "return String(undefined);"},        // convert_s
      {op({0x61}, as3_test::kMnTrace), "undefined.trace = undefined;"},
  };
  for (const auto& c : cases) {
    as3_test::AbcFixture f;
    f.methods.push_back({"run", as3_test::Cat({c.code, {0x47}})});
    const std::string text = As3Text(AbcMovie(as3_test::BuildAbc(f)));
    EXPECT_EQ(Count(text, "\t" + c.line + "\n"), 1u) << c.line << "\n" << text;
    EXPECT_EQ(Count(text, "\t// this code reads below its stack"), 1u) << text;
  }
  // 200 of each with counts of 2^16: the cost of the operands that are there, not of the counts, and a long run
  // of values not there is one comment.
  const std::string many = As3Text(HostileMovieBytes("as3_counts_past_the_stack"));
  EXPECT_EQ(Count(many, "undefined.trace(/* 65535 below the stack */);"), 200u);
  EXPECT_EQ(Count(many, ",,"), 0u);
  EXPECT_LT(many.size(), size_t{64} << 20);
}

TEST(BoundedWork, NestedFunctionsAreDecompiledOncePerBody) {
  // Thirty methods each creating the next twice and dropping it: every body once, a small text.
  const std::string dropped = As3Text(HostileMovieBytes("as3_nested_function_chain"));
  EXPECT_EQ(Count(dropped, "\tpublic function f"), 30u);
  EXPECT_LT(dropped.size(), size_t{64} << 10);
  // Twelve keeping it in a local: the text doubles with every level, and is whole. Method k's text holds
  // the bodies of the methods after it 2^(11-k) - 1 times, each storing its function twice.
  const std::string kept = As3Text(HostileMovieBytes("as3_nested_function_chain_kept"));
  EXPECT_EQ(Count(kept, "output truncated"), 0u);
  EXPECT_EQ(Count(kept, "left out"), 0u);
  size_t stores = 0;
  for (int k = 0; k < 12; ++k) stores += 2 * ((size_t{1} << (11 - k)) - 1);
  EXPECT_EQ(Count(kept, "_local_2 = function"), stores);
}

TEST(BoundedWork, ClassesNamedInStaticTraitsAreWrittenOnce) {
  // A class whose static traits name the class itself.
  const std::string self = As3Text(HostileMovieBytes("as3_class_contains_itself"));
  EXPECT_EQ(Count(self, "public class C0"), 1u) << self;
  EXPECT_EQ(Count(self, "\t\t/* class Self omitted: it contains itself */\n"), 1u) << self;
  // Forty classes, each naming the one before it twice: each written once (its second name says so), and no
  // more than 32 inside each other.
  const std::string nested = As3Text(HostileMovieBytes("as3_nested_classes"));
  EXPECT_EQ(Count(nested, "public class "), 32u);
  EXPECT_EQ(Count(nested, "/* class Again omitted: written above */"), 31u);
  EXPECT_EQ(Count(nested, "omitted: too deep */"), 2u);
}

TEST(BoundedWork, FloatPropertyIndexesNameNoProperty) {
  const std::string text = MainTimelineText(HostileMovieBytes("as1_float_property_index"));
  EXPECT_EQ(Count(text, "trace(1.0000000200408773e+21);\n"), 1u) << text;  // the float nearest 1e21
  EXPECT_EQ(Count(text, "trace(Infinity);\n"), 1u) << text;
  EXPECT_EQ(Count(text, "trace(NaN);\n"), 1u) << text;
}

TEST(BoundedWork, DecompilesThatRunOutOfMemoryFailWithTheirError) {
  // The chains need texts of some hundred kilobytes; with no allocation above 64 KB allowed, each decompile
  // fails.
  const Loaded as1 = LoadBytes(HostileMovieBytes("as1_dup_add_chain"));
  const Loaded as3 = LoadBytes(HostileMovieBytes("as3_dup_add_chain"));
  ASSERT_TRUE(as1.doc && as3.doc);
  const auto& script = as3.doc->m_Items.m_vecScripts.at(0);
  const auto* trait = static_cast<const AbcTrait*>(script->m_pActionRecord);
  ASSERT_TRUE(trait && script->m_pAbcModel);
  EngineFailure failures[3] = {EngineFailure::kNone, EngineFailure::kNone, EngineFailure::kNone};
  std::string texts[3];
  {
    const CFailLargeAllocations fail(1u << 16);
    texts[0] = ScriptText(*as1.doc, 0, 0, &failures[0]);
    texts[1] = As3ScriptText(*script->m_pAbcModel, *trait, &failures[1]);
    texts[2] = ScriptText(*as1.doc, 0, 0);
  }
  EXPECT_EQ(failures[0], EngineFailure::kOutOfMemory);
  EXPECT_EQ(failures[1], EngineFailure::kOutOfMemory);
  for (const std::string& text : texts) EXPECT_EQ(text, "");
  // With memory again, the same calls give their texts.
  EXPECT_NE(ScriptText(*as1.doc, 0, 0, &failures[0]), "");
  EXPECT_EQ(failures[0], EngineFailure::kNone);
}

}  // namespace

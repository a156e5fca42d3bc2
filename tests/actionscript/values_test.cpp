// Value formatting, the context's pool, stack and registers, and the text helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/actionscript/action_value.h"

namespace {

// Builds a value whose kind alone is set; every other field keeps what a default ActionValue
// holds.
ActionValue Value(uint8_t kind) {
  ActionValue v;
  v.m_nKind = kind;
  return v;
}

// Splits the double's IEEE bits across two words, high half first: 1.0 has bits
// 0x3FF0000000000000, so m_nWord1 is 0x3FF00000 and m_nWord2 is 0.
ActionValue Double(double d) {
  ActionValue v = Value(kValueDouble);
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  v.m_nWord1 = static_cast<uint32_t>(bits >> 32);
  v.m_nWord2 = static_cast<uint32_t>(bits);
  return v;
}

ActionValue Float(float f) {
  ActionValue v = Value(kValueFloat);
  std::memcpy(&v.m_nWord1, &f, 4);
  return v;
}

// Sets the 32-bit payload under any kind; with kValueUint the same bits of -1 format as
// 4294967295, as a row of the table shows.
ActionValue Integer(int32_t i, uint8_t kind = kValueInteger) {
  ActionValue v = Value(kind);
  v.m_nInteger = i;
  return v;
}

// One formatting row: the value, whether it is formatted as a property name, and the text expected
// in m_strText afterwards.
struct FormatCase {
  const char* name;
  ActionValue value;
  bool propertyMode;
  const char* text;
};

// In property mode a number or numeric text picks a name from the property table: integer 7, the
// text "13" and 1.9 each select one, while 22, -1 and values no integer holds give empty text.
const FormatCase kFormats[] = {
    {"integer", Integer(5), false, "5"},
    // doubles in the shortest text that reads back, as the language writes numbers
    {"double_half", Double(0.5), false, "0.5"},
    {"double_one", Double(1), false, "1"},
    {"double_zero", Double(0), false, "0"},
    {"double_negative_zero", Double(-0.0), false, "0"},
    {"double_pi", Double(3.141592653589793), false, "3.141592653589793"},
    {"double_needs_more_digits", Double(3.14159265), false, "3.14159265"},
    {"double_negative", Double(-0.1), false, "-0.1"},
    {"double_large_whole", Double(1e20), false, "100000000000000000000"},
    {"double_exponent_from_1e21", Double(1e21), false, "1e+21"},
    {"double_large_fraction", Double(1.5e300), false, "1.5e+300"},
    {"double_small_plain", Double(1e-6), false, "0.000001"},
    {"double_small_exponent", Double(1.25e-7), false, "1.25e-7"},
    {"double_nan", Double(std::nan("")), false, "NaN"},
    {"double_infinity", Double(INFINITY), false, "Infinity"},
    {"double_negative_infinity", Double(-INFINITY), false, "-Infinity"},
    {"float_whole", Float(3.0f), false, "3"},
    {"float_keeps_its_fraction", Float(2.75f), false, "2.75"},
    // the player computes with the float's own value: 0.1 would be another number
    {"float_as_the_number_it_is", Float(0.1f), false, "0.10000000149011612"},
    {"boolean", [] { ActionValue v = Value(kValueBoolean); v.m_bFlag = 1; return v; }(), false, "true"},
    {"null", Value(kValueNull), false, "null"},
    {"undefined", Value(kValueUndefined), false, "undefined"},
    {"uint_unsigned", Integer(-1, kValueUint), false, "4294967295"},
    {"property_integer", Integer(7), true, "_visible"},
    {"property_past_the_names", Integer(22), true, ""},
    {"property_negative", Integer(-1), true, ""},
    {"property_string", [] { ActionValue v; v.m_strText = "13"; return v; }(), true, "_name"},
    {"property_double", Double(1.9), true, "_y"},
    {"property_float", Float(1.9f), true, "_y"},
    // numbers no integer holds name no property (and never property 0)
    {"property_float_too_large", Float(1e21f), true, ""},
    {"property_float_infinity", Float(INFINITY), true, ""},
    {"property_float_nan", Float(NAN), true, ""},
    {"property_double_too_large", Double(1e21), true, ""},
};

class Format : public ::testing::TestWithParam<FormatCase> {};

// FormatPushValue writes its text into the value it is given, so the copy made here is what the
// check reads.
TEST_P(Format, GivesItsText) {
  ActionValue v = GetParam().value;
  FormatPushValue(v, GetParam().propertyMode);
  EXPECT_EQ(v.m_strText, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(All, Format, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

// StoreRegister rewrites the stored expression into an assignment: the first store to register 1
// declares it with var, later ones only assign, and a pushed register reference reads as the
// local's name.
TEST(Context, RegisterStoresDeclareOnceAndReadByName) {
  ActionContext ctx;
  ActionValue first;
  first.m_nKind = kValueExpression;
  first.m_strText = "x + 1";
  ctx.StoreRegister(1, first);
  EXPECT_EQ(first.m_strText, "var _local1 = x + 1");
  ActionValue again;
  again.m_nKind = kValueExpression;
  again.m_strText = "y";
  ctx.StoreRegister(1, again);
  EXPECT_EQ(again.m_strText, "_local1 = y");
  ActionValue ref = Value(kValueRegister);
  ref.m_nRegister = 1;
  ctx.Push(ref);
  EXPECT_EQ(ctx.Top().m_strText, "_local1");
  // register 0 is never declared: it holds what was stored
  ActionValue zero;
  zero.m_nKind = kValueExpression;
  zero.m_strText = "z";
  ctx.StoreRegister(0, zero);
  EXPECT_EQ(zero.m_strText, "z");
  EXPECT_FALSE(ctx.Register(0).m_bDeclared);
}

TEST(Context, PoolAndStackBounds) {
  ActionContext ctx;
  // A pool of one slot is accepted once; a second InitPool on the same context returns 0.
  EXPECT_EQ(ctx.InitPool(1), 1u);
  EXPECT_EQ(ctx.InitPool(5), 0u);
  // The second string finds no free slot, so AddPoolString returns 0 and index 1 stays empty,
  // which GetPoolString reports as nullptr.
  EXPECT_EQ(ctx.AddPoolString("a"), 1u);
  EXPECT_EQ(ctx.AddPoolString("b"), 0u);
  EXPECT_EQ(*ctx.GetPoolString(0), "a");
  EXPECT_EQ(ctx.GetPoolString(1), nullptr);
  ActionValue missing = Value(kValuePool);
  missing.m_nPoolIndex = 9;
  ctx.Push(missing);
  // A pool index with no string formats as a placeholder naming the index, so a bad reference
  // still yields text.
  EXPECT_EQ(ctx.Top().m_strText, "__constant_pool_missing_9__");
  ActionValue out;
  // Pop returns 1 while a value remains; on an empty stack it returns 0 and clears the output's
  // text.
  EXPECT_EQ(ctx.Pop(&out), 1);
  out.m_strText = "left";
  EXPECT_EQ(ctx.Pop(&out), 0);
  EXPECT_EQ(out.m_strText, "");
  EXPECT_EQ(ctx.Push(Integer(4)), 1);
  EXPECT_EQ(ctx.Top().m_strText, "4");
}

TEST(Context, AsThreeLocals) {
  ActionContext ctx;
  ActionValue v = Value(kValueBool3);
  // For this kind DeclareLocal gives the slot a Boolean-typed var, and GetLocal names slot 3 as a
  // parameter.
  ctx.DeclareLocal(2, v);
  EXPECT_EQ(v.m_strText, "var _local_2:Boolean");
  ActionValue out;
  ctx.GetLocal(3, out);
  EXPECT_EQ(out.m_strText, "param3");
}

// One helper row: the text fed in, the helper that edits it in place, the text left behind and the
// helper's return value.
struct HelperCase {
  const char* input;
  int (*helper)(std::string&);
  const char* output;
  int result;
};

// A lone quote is kept (return 0); parentheses go only when one pair spans the whole text;
// NegateCondition drops one of two leading "!", unwraps "!(...)" and wraps a comparison, "!a == b"
// included, in "!(...)".
const HelperCase kHelpers[] = {
    {"\"", StripQuotes, "\"", 0},
    {"\"a\"", StripQuotes, "a", 1},
    {"(a + b)", StripParens, "a + b", 1},
    {"(a) + (b)", StripParens, "(a) + (b)", 0},
    {"!!a", NegateCondition, "!a", 1},
    {"", NegateCondition, "!", 1},
    {"a == b", NegateCondition, "!(a == b)", 1},
    {"!(a == b)", NegateCondition, "(a == b)", 1},
    {"!a == b", NegateCondition, "!(!a == b)", 1},
};

TEST(TextHelpers, Table) {
  for (const HelperCase& c : kHelpers) {
    std::string text = c.input;
    EXPECT_EQ(c.helper(text), c.result) << c.input;
    EXPECT_EQ(text, c.output) << c.input;
  }
  // letters of other scripts make names; a blank spelt in UTF-8 (the byte order mark, a no-break space) does not
  EXPECT_TRUE(IsIdentifier("caf\xC3\xA9"));
  EXPECT_TRUE(IsIdentifier("\xE5\x90\x8D"));
  EXPECT_FALSE(IsIdentifier("\xEF\xBB\xBFud6"));
  EXPECT_FALSE(IsIdentifier("a\xC2\xA0" "b"));
  EXPECT_FALSE(IsIdentifier("a\xE2\x80\xA8"));
  // A compound assignment counts as a side effect; plain arithmetic does not.
  EXPECT_TRUE(HasSideEffect("i += 1"));
  EXPECT_FALSE(HasSideEffect("a+b"));
  // Quote, backslash and newline get backslash escapes, the control bytes 0x01 and 0x7F get two
  // uppercase hex digits, and the printable "~" is kept.
  EXPECT_EQ(QuoteString("a\"b\\\n\x01\x7F~"), "\"a\\\"b\\\\\\n\\x01\\x7F~\"");
  // the line and paragraph separators end a line in a literal: escaped (the other characters past ASCII stay)
  EXPECT_EQ(QuoteString("a\u2028b\u2029c\u00e9"), "\"a\\u2028b\\u2029c\u00e9\"");
}

}  // namespace

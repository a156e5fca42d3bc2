// Shapes of compiled AS3 control flow that read as their source: labelled statements with names of their own,
// continues, else parts and else if chains, labelled switches. Each case is the code of method "run(param1)"
// and the lines its text must hold (a count of each pattern: 0 for what it must not hold).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/actionscript/as3_fixture.h"

using namespace as3_test;

namespace {

struct ShapeCase {
  const char* name;
  Bytes code;
  std::vector<std::pair<std::string, int>> patterns;
};

// Strings "a" "b" "c" "t", from FirstExtraString.
AbcFixture Fixture(Bytes code) {
  AbcFixture f;
  f.package = "game";
  f.extraStrings = {"a", "b", "c", "t"};
  f.methods.push_back({"run", std::move(code), 1});
  f.methods[0].locals = 8;
  return f;
}

std::vector<ShapeCase> ShapeCases() {
  const AbcFixture probe = Fixture({});
  const uint32_t a = FirstExtraString(probe), b = a + 1, c = a + 2, t = a + 3;
  const uint8_t mnA = static_cast<uint8_t>(FirstExtraMultiname(probe));
  std::vector<ShapeCase> cases;
  // outer: { inner: { if (param1) { if (_local_2) break inner; if (_local_3) break outer; trace("t"); }
  // trace("a"); } trace("b"); } trace("c"); both blocks start at the first statement
  {
    Asm m;
    m.Op({0xD1}).Branch(0x12, "after");
    m.Op({0xD2}).Branch(0x11, "inner").Op({0xD3}).Branch(0x11, "outer").Op(Trace(t));
    m.Place("after").Op(Trace(a));
    m.Place("inner").Op(Trace(b));
    m.Place("outer").Op(Trace(c)).Op({0x47});
    cases.push_back({"nested_blocks_starting_together", m.Done(),
                     {{R"(^\t\t\t(L\d+):\n\t\t\t\{\n\t\t\t\t(L\d+)_1:\n\t\t\t\t\{$)", 1},
                      {R"(^\t+if\( _local_2 \) break L\d+_1;$)", 1}, {R"(^\t+if\( _local_3 \) break L\d+;$)", 1},
                      {R"(goto|// L)", 0}}});
  }
  // for (_local_3 = 0; _local_3 < 10; <update>) { if (!param1) continue; if (_local_2) trace("a"); else
  // trace("b"); }: the continue jumps to the update; the test reads "iftrue" or "not, iffalse"; an update that
  // converts the value it stores, or that steps a member (a dup), is no run the front end takes for the update
  enum Update { kStep, kStepNot, kUntyped, kMember };
  for (const Update update : {kStep, kStepNot, kUntyped, kMember}) {
    Asm m;
    m.Op({0x24, 0, 0xD7}).Branch(0x10, "test");
    m.Place("body").Op({0x09, 0xD1});
    if (update == kStepNot) m.Op({0x96}).Branch(0x12, "skip");
    else m.Branch(0x11, "skip");
    m.Branch(0x10, "update");
    m.Place("skip").Op({0xD2}).Branch(0x12, "else").Op(Trace(a)).Branch(0x10, "update");
    m.Place("else").Op(Trace(b));
    m.Place("update");
    if (update == kStep || update == kStepNot) m.Op({0xC2, 3});
    if (update == kUntyped) m.Op({0xD3, 0x66, mnA, 0x82, 0xD7});
    if (update == kMember) m.Op({0xD0, 0x2A, 0x66, mnA, 0x91, 0x61, mnA});
    m.Place("test").Op({0xD3, 0x24, 10}).Branch(0x15, "body").Op({0x47});
    static const char* const kNames[] = {"continue_for", "continue_for_not", "continue_for_untyped_update",
                                         "continue_for_member_update"};
    static const char* const kHeads[] = {R"(_local_3\+\+)", R"(_local_3\+\+)", R"(_local_3 = _local_3\.a)",
                                         R"(this\.a\+\+)"};
    cases.push_back({kNames[update], m.Done(),
                     {{std::string(R"(^\t+for\( var _local_3:int = 0; _local_3<10; )") + kHeads[update] + R"( \)$)", 1},
                      {R"(^\t+if\( !param1 \) continue;$)", 1}, {R"(^\t+if\( _local_2 \)$)", 1},
                      {R"(^\t+if\( [^\n]*\)\n\t+\{\n\t+\})", 0}, {R"(goto|// L)", 0}}});
  }
  // while (_local_3 < 10) { if (!param1) continue; trace("a"); _local_3++; }, and for each (var _local_2 in
  // param1) { if (!_local_2) continue; trace("a"); }: the continue jumps to the test
  {
    Asm m;
    m.Branch(0x10, "test");
    m.Place("body").Op({0x09, 0xD1}).Branch(0x11, "skip").Branch(0x10, "test");
    m.Place("skip").Op(Trace(a)).Op({0xC2, 3});
    m.Place("test").Op({0xD3, 0x24, 10}).Branch(0x15, "body").Op({0x47});
    cases.push_back({"continue_while", m.Done(), {{R"(^\t+if\( !param1 \) continue;$)", 1}, {R"(else|goto|// L)", 0}}});
  }
  {
    Asm m;
    m.Op({0x24, 0, 0x63, 5, 0xD1, 0x82, 0x63, 4}).Branch(0x10, "test");
    m.Place("body").Op({0x09, 0x62, 4, 0x62, 5, 0x23, 0x82, 0xD6, 0xD2}).Branch(0x11, "skip").Branch(0x10, "test");
    m.Place("skip").Op(Trace(a));
    m.Place("test").Op({0x32, 4, 5}).Branch(0x11, "body").Op({0x08, 4, 0x08, 5, 0x47});
    cases.push_back({"continue_for_each", m.Done(),
                     {{R"(^\t+if\( !_local_2 \) continue;$)", 1}, {R"(else|goto|// L)", 0}}});
  }
  // for (...) { if (param1 == 0) trace("a"); else if (_local_2 === null) trace("b"); }: an else if, no block
  {
    Asm m;
    m.Op({0x24, 0, 0xD7}).Branch(0x10, "test");
    m.Place("body").Op({0x09});
    m.Op({0xD1, 0x24, 0}).Branch(0x14, "next").Op(Trace(a)).Branch(0x10, "update");
    m.Place("next").Op({0xD2, 0x20}).Branch(0x1A, "update").Op(Trace(b));
    m.Place("update").Op({0xC2, 3});
    m.Place("test").Op({0xD3, 0x24, 10}).Branch(0x15, "body").Op({0x47});
    cases.push_back({"else_if_null_in_loop", m.Done(),
                     {{R"(^\t+else if\( _local_2===null \)$)", 1}, {R"(goto|// L|L\d+:|continue)", 0}}});
  }
  // outer: switch (param1) { case trace(): while (true) { if (_local_2) break outer; trace("a"); } case 2:
  // trace("b"); } trace("c"); the older compiler's table after the bodies: the tests give a lookupswitch the
  // case's number
  {
    Asm m;
    m.Branch(0x10, "table");
    m.Place("case0").Op({0x09});
    m.Place("loop").Op({0x09, 0xD2}).Branch(0x12, "go").Branch(0x10, "end");
    m.Place("go").Op(Trace(a)).Branch(0x10, "loop");
    m.Place("case1").Op({0x09}).Op(Trace(b)).Branch(0x10, "end");
    m.Place("table").Op({0xD1, 0xD6, 0x5D, kMnTrace, 0x46, kMnTrace, 0, 0xD2}).Branch(0x1A, "next1");
    m.Op({0x24, 0}).Branch(0x10, "pick");
    m.Place("next1").Op({0x24, 2, 0xD2}).Branch(0x1A, "next2").Op({0x24, 1}).Branch(0x10, "pick");
    m.Place("next2").Op({0x24, 2});
    m.Place("pick").Op({0x08, 2}).Switch("end", {"case0", "case1", "end"});
    m.Place("end").Op(Trace(c)).Op({0x47});
    cases.push_back({"labelled_switch_lookup_table", m.Done(),
                     {{R"(^\t\t\tL\d+:\n\t\t\tswitch\( param1 \)$)", 1}, {R"(^\t+case trace\(\):$)", 1},
                      {R"(^\t+if\( _local_2 \) break L\d+;$)", 1}, {R"(^\t\t\ttrace\("c"\);$)", 1},
                      {R"(trace\("a"\);)", 1}, {R"(trace\("b"\);)", 1}, {R"(goto|// L|\{\n\t+\{)", 0}}});
  }
  // The same with the newer compiler's table: each test branches to its body itself. A computed case value
  // is a case test too.
  {
    Asm m;
    m.Op({0xD1, 0xD6}).Branch(0x10, "table");
    m.Place("case0").Op({0x09});
    m.Place("loop").Op({0x09, 0xD3}).Branch(0x12, "go").Branch(0x10, "end");
    m.Place("go").Op(Trace(a)).Branch(0x10, "loop");
    m.Place("case1").Op({0x09}).Op(Trace(b)).Branch(0x10, "end");
    m.Place("table").Op({0x5D, kMnTrace, 0x46, kMnTrace, 0, 0xD2}).Branch(0x19, "case0");
    m.Op({0x24, 2, 0xD2}).Branch(0x19, "case1").Branch(0x10, "end");
    m.Place("end").Op(Trace(c)).Op({0x47});
    cases.push_back({"labelled_switch_test_chain", m.Done(),
                     {{R"(^\t\t\tL\d+:\n\t\t\tswitch\( _local_2 \)$)", 1}, {R"(^\t+case trace\(\):$)", 1},
                      {R"(^\t+case 2:$)", 1}, {R"(^\t+if\( _local_3 \) break L\d+;$)", 1},
                      {R"(^\t\t\ttrace\("c"\);$)", 1}, {R"(trace\("a"\);)", 1}, {R"(trace\("b"\);)", 1},
                      {R"(goto|// L|while\( trace)", 0}}});
  }
  // if (param1) { if (_local_2) trace("a"); else return; } else if (_local_3 === null) trace("b"); trace("c"); as
  // a compiler that leaves out the jumps nothing reaches writes it: the inner if's first arm jumps to the end
  // itself, the outer first arm ends in the return
  {
    Asm m;
    m.Op({0xD1}).Branch(0x12, "else").Op({0xD2}).Branch(0x12, "return").Op(Trace(a)).Branch(0x10, "end");
    m.Place("return").Op({0x47});
    m.Place("else").Op({0xD3, 0x20}).Branch(0x1A, "end").Op(Trace(b));
    m.Place("end").Op(Trace(c)).Op({0x47});
    cases.push_back({"block_broken_from_an_arm_is_an_else", m.Done(),
                     {{R"(^\t\t\tif\( param1 \)$)", 1}, {R"(^\t\t\t\tif\( _local_2 \)$)", 1},
                      {R"(^\t\t\t\telse\n\t\t\t\t\{\n\t\t\t\t\treturn;$)", 1},
                      {R"(^\t\t\telse if\( _local_3===null \)$)", 1}, {R"(^\t\t\ttrace\("c"\);$)", 1},
                      {R"(goto|// L|L\d+:|break)", 0}}});
  }
  return cases;
}

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class As3FlowShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(As3FlowShape, ReadsAsItsSource) {
  const ShapeCase& c = GetParam();
  const Decompiled d = Decompile(BuildAbc(Fixture(c.code)));
  ASSERT_TRUE(d.model->Complete()) << d.model->Error();
  for (const auto& [pattern, count] : c.patterns) EXPECT_EQ(Count(d.text, pattern), count) << pattern << "\n" << d.text;
  EXPECT_TRUE(BracesBalance(d.text)) << d.text;
}

INSTANTIATE_TEST_SUITE_P(All, As3FlowShape, ::testing::ValuesIn(ShapeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// Shapes of compiled AS3 control flow that read as their source: labelled statements with names of their own,
// continues, else parts and else if chains, labelled switches. Each case is the code of method "run(param1)"
// and the lines its text must hold (a count of each pattern: 0 for what it must not hold).
#include <gtest/gtest.h>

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
                     {{R"(^\t+L0:$)", 1}, {R"(^\t+L0_1:$)", 1}, {R"(break L0;$)", 1}, {R"(break L0_1;$)", 1},
                      {R"(goto|// L)", 0}}});
  }
  // for (_local_3 = 0; _local_3 < 10; _local_3++) { if (!param1) continue; trace("a"); trace("b"); }
  for (const bool negated : {false, true}) {
    Asm m;
    m.Op({0x24, 0, 0xD7}).Branch(0x10, "test");
    m.Place("body").Op({0x09, 0xD1});
    if (negated) m.Op({0x96}).Branch(0x12, "skip");
    else m.Branch(0x11, "skip");
    m.Branch(0x10, "update");
    m.Place("skip").Op(Trace(a)).Op(Trace(b));
    m.Place("update").Op({0xC2, 3});
    m.Place("test").Op({0xD3, 0x24, 10}).Branch(0x15, "body").Op({0x47});
    cases.push_back({negated ? "continue_for_not" : "continue_for", m.Done(),
                     {{R"(^\t+if\( !param1 \) continue;$)", 1}, {R"(else|goto|// L)", 0}}});
  }
  // while (_local_3 < 10) { if (!param1) continue; trace("a"); _local_3++; }
  {
    Asm m;
    m.Branch(0x10, "test");
    m.Place("body").Op({0x09, 0xD1}).Branch(0x11, "skip").Branch(0x10, "test");
    m.Place("skip").Op(Trace(a)).Op({0xC2, 3});
    m.Place("test").Op({0xD3, 0x24, 10}).Branch(0x15, "body").Op({0x47});
    cases.push_back({"continue_while", m.Done(), {{R"(^\t+if\( !param1 \) continue;$)", 1}, {R"(else|goto|// L)", 0}}});
  }
  // for each (var _local_2 in param1) { if (!_local_2) continue; trace("a"); }
  {
    Asm m;
    m.Op({0x24, 0, 0x63, 5, 0xD1, 0x82, 0x63, 4}).Branch(0x10, "test");
    m.Place("body").Op({0x09, 0x62, 4, 0x62, 5, 0x23, 0x82, 0xD6, 0xD2}).Branch(0x11, "skip").Branch(0x10, "test");
    m.Place("skip").Op(Trace(a));
    m.Place("test").Op({0x32, 4, 5}).Branch(0x11, "body").Op({0x08, 4, 0x08, 5, 0x47});
    cases.push_back({"continue_for_each", m.Done(), {{R"(^\t+if\( !_local_2 \) continue;$)", 1}, {R"(else|goto|// L)", 0}}});
  }
  // if (param1 == 0) trace("a"); else if (_local_2 === null) trace("b"); trace("c");
  {
    Asm m;
    m.Op({0xD1, 0x24, 0}).Branch(0x14, "next").Op(Trace(a)).Branch(0x10, "end");
    m.Place("next").Op({0xD2, 0x20}).Branch(0x1A, "end").Op(Trace(b));
    m.Place("end").Op(Trace(c)).Op({0x47});
    cases.push_back({"else_if_null", m.Done(),
                     {{R"(^\t+else if\( _local_2===null \)$)", 1}, {R"(goto|// L|L\d+:)", 0}}});
  }
  // for (...) { if (param1 == 0) trace("a"); else if (_local_2 === null) trace("b"); }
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
  // if (param1) { } else if (_local_2) trace("a"); else if (_local_3) trace("b"); trace("c");
  {
    Asm m;
    m.Op({0xD1}).Branch(0x12, "next1").Branch(0x10, "end");
    m.Place("next1").Op({0xD2}).Branch(0x12, "next2").Op(Trace(a)).Branch(0x10, "end");
    m.Place("next2").Op({0xD3}).Branch(0x12, "end").Op(Trace(b));
    m.Place("end").Op(Trace(c)).Op({0x47});
    cases.push_back({"empty_first_branch", m.Done(),
                     {{R"(^\t+if\( param1 \)$)", 1}, {R"(^\t+else if\( _local_2 \)$)", 1},
                      {R"(^\t+else if\( _local_3 \)$)", 1}, {R"(goto|// L|L\d+:)", 0}}});
  }
  // for (...) { if (param1) { } else if (_local_2) trace("a"); else trace("b"); }
  {
    Asm m;
    m.Op({0x24, 0, 0xD7}).Branch(0x10, "test");
    m.Place("body").Op({0x09});
    m.Op({0xD1}).Branch(0x12, "next1").Branch(0x10, "update");
    m.Place("next1").Op({0xD2}).Branch(0x12, "next2").Op(Trace(a)).Branch(0x10, "update");
    m.Place("next2").Op(Trace(b));
    m.Place("update").Op({0xC2, 3});
    m.Place("test").Op({0xD3, 0x24, 10}).Branch(0x15, "body").Op({0x47});
    cases.push_back({"empty_first_branch_in_loop", m.Done(),
                     {{R"(^\t+if\( param1 \)$)", 1}, {R"(^\t+else if\( _local_2 \)$)", 1},
                      {R"(goto|// L|L\d+:|continue)", 0}}});
  }
  // outer: switch (param1) { case trace(): for (;;) { if (_local_2) break outer; trace("a"); } case 2:
  // trace("b"); } trace("c"); the cases computed in a table after the bodies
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
    cases.push_back({"labelled_switch_computed_cases", m.Done(),
                     {{R"(^\t+switch\( param1 \)$)", 1}, {R"(^\t+case trace\(\):$)", 1}, {R"(trace\("a"\);)", 1},
                      {R"(trace\("b"\);)", 1}, {R"(trace\("c"\);)", 1}, {R"(goto|// L)", 0}}});
  }
  // PROBE variants
  for (int v = 0; v < 3; ++v) {
    Asm m;
    m.Op({0x24, 0, 0xD7}).Branch(0x10, "test");
    m.Place("body").Op({0x09, 0xD1}).Branch(0x11, "skip").Branch(0x10, "update");
    m.Place("skip").Op({0xD2}).Branch(0x12, "else").Op(Trace(a)).Branch(0x10, "update");
    m.Place("else").Op(Trace(b));
    m.Place("update");
    if (v == 0) m.Op({0xD3, 0x66, static_cast<uint8_t>(FirstExtraMultiname(probe)), 0x82, 0xD7});
    if (v == 1) m.Op({0xD0, 0x2A, 0x66, static_cast<uint8_t>(FirstExtraMultiname(probe)), 0x91, 0x61, static_cast<uint8_t>(FirstExtraMultiname(probe))});
    if (v == 2) m.Op({0xD3, 0x24, 2, 0xA0, 0x73, 0xD7});
    m.Place("test").Op({0xD3, 0x24, 10}).Branch(0x15, "body").Op({0x47});
    static const char* names[] = {"probe_coerce", "probe_dup", "probe_add"};
    cases.push_back({names[v], m.Done(), {{R"(^\t+if\( !param1 \) continue;$)", 1}, {R"(goto|// L)", 0}}});
  }
  return cases;
}

class As3FlowShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(As3FlowShape, ReadsAsItsSource) {
  const ShapeCase& c = GetParam();
  const Decompiled d = Decompile(BuildAbc(Fixture(c.code)));
  ASSERT_TRUE(d.model->Complete()) << d.model->Error();
  for (const auto& [pattern, count] : c.patterns) EXPECT_EQ(Count(d.text, pattern), count) << pattern << "\n" << d.text;
  EXPECT_TRUE(BracesBalance(d.text)) << d.text;
  if (getenv("SHAPE_DUMP")) printf("%s\n", d.text.c_str());  // DEBUG
}

INSTANTIATE_TEST_SUITE_P(All, As3FlowShape, ::testing::ValuesIn(ShapeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

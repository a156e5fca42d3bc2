// The ABC model, the AVM2 tables, the class text and the method-body decompiler, on small assembled blocks.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "engine/actionscript/action_value.h"
#include "engine/actionscript/as3/abc_model.h"
#include "engine/actionscript/as3/as3_class_text.h"
#include "engine/actionscript/as3/as3_decompile.h"
#include "engine/actionscript/as3/avm2_decode.h"
#include "engine/actionscript/as3/avm2_tables.h"
#include "engine/actionscript/print/source_names.h"
#include "engine/document/document.h"
#include "engine/document/items/items.h"
#include "tests/actionscript/as3_fixture.h"

using namespace as3_test;

namespace {

AbcFixture OneMethod(Bytes code, std::vector<std::string> strings, uint32_t params = 0) {
  AbcFixture f;
  f.package = "game";
  f.extraStrings = std::move(strings);
  f.methods.push_back({"run", std::move(code), params});
  return f;
}

}  // namespace

TEST(Avm2Tables, OpcodeNamesAndKeywords) {
  for (int code = 0; code < 256; ++code) EXPECT_EQ(Avm2OpcodeName(static_cast<Avm2Op>(code)).size(), 14u);
  EXPECT_EQ(Avm2OpcodeName(static_cast<Avm2Op>(0x6B)), "OP_0x6B       ");
  EXPECT_EQ(Avm2OpcodeName(static_cast<Avm2Op>(0x6A)), "deleteproperty");
  EXPECT_EQ(Avm2OpcodeName(static_cast<Avm2Op>(0x49)), "constructsuper");
  EXPECT_EQ(Avm2OpcodeName(static_cast<Avm2Op>(0xB0)), "greaterequals ");
  EXPECT_EQ(Avm2OpcodeName(static_cast<Avm2Op>(0x00)), "OP_0x00       ");
  EXPECT_STREQ(TraitKindKeywords(5), "function");
  EXPECT_STREQ(TraitKindKeywords(2), "function get");
  EXPECT_STREQ(TraitKindKeywords(9), "");
}

// Names no identifier spells print as names the language reads; metadata items without a key as values alone.
TEST(As3Names, NamesAndMetadataTheLanguageReads) {
  const std::pair<const char*, const char*> kNames[] = {
      {"Main", "Main"}, {"", ""}, {"logo_png$c69e-1382", "logo_png$c69e_1382"}, {"3gp", "_3gp"}, {"a b", "a_b"}};
  for (const auto& [name, printed] : kNames) EXPECT_EQ(SourceName(name), printed) << name;
  EXPECT_EQ(PackageLineName("a.b.c"), "a.b.c");
  EXPECT_EQ(PackageLineName(""), "");
  EXPECT_EQ(PackageLineName("<#internal a.as>"), "// named \"<#internal a.as>\" in the movie");
  EXPECT_EQ(PackageLineName("a..b"), "// named \"a..b\" in the movie");
  AbcMetadata entry;
  entry.m_strName = "Bindable";
  entry.m_vecItems = {{"", "change"}, {"event", "x"}};
  EXPECT_EQ(FormatMetadata(entry), "[Bindable(\"change\",event=\"x\")]");
}

TEST(Avm2Decode, OperandsAndBounds) {
  // debugfile 300 (two-byte u30), lookupswitch with two cases, then a cut pushstring.
  const Bytes code = {0xF1, 0xAC, 0x02, 0x1B, 0x05, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x2C, 0x80};
  const CAvm2Code ins(code.data(), code.size());
  ASSERT_EQ(ins.size(), 3u);
  EXPECT_EQ(ins[0].m_nOperand[0], 300u);
  EXPECT_EQ(ins[1].m_nOffset, 3u);
  ASSERT_EQ(ins[1].m_vecCaseTargets.size(), 3u);
  EXPECT_EQ(ins[1].m_vecCaseTargets[0], 8);  // from the opcode itself
  EXPECT_EQ(ins[1].m_vecCaseTargets[2], 5);
  EXPECT_TRUE(ins[2].m_bTruncated);
  EXPECT_EQ(ins[2].m_nEnd, code.size());
  // A lookupswitch that claims a billion cases keeps none and ends the code.
  const Bytes huge = {0x1B, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x03};
  const auto cut = DecodeAvm2Instruction(huge.data(), huge.size(), 0);
  EXPECT_TRUE(cut.m_bTruncated);
  EXPECT_LE(cut.m_vecCaseTargets.size(), 1u);
}

TEST(AbcModel, NamesImportsAndValues) {
  std::vector<std::string> list;
  CAbcModel::AddImport("mx", list);
  CAbcModel::AddImport("flash.events", list);
  CAbcModel::AddImport("flash.events", list);
  CAbcModel::AddImport(".hidden", list);
  EXPECT_EQ(list, (std::vector<std::string>{"mx.*", "flash.events.*", ".hidden.*"}));
  AbcNamespace p, q;
  p.Set(kNsPackage, "p");
  q.Set(kNsPackage, "q");
  AbcNsSet set;
  set.m_vecNamespaces = {&p, &q};
  set.m_nCount = 2;
  EXPECT_EQ(set.Text(), "[p,q]");
  AbcNamespace a, b;
  a.Set(kNsPrivate, "");
  b.Set(kNsPrivate, "");
  ASSERT_EQ(a.m_strDisplayName.substr(0, 2), "[]");
  EXPECT_EQ(std::stoul(b.m_strDisplayName.substr(2)), std::stoul(a.m_strDisplayName.substr(2)) + 1);
  EXPECT_EQ(FormatAs3Number(2.75), "2.75");
  EXPECT_EQ(FormatAs3Number(1e-7), "1e-7");
}

TEST(AbcModel, ClassTextWithVectorSlot) {
  AbcFixture f;
  f.package = "game";
  f.vectorSlot = true;
  f.methods.push_back({"update", {0xD0, 0x30, 0x47}, 2});
  const Decompiled d = Decompile(BuildAbc(f));
  ASSERT_TRUE(d.model->Complete()) << d.model->Error();
  EXPECT_EQ(d.model->m_vecScripts[0]->m_vecTraits[0]->FullName(), "game.Main");
  EXPECT_EQ(PlainName(d.model->m_vecScripts[0]->m_pName), "game.Main");
  EXPECT_EQ(Count(d.text, R"(^package game$)"), 1) << d.text;
  EXPECT_EQ(Count(d.text, R"(^\timport flash\.display\.\*;$)"), 1) << d.text;
  EXPECT_EQ(Count(d.text, R"(^\tpublic class Main extends Sprite$)"), 1) << d.text;
  EXPECT_EQ(Count(d.text, R"(^\t\tpublic var items:Vector\.<int>;$)"), 1) << d.text;
  EXPECT_EQ(Count(d.text, R"(^\t\tpublic function update\( param1:int, param2:int \)$)"), 1) << d.text;
  EXPECT_EQ(Count(d.text, R"(^\t\tpublic function Main\(  \)\n\t\t\{\n\t\t\}$)"), 1) << d.text;  // super() implied
  EXPECT_TRUE(BracesBalance(d.text)) << d.text;
}

TEST(AbcModel, DoAbcRegistersOneItemPerScriptTrait) {
  AbcFixture f;
  const Bytes payload = Payload(BuildAbc(f), "");
  CInputScript doc;
  doc.m_CurrentTag.m_nTagCode = 82;
  EXPECT_EQ(DecompileAbc(doc, payload.data(), payload.size()), 1u);
  ASSERT_EQ(doc.m_Items.m_vecScripts.size(), 1u);
  EXPECT_STREQ(doc.m_Items.m_vecScripts[0]->m_szName, "Main");
  EXPECT_EQ(doc.m_vecAbcModels.size(), 1u);
  // The older tag form carries the block without a name.
  const Bytes block = BuildAbc(f);
  doc.m_CurrentTag.m_nTagCode = 72;
  EXPECT_EQ(DecompileAbc(doc, block.data(), block.size()), 1u);
}

// One case per control-flow shape: the code of method "run" and the lines its text must hold.
struct FlowCase {
  FlowCase(const char* n, Bytes c, std::vector<std::pair<std::string, int>> p, std::vector<FixtureException> x = {})
      : name(n), code(std::move(c)), patterns(std::move(p)), exceptions(std::move(x)) {}
  const char* name;
  Bytes code;
  std::vector<std::pair<std::string, int>> patterns;  // regex, exact count
  std::vector<FixtureException> exceptions;           // of the method's body
};

// Strings of the flow cases: "a" "b" "c" from FirstExtraString.
std::vector<FlowCase> FlowCases() {
  AbcFixture probe = OneMethod({}, {"a", "b", "c"});
  const uint32_t a = FirstExtraString(probe), b = a + 1, c = a + 2;
  std::vector<FlowCase> cases;
  // if (param1) trace("a") else trace("b"); trace("c")
  {
    Bytes then = Trace(a), other = Trace(b);
    Bytes code = {0xD1, 0x12};
    S24(code, static_cast<int32_t>(then.size() + 4));
    code = Cat({code, then, {0x10}});
    S24(code, static_cast<int32_t>(other.size()));
    code = Cat({code, other, Trace(c), {0x47}});
    cases.push_back({"if_else", code,
                     {{R"(^\t\t\tif\( param1 \)$)", 1}, {R"(^\t\t\telse$)", 1}, {R"(^\t\t\t\ttrace\("a"\);$)", 1},
                      {R"(^\t\t\t\ttrace\("b"\);$)", 1}, {R"(^\t\t\ttrace\("c"\);$)", 1}}});
  }
  // while (param1 < 10) { trace("a"); } in the jump-to-condition shape
  {
    Bytes body = Cat({{0x09}, Trace(a)});
    Bytes cond = {0xD1, 0x24, 10, 0x15};
    Bytes code = {0x10};
    S24(code, static_cast<int32_t>(body.size()));
    code = Cat({code, body, cond});
    S24(code, -static_cast<int32_t>(body.size() + cond.size() + 3));
    code = Cat({code, {0x47}});
    cases.push_back({"while", code, {{R"(^\t\t\twhile\( param1<10 \)$)", 1}, {R"(^\t\t\t\ttrace\("a"\);$)", 1}}});
  }
  // do { trace("a"); } while (param1)
  {
    Bytes body = Cat({{0x09}, Trace(a), {0xD1, 0x11}});
    Bytes code = body;
    S24(code, -static_cast<int32_t>(body.size() + 3));
    code = Cat({code, {0x47}});
    cases.push_back({"do_while", code, {{R"(^\t\t\tdo$)", 1}, {R"(^\t\t\t\}while\( param1 \);$)", 1},
                                        {R"(^\t\t\t\ttrace\("a"\);$)", 1}}});
  }
  // return param1 ? "a" : "b";
  {
    Bytes code = {0xD1, 0x12, 0x06, 0x00, 0x00, 0x2C};
    U30(code, a);
    code.push_back(0x10);
    S24(code, 2);
    code.push_back(0x2C);
    U30(code, b);
    code.push_back(0x48);
    cases.push_back({"ternary", code, {{R"(^\t\t\treturn param1 \? "a" : "b";$)", 1}}});
  }
  // A branch outside the code, and an endless self jump: comments, each once.
  {
    Bytes code = {0xD1, 0x11, 0x00, 0x10, 0x00, 0x10, 0xFC, 0xFF, 0xFF};
    code = Cat({code, Trace(a), {0x47}});
    cases.push_back({"bad_targets", code, {{R"(goto L)", 1}, {R"(while\( true \))", 1}, {R"(trace\("a"\);)", 1}}});
  }
  // new Main(), a call result dropped by pop, throw
  {
    Bytes code = {0x5D, 0x01, 0x4A, 0x01, 0x00, 0x29, 0x5D, 0x01, 0x4A, 0x01, 0x00, 0x03};
    cases.push_back({"new_pop_throw", code, {{R"(^\t\t\tnew Main\(\);$)", 1}, {R"(^\t\t\tthrow new Main\(\);$)", 1}}});
  }
  // switch (param1) { case 1: trace("a"); break; case 2: trace("b"); break; } as a chain of strict tests
  {
    Bytes code = {0xD1, 0xD6, 0x10, 0, 0, 0};  // getlocal1 setlocal2 jump table
    const size_t body0 = code.size();
    code = Cat({code, {0x09}, Trace(a), {0x10, 0, 0, 0}});
    const size_t jump0 = code.size() - 4;
    const size_t body1 = code.size();
    code = Cat({code, {0x09}, Trace(b), {0x10, 0, 0, 0}});
    const size_t jump1 = code.size() - 4;
    const size_t table = code.size();
    auto test = [&](uint8_t value, size_t target) {
      code = Cat({code, {0x24, value, 0xD2, 0x19}});
      S24(code, static_cast<int32_t>(target) - static_cast<int32_t>(code.size() + 3));
    };
    test(1, body0);
    test(2, body1);
    code = Cat({code, {0x10, 0, 0, 0}});
    const size_t end = code.size();
    code.push_back(0x47);
    auto patch = [&](size_t at, size_t target) {
      const int32_t delta = static_cast<int32_t>(target) - static_cast<int32_t>(at + 4);
      code[at + 1] = static_cast<uint8_t>(delta);
      code[at + 2] = static_cast<uint8_t>(delta >> 8);
      code[at + 3] = static_cast<uint8_t>(delta >> 16);
    };
    patch(2, table);
    patch(jump0, end);
    patch(jump1, end);
    cases.push_back({"strict_switch", code,
                     {{R"(^\t\t\tswitch\( _local_2 \)$)", 1}, {R"(^\t\t\t\tcase 1:$)", 1}, {R"(^\t\t\t\tcase 2:$)", 1},
                      {R"(^\t\t\t\t\tbreak;$)", 2}, {R"(trace\("a"\);)", 1}, {R"(goto)", 0}}});
  }
  // for (; _local_2 < 10; _local_2++) { if (param1) { trace("b"); continue; } trace("a"); }
  {
    Bytes thenArm = Cat({Trace(b), {0x10, 0, 0, 0}});
    Bytes body = Cat({{0x09, 0xD1, 0x12}, {0, 0, 0}, thenArm, Trace(a)});
    const int32_t skip = static_cast<int32_t>(thenArm.size());
    body[3] = static_cast<uint8_t>(skip);
    const int32_t toUpdate = static_cast<int32_t>(Trace(a).size());
    body[body.size() - Trace(a).size() - 3] = static_cast<uint8_t>(toUpdate);
    Bytes update = {0xC2, 0x02};
    Bytes cond = {0xD2, 0x24, 10, 0x15};
    Bytes code = {0x10};
    S24(code, static_cast<int32_t>(body.size() + update.size()));
    code = Cat({code, body, update, cond});
    S24(code, -static_cast<int32_t>(body.size() + update.size() + cond.size() + 3));
    code.push_back(0x47);
    cases.push_back({"for_update", code,
                     {{R"(^\t\t\tfor\( ; _local_2<10; _local_2\+\+ \)$)", 1}, {R"(trace\("a"\);)", 1},
                      {R"(trace\("b"\);)", 1}, {R"(_local_2\+\+;)", 0}, {R"(goto)", 0}}});
  }
  // switch (param1) { case 0: trace("a"); break; case 1: trace("b"); } as one lookupswitch on the number
  {
    Bytes code = {0xD1, 0x1B};
    S24(code, 29);
    code.push_back(1);
    S24(code, 11);
    S24(code, 22);
    code = Cat({code, Trace(a), {0x10}});
    S24(code, 7);
    code = Cat({code, Trace(b), {0x47}});
    cases.push_back({"number_switch", code,
                     {{R"(^\t\t\tswitch\( param1 \)$)", 1}, {R"(^\t\t\t\tcase 0:$)", 1}, {R"(^\t\t\t\tcase 1:$)", 1},
                      {R"(^\t\t\t\t\tbreak;$)", 1}, {R"(default:)", 0}, {R"(goto)", 0}}});
  }
  // switch (param1) { case 1: trace("a"); case 2: trace("b"); break; default: trace("c"); } as the compiler lays
  // it out: a jump to a table that tests each case value and gives its number to a lookupswitch.
  {
    Asm m;
    m.Branch(0x10, "table");
    m.Place("case1").Op({0x09}).Op(Trace(a));  // falls through
    m.Place("case2").Op({0x09}).Op(Trace(b)).Branch(0x10, "end");
    m.Place("default").Op({0x09}).Op(Trace(c)).Branch(0x10, "end");
    m.Place("table").Op({0xD1, 0xD6, 0x24, 1, 0xD2}).Branch(0x1A, "next1").Op({0x24, 0}).Branch(0x10, "pick");
    m.Place("next1").Op({0x24, 2, 0xD2}).Branch(0x1A, "next2").Op({0x24, 1}).Branch(0x10, "pick");
    m.Place("next2").Op({0x24, 2});
    m.Place("pick").Op({0x08, 2}).Switch("default", {"case1", "case2", "default"});
    m.Place("end").Op({0x47});
    cases.push_back({"table_switch_fall_through", m.Done(),
                     {{R"(^\t\t\tswitch\( param1 \)$)", 1}, {R"(^\t\t\t\tcase 1:$)", 1}, {R"(^\t\t\t\tcase 2:$)", 1},
                      {R"(^\t\t\t\tdefault:$)", 1}, {R"(^\t\t\t\t\tbreak;$)", 2},
                      {R"(^\t\t\t\t\ttrace\("a"\);\n\t\t\t\tcase 2:$)", 1}, {R"(trace\("c"\);)", 1}, {R"(goto|case 0)", 0}}});
  }
  // try { trace("a"); } catch (e) { trace("b"); } finally { trace("c"); }: the finally code runs from one place,
  // then a lookupswitch on the number pushed before the jump there goes on past the statement or rethrows.
  {
    const uint32_t e = FirstExtraMultiname(probe) + 3;
    Asm m;
    m.Place("from").Op(Trace(a)).Place("to").Branch(0x10, "exit");
    m.Place("catch").Op({0xD0, 0x30, 0x5A, 0, 0x2A, 0xD6, 0x2A, 0x30, 0x2B, 0x6D, 1}).Op(Trace(b)).Op({0x1D, 0x08, 2});
    m.Place("exit").Op({0x24, 0xFF}).Place("toAll").Branch(0x10, "finally");
    m.Place("all").Op({0xD0, 0x30, 0x5A, 1, 0x2A, 0xD6, 0x30, 0x1D, 0x08, 2, 0x82, 0xD7, 0x24, 0}).Branch(0x10, "finally");
    m.Place("rethrow").Op({0x09, 0xD3, 0x08, 3, 0x03});
    m.Place("finally").Op(Trace(c)).Switch("after", {"rethrow"});
    m.Place("after").Op({0x47});
    Bytes code = m.Done();
    cases.push_back({"try_catch_finally", code,
                     {{R"(^\t\t\ttry$)", 1}, {R"(^\t\t\tcatch\( e \)$)", 1}, {R"(^\t\t\tfinally$)", 1},
                      {R"(^\t\t\t\ttrace\("a"\);$)", 1}, {R"(^\t\t\t\ttrace\("b"\);$)", 1},
                      {R"(^\t\t\t\ttrace\("c"\);$)", 1}, {R"(goto|throw|switch)", 0}},
                     {{m.At("from"), m.At("to"), m.At("catch"), 0, e}, {m.At("from"), m.At("toAll"), m.At("all"), 0, 0}}});
  }
  // with (param1) { trace("a"); } trace("b");
  {
    Bytes code = Cat({{0xD1, 0x2A, 0xD6, 0x1C}, Trace(a), {0x1D, 0x08, 2}, Trace(b), {0x47}});
    cases.push_back({"with", code,
                     {{R"(^\t\t\twith\( param1 \)$)", 1}, {R"(^\t\t\t\ttrace\("a"\);$)", 1},
                      {R"(^\t\t\ttrace\("b"\);$)", 1}}});
  }
  // while (_local_2 < 10) { for each (var _local_5 in param1) { if (param1) break; trace("a"); } _local_2++; }
  {
    Asm m;
    m.Branch(0x10, "test1");
    m.Place("body1").Op({0x09, 0x24, 0, 0xD7, 0xD1, 0x63, 4}).Branch(0x10, "test2");
    m.Place("body2").Op({0x09, 0x62, 4, 0xD3, 0x23, 0x63, 5, 0xD1}).Branch(0x12, "go").Branch(0x10, "exit2");
    m.Place("go").Op(Trace(a));
    m.Place("test2").Op({0x32, 4, 3}).Branch(0x11, "body2");
    m.Place("exit2").Op({0x08, 4, 0x08, 3, 0xC2, 2});
    m.Place("test1").Op({0xD2, 0x24, 10}).Branch(0x15, "body1");
    m.Op({0x47});
    cases.push_back({"nested_loops", m.Done(),
                     {{R"(^\t\t\twhile\( _local_2<10 \)$)", 1}, {R"(^\t\t\t\tfor each\( var _local_5 in param1 \)$)", 1},
                      {R"(^\t\t\t\t\tif\( param1 \) break;$)", 1}, {R"(^\t\t\t\t\ttrace\("a"\);$)", 1},
                      {R"(^\t\t\t\t_local_2\+\+;$)", 1}, {R"(goto)", 0}}});
  }
  // return param1 || _local_2 && _local_3; both spans end at one place
  {
    Asm m;
    m.Op({0xD1, 0x2A}).Branch(0x11, "join").Op({0x29, 0xD2, 0x2A}).Branch(0x12, "join").Op({0x29, 0xD3});
    m.Place("join").Op({0x48});
    cases.push_back({"shared_join", m.Done(), {{R"(^\t\t\treturn param1\|\|_local_2&&_local_3;$)", 1}, {R"(if)", 0}}});
  }
  // while (true) { trace("a"); if (param1) break; } entered through a jump to its closing jump
  {
    Asm m;
    m.Branch(0x10, "latch");
    m.Place("body").Op({0x09}).Op(Trace(a)).Op({0xD1}).Branch(0x11, "exit");
    m.Place("latch").Branch(0x10, "body");
    m.Place("exit").Op({0x47});
    cases.push_back({"jump_to_latch", m.Done(),
                     {{R"(^\t\t\twhile\( true \)$)", 1}, {R"(^\t\t\t\tif\( param1 \) break;$)", 1},
                      {R"(trace\("a"\);)", 1}, {R"(goto)", 0}}});
  }
  // L0: while (param1) { while (true) { if (param1) break; trace("a"); if (_local_2) break L0; } }
  {
    Asm m;
    m.Branch(0x10, "test1");
    m.Place("body1").Op({0x09});
    m.Place("body2").Op({0x09, 0xD1}).Branch(0x12, "skip").Branch(0x10, "test1");
    m.Place("skip").Op(Trace(a)).Op({0xD2}).Branch(0x12, "skip2").Branch(0x10, "exit1");
    m.Place("skip2").Branch(0x10, "body2");
    m.Place("test1").Op({0xD1}).Branch(0x11, "body1");
    m.Place("exit1").Op({0x47});
    cases.push_back({"labeled_break", m.Done(),
                     {{R"(^\t\t\tL0:$)", 1}, {R"(^\t\t\twhile\( param1 \)$)", 1}, {R"(^\t+if\( _local_2 \) break L0;$)", 1},
                      {R"(^\t+if\( param1 \) break;$)", 1}, {R"(trace\("a"\);)", 1}, {R"(goto|// L)", 0}}});
  }
  // if (param1 == 0) trace("a"); else if (param1 == 1) trace("b"); else trace("c"); as the last statement of a
  // loop's body and on its own: every branch but the last jumps to the end.
  for (const bool inLoop : {false, true}) {
    Asm m;
    if (inLoop) m.Branch(0x10, "test").Place("body").Op({0x09});
    m.Op({0xD1, 0x24, 0}).Branch(0x14, "next1").Op(Trace(a)).Branch(0x10, "end");
    m.Place("next1").Op({0xD1, 0x24, 1}).Branch(0x14, "next2").Op(Trace(b)).Branch(0x10, "end");
    m.Place("next2").Op(Trace(c));
    m.Place("end");
    if (inLoop) m.Place("test").Op({0xD2}).Branch(0x11, "body");
    m.Op({0x47});
    cases.push_back({inLoop ? "else_if_chain_in_loop" : "else_if_chain", m.Done(),
                     {{R"(^\t+if\( param1==0 \)$)", 1}, {R"(^\t+else if\( param1==1 \)$)", 1}, {R"(^\t+else$)", 1},
                      {R"(trace\("a"\);)", 1}, {R"(trace\("b"\);)", 1}, {R"(trace\("c"\);)", 1},
                      {R"(goto|// L|continue)", 0}}});
  }
  // if (param1 == 0) { } else if (param1 == 1) trace("a"); else trace("b"); the empty block jumps to the end
  {
    Asm m;
    m.Op({0xD1, 0x24, 0}).Branch(0x14, "next1").Branch(0x10, "end");
    m.Place("next1").Op({0xD1, 0x24, 1}).Branch(0x14, "next2").Op(Trace(a)).Branch(0x10, "end");
    m.Place("next2").Op(Trace(b));
    m.Place("end").Op({0x47});
    cases.push_back({"empty_then_else_if", m.Done(),
                     {{R"(^\t\t\tif\( param1==0 \)\n\t\t\t\{\n\t\t\t\}\n\t\t\telse if\( param1==1 \)$)", 1},
                      {R"(^\t\t\telse$)", 1}, {R"(^\t\t\t\ttrace\("a"\);$)", 1}, {R"(^\t\t\t\ttrace\("b"\);$)", 1},
                      {R"(goto|// L)", 0}}});
  }
  // if (!true) trace("a"); trace("b"); the compiler works the test out and jumps over the block
  {
    Asm m;
    m.Branch(0x10, "skip").Op(Trace(a));
    m.Place("skip").Op(Trace(b)).Op({0x47});
    cases.push_back({"constant_false_test", m.Done(),
                     {{R"(^\t\t\tif\( !true \)$)", 1}, {R"(^\t\t\t\ttrace\("a"\);$)", 1}, {R"(^\t\t\ttrace\("b"\);$)", 1},
                      {R"(goto|// L)", 0}}});
  }
  // woohoo: { while (true) { break woohoo; } trace("a"); } trace("b");
  {
    Asm m;
    m.Branch(0x10, "test");
    m.Place("body").Op({0x09}).Branch(0x10, "end");
    m.Place("test").Op({0x26}).Branch(0x11, "body").Op(Trace(a));
    m.Place("end").Op(Trace(b)).Op({0x47});
    cases.push_back({"break_labelled_block", m.Done(),
                     {{R"(^\t\t\tL0:$)", 1}, {R"(^\t\t\t\{$)", 1}, {R"(^\t\t\t\twhile\( true \)$)", 1},
                      {R"(^\t\t\t\t\tbreak L0;$)", 1}, {R"(^\t\t\t\ttrace\("a"\);$)", 1}, {R"(^\t\t\ttrace\("b"\);$)", 1},
                      {R"(goto|// L)", 0}}});
  }
  // L: for (_local_2 = 0; _local_2 < 10; _local_2++) { while (param1) { if (_local_3) continue L; trace("a"); }
  // trace("b"); }
  {
    Asm m;
    m.Op({0x24, 0, 0xD6}).Branch(0x10, "test1");
    m.Place("body1").Op({0x09}).Branch(0x10, "test2");
    m.Place("body2").Op({0x09, 0xD3}).Branch(0x12, "skip").Branch(0x10, "update");
    m.Place("skip").Op(Trace(a));
    m.Place("test2").Op({0xD1}).Branch(0x11, "body2");
    m.Op(Trace(b));
    m.Place("update").Op({0xC2, 2});
    m.Place("test1").Op({0xD2, 0x24, 10}).Branch(0x15, "body1").Op({0x47});
    cases.push_back({"continue_outer_loop", m.Done(),
                     {{R"(^\t\t\tL[0-9]+:$)", 1}, {R"(^\t\t\tfor\( var _local_2:int = 0; _local_2<10; _local_2\+\+ \)$)", 1},
                      {R"(^\t\t\t\twhile\( param1 \)$)", 1}, {R"(^\t\t\t\t\tif\( _local_3 \) continue L[0-9]+;$)", 1},
                      {R"(^\t\t\t\ttrace\("b"\);$)", 1}, {R"(goto|// L)", 0}}});
  }
  // while (param1 < 10) { continue; trace("a"); } trace("b"): nothing reaches the trace after the continue
  {
    Asm m;
    m.Branch(0x10, "test");
    m.Place("body").Op({0x09}).Branch(0x10, "test").Op(Trace(a));
    m.Place("test").Op({0xD1, 0x24, 10}).Branch(0x15, "body").Op(Trace(b)).Op({0x47});
    cases.push_back({"dead_code_after_continue", m.Done(),
                     {{R"(^\t\t\twhile\( param1<10 \)$)", 1}, {R"(^\t\t\t\tcontinue;\n\t\t\t\ttrace\("a"\);$)", 1},
                      {R"(^\t\t\ttrace\("b"\);$)", 1}, {R"(goto|// L)", 0}}});
  }
  // for (_local_3 in param1.a) trace(_local_3); as the later compiler writes it: the object's register set before
  // the index's, neither a variable of the source
  {
    const uint8_t mnA = static_cast<uint8_t>(FirstExtraMultiname(probe));
    Asm m;
    m.Op({0xD1, 0x66, mnA, 0x82, 0x63, 5, 0x24, 0, 0x63, 4}).Branch(0x10, "test");
    m.Place("body").Op({0x09, 0x62, 5, 0x62, 4, 0x1E, 0x82, 0xD7, 0x5D, kMnTrace, 0xD3, 0x4F, kMnTrace, 1});
    m.Place("test").Op({0x32, 5, 4}).Branch(0x11, "body").Op({0x08, 5, 0x08, 4, 0x47});
    cases.push_back({"for_in_registers_object_first", m.Done(),
                     {{R"(^\t\t\tfor\( var _local_3:\* in param1\.a \)$)", 1}, {R"(^\t\t\t\ttrace\(_local_3\);$)", 1},
                      {R"(_local_[45])", 0}}});
  }
  // for (param1[_local_2++] in param1) trace("a"): the target's index is worked out at each step, before the
  // store; the older compiler keeps it in a register, the newer one leaves it on the stack
  for (const bool inRegister : {true, false}) {
    const uint8_t mnRuntime = static_cast<uint8_t>(FirstExtraMultiname(probe) + 4);  // past "a" "b" "c" "e"
    Asm m;
    m.Op({0xD1, 0x82, 0x63, 4, 0x24, 0, 0x63, 5}).Branch(0x10, "test");
    m.Place("body").Op({0x09, 0xD1, 0xD2, 0x75, 0x2A, 0x91, 0x82, 0xD6});
    if (inRegister) m.Op({0x63, 6, 0x62, 6});
    m.Op({0x62, 4, 0x62, 5, 0x1E, 0x61, mnRuntime}).Op(Trace(a));
    m.Place("test").Op({0x32, 4, 5}).Branch(0x11, "body").Op({0x08, 5, 0x08, 4, 0x47});
    cases.push_back({inRegister ? "for_in_target_steps_in_register" : "for_in_target_steps", m.Done(),
                     {{R"(^\t\t\tfor\( param1\[_local_2\+\+\] in param1 \)$)", 1}, {R"(^\t\t\t\ttrace\("a"\);$)", 1},
                      {R"(_local_[456])", 0}}});
  }
  // A nested function that creates itself, and an unknown opcode.
  {
    Bytes code = {0x40, 0x01, 0x48, 0xE0, 0x47};
    cases.push_back({"self_nesting", code, {{R"(it contains itself)", 1}, {R"(unknown opcode)", 1}}});
  }
  // var v = trace(); v.trace = 1 in the compiler's dup shape: the call is made once
  {
    Bytes code = {0x5D, kMnTrace, 0x46, kMnTrace, 0, 0x2A, 0x24, 1, 0x61, kMnTrace, 0xD5, 0x47};
    cases.push_back({"object_used_again_is_named", code,
                     {{R"(^\t\t\tvar _temp_1 = trace\(\);$)", 1}, {R"(^\t\t\t_temp_1\.trace = 1;$)", 1},
                      {R"(= _temp_1;$)", 1}, {R"(trace\(\))", 1}}});
  }
  return cases;
}

class As3Flow : public ::testing::TestWithParam<FlowCase> {};

TEST_P(As3Flow, PrintsEachStatementOnce) {
  const FlowCase& c = GetParam();
  AbcFixture f = OneMethod(c.code, {"a", "b", "c", "e"}, 1);
  f.methods[0].exceptions = c.exceptions;
  const Decompiled d = Decompile(BuildAbc(f));
  ASSERT_TRUE(d.model->Complete()) << d.model->Error();
  for (const auto& [pattern, count] : c.patterns) EXPECT_EQ(Count(d.text, pattern), count) << pattern << "\n" << d.text;
  EXPECT_TRUE(BracesBalance(d.text)) << d.text;
}

INSTANTIATE_TEST_SUITE_P(All, As3Flow, ::testing::ValuesIn(FlowCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Names of other packages read by a method of the class and by a function of the script's own: each prints as
// the source wrote it, with the import that finds it in the package block or before the file's own part.
TEST(AbcModel, PackageNamesPrintWithTheirImports) {
  AbcFixture f = OneMethod({}, {"a", "expectEq"}, 1);
  f.packageNames = {{"avmplus", "describeType"}, {"avmplus", "INCLUDE_TRAITS"}, {"com.adobe.test", "Assert", true}};
  const uint8_t a = static_cast<uint8_t>(FirstExtraString(f)), expectEq = static_cast<uint8_t>(FirstExtraMultiname(f) + 1);
  const uint8_t describe = static_cast<uint8_t>(PackageNameMultiname(f, 0)), traits = describe + 1, assert = describe + 2;
  // describeType(param1,INCLUDE_TRAITS); Assert.expectEq("a"); new Assert(); trace(INCLUDE_TRAITS);
  const Bytes code = {0x5D, describe, 0xD1, 0x60, traits, 0x4F, describe, 2, 0x60, assert, 0x2C, a, 0x4F, expectEq, 1,
                      0x5D, assert, 0x4A, assert, 0, 0x29, 0x5D, kMnTrace, 0x64, 0x66, traits, 0x4F, kMnTrace, 1, 0x47};
  f.methods[0].code = code;
  f.scriptFunctions.push_back({"check", code, 1});
  const Decompiled d = Decompile(BuildAbc(f));
  ASSERT_TRUE(d.model->Complete()) << d.model->Error();
  const std::string body = "describeType(param1,INCLUDE_TRAITS);\n{0}Assert.expectEq(\"a\");\n{0}new Assert();\n"
                           "{0}trace(INCLUDE_TRAITS);\n";
  auto lines = [&](const std::string& indent) {
    std::string text = indent + body;
    for (size_t at; (at = text.find("{0}")) != std::string::npos;) text.replace(at, 3, indent);
    return text;
  };
  const std::string main = "package game\n{\n\timport flash.display.*;\n\timport avmplus.*;\n"
                           "\timport com.adobe.test.*;\n\n\tpublic class Main extends Sprite\n";
  EXPECT_EQ(d.text.compare(0, main.size(), main), 0) << d.text;
  EXPECT_NE(d.text.find("\t\tpublic function run( param1:int )\n\t\t{\n" + lines("\t\t\t") + "\t\t}\n"),
            std::string::npos) << d.text;
  const std::string file = "}\n\nimport avmplus.*;\nimport com.adobe.test.*;\n\nfunction check( param1:int )\n{\n" +
                           lines("\t") + "}\n";
  EXPECT_NE(d.text.find(file), std::string::npos) << d.text;
}

TEST(AbcModel, TruncatedAtEveryByteStillDecompiles) {
  AbcFixture f = OneMethod(Cat({Trace(10), {0x47}}), {"a"});
  f.vectorSlot = true;
  const Bytes abc = BuildAbc(f);
  for (size_t cut = 0; cut < abc.size(); ++cut) {
    const Bytes part(abc.begin(), abc.begin() + static_cast<long>(cut));
    const Decompiled d = Decompile(part);
    EXPECT_FALSE(d.model->Complete()) << cut;
    EXPECT_TRUE(BracesBalance(d.text)) << cut << "\n" << d.text;
  }
  EXPECT_TRUE(Decompile(abc).model->Complete());
}

TEST(AbcModel, HugeCountsAndBadIndexes) {
  // A string pool that claims 2^28 entries ends the parse at once.
  const Bytes huge = {0x10, 0x00, 0x2E, 0x00, 0x00, 0x00, 0x00, 0x80, 0x80, 0x80, 0x80, 0x01};
  const Decompiled d = Decompile(huge);
  EXPECT_FALSE(d.model->Complete());
  EXPECT_NE(d.model->Error().find("string pool"), std::string::npos);
  EXPECT_EQ(d.model->GetString(5), "");
  EXPECT_EQ(d.model->GetMultiname(0xFFFFFFFFu), nullptr);
  EXPECT_EQ(d.model->GetMethod(7), nullptr);
  ASSERT_NE(d.model->GetMultiname(0), nullptr);
  EXPECT_EQ(d.model->GetMultiname(0)->m_nKind, kMnQName);
  // Code naming pool entries that do not exist prints placeholders.
  Bytes code = {0x5D, 0x7F, 0x2C, 0x7F, 0x4F, 0x7F, 0x01, 0x40, 0x7F, 0x29, 0x47};
  const Decompiled bad = Decompile(BuildAbc(OneMethod(code, {})));
  EXPECT_EQ(Count(bad.text, R"(__multiname_127__)"), 1) << bad.text;
  EXPECT_EQ(Count(bad.text, R"(__constant_pool_missing_127__)"), 1) << bad.text;
  EXPECT_TRUE(BracesBalance(bad.text));
}

TEST(AbcModel, TypeNamesOfTypeNamesStayBounded) {
  // Vector.<T2,T2,T2>, T2 = Vector.<T3,T3,T3>, ... seventeen deep: the names spelt out in full would be 3^16
  // names long. A name of a length no source writes ends in *; a real one reads whole.
  constexpr uint32_t kLevels = 17, kFan = 3;
  Bytes abc = {0x10, 0, 0x2E, 0, 0, 0, 0};                         // version, empty int, uint and double pools
  abc.insert(abc.end(), {3, 6, 'V', 'e', 'c', 't', 'o', 'r', 0});  // strings: "Vector", ""
  abc.insert(abc.end(), {2, 0x16, 2, 0});                          // namespace 1: package ""; no ns sets
  U30(abc, 3 + kLevels);
  abc.insert(abc.end(), {0x07, 1, 1});                             // multiname 1: Vector
  abc.insert(abc.end(), {0x1D, 1, 1, 1});                          // 2: Vector.<Vector>
  for (uint32_t k = 0; k < kLevels; ++k) {                          // 3 + k: Vector.<4 + k, ...>, the last of Vector
    abc.insert(abc.end(), {0x1D, 1, static_cast<uint8_t>(kFan)});
    for (uint32_t p = 0; p < kFan; ++p) U30(abc, k + 1 < kLevels ? 4 + k : 1);
  }
  abc.insert(abc.end(), {0, 0, 0, 0, 0});                          // methods, metadata, classes, scripts, bodies
  const Decompiled d = Decompile(abc);
  ASSERT_TRUE(d.model->Complete()) << d.model->Error();
  ASSERT_NE(d.model->GetMultiname(2), nullptr);
  EXPECT_EQ(d.model->GetMultiname(2)->m_strName, "Vector.<Vector>");
  ASSERT_NE(d.model->GetMultiname(3), nullptr);
  const std::string& tower = d.model->GetMultiname(3)->m_strName;
  EXPECT_LT(tower.size(), 2000u);
  EXPECT_EQ(tower.compare(0, 16, "Vector.<Vector.<"), 0) << tower;
  EXPECT_NE(tower.find("*"), std::string::npos) << tower;
}

TEST(AbcModel, NamesOfOneNamespaceSetShareIt) {
  // A set of two thousand namespaces and two thousand names of it: one set, not one copy per name (a block of a
  // few megabytes made their product, terabytes).
  constexpr uint32_t kCount = 2000;
  Bytes abc = {0x10, 0, 0x2E, 0, 0, 0, 0};  // version, empty int, uint and double pools
  abc.insert(abc.end(), {2, 1, 'x'});       // strings: "x"
  abc.insert(abc.end(), {2, 0x16, 1});      // namespace 1: package "x"
  abc.push_back(2);                         // ns set 1: namespace 1, kCount times
  U30(abc, kCount);
  abc.insert(abc.end(), kCount, 1);
  U30(abc, kCount + 1);  // multinames 1..kCount: x in set 1
  for (uint32_t k = 0; k < kCount; ++k) abc.insert(abc.end(), {0x09, 1, 1});
  abc.insert(abc.end(), {0, 0, 0, 0, 0});  // methods, metadata, classes, scripts, bodies
  const Decompiled d = Decompile(abc);
  ASSERT_TRUE(d.model->Complete()) << d.model->Error();
  const AbcMultiname* first = d.model->GetMultiname(1);
  const AbcMultiname* last = d.model->GetMultiname(kCount);
  ASSERT_TRUE(first && last && first->m_pNsList && last->m_pNsList);
  EXPECT_EQ(first->m_pNsList->m_vecNamespaces.size(), kCount);
  EXPECT_EQ(first->m_pNsList.get(), last->m_pNsList.get());
  EXPECT_EQ(first->m_pNsList.get(), d.model->GetNsSet(1));
}

TEST(AbcModel, DeeplyNestedConditionsStayBounded) {
  // param1 || param1 || ... three thousand times, all jumping to one place, then a thousand nested ifs.
  constexpr int kChain = 3000, kIfs = 1000;
  Bytes code = {0xD1};
  const size_t chainEnd = 1 + static_cast<size_t>(kChain) * 7;
  for (int k = 0; k < kChain; ++k) {
    code = Cat({code, {0x2A, 0x11}});
    S24(code, static_cast<int32_t>(chainEnd) - static_cast<int32_t>(code.size() + 3));
    code = Cat({code, {0x29, 0xD1}});
  }
  code.push_back(0x29);
  const size_t ifsEnd = code.size() + static_cast<size_t>(kIfs) * 5;
  for (int k = 0; k < kIfs; ++k) {
    code = Cat({code, {0xD1, 0x12}});
    S24(code, static_cast<int32_t>(ifsEnd) - static_cast<int32_t>(code.size() + 3));
  }
  code = Cat({code, {0x24, 1, 0x48}});
  const Decompiled d = Decompile(BuildAbc(OneMethod(code, {}, 1)));
  ASSERT_TRUE(d.model->Complete()) << d.model->Error();
  EXPECT_TRUE(BracesBalance(d.text));
  EXPECT_EQ(Count(d.text, R"(return 1;)"), 1);  // printed to its end
}

TEST(AbcModel, DeeplyNestedShortCircuitsStayBounded) {
  // return param1 || (param1 && (param1 || (...) + 1) + 1) + 1 five thousand deep: each span ends at a place of
  // its own, so none is the next link of a chain, and they ran out of stack taken one inside the other.
  constexpr int kDepth = 5000;
  Asm m;
  m.Op({0xD1});
  for (int k = 0; k < kDepth; ++k) m.Op({0x2A}).Branch(k % 2 ? 0x12 : 0x11, "j" + std::to_string(k)).Op({0x29, 0xD1});
  for (int k = kDepth; k-- > 0;) m.Place("j" + std::to_string(k)).Op({0x24, 1, 0xA0});
  m.Op({0x48});
  const Decompiled d = Decompile(BuildAbc(OneMethod(m.Done(), {}, 1)));
  ASSERT_TRUE(d.model->Complete()) << d.model->Error();
  EXPECT_TRUE(BracesBalance(d.text));
  // one value, whose text passes what the body may print: the note of what was left out stands for it
  EXPECT_EQ(Count(d.text, R"(output truncated)"), 1) << d.text;
}

TEST(AbcModel, LongChainsOfOrTestsAreLookedThroughOnce) {
  // Fifty thousand tests each jumping to the end when it holds, as ESC writes a || b || ..., but without the
  // last test that would make them one condition: each test is looked at once, not again for every test
  // before it. The sanitizers' run, which looks for bad reads rather than time, takes a tenth as many.
#if defined(TARNWICK_SANITIZED)
  constexpr int kTests = 5000;
#else
  constexpr int kTests = 50000;
#endif
  Asm m;
  for (int k = 0; k < kTests; ++k)
    m.Op({0xD1, 0x24, 1, 0xAC}).Branch(0x12, "l" + std::to_string(k)).Branch(0x10, "end").Place("l" + std::to_string(k));
  m.Place("end").Op({0x47});
  const Decompiled d = Decompile(BuildAbc(OneMethod(m.Done(), {}, 1)));
  ASSERT_TRUE(d.model->Complete()) << d.model->Error();
  EXPECT_TRUE(BracesBalance(d.text));
  EXPECT_EQ(Count(d.text, R"(\|\|)"), 0);
}

TEST(AbcModel, DeeplyNestedFunctionsStayBounded) {
  // Forty functions, each creating the next inside three hundred nested ifs: the nesting of functions and of
  // blocks is bounded together, and the text still closes every brace it opens.
  constexpr int kFunctions = 40, kIfs = 300;
  AbcFixture f;
  for (int m = 0; m < kFunctions; ++m) {
    Bytes code;
    const size_t ifsEnd = static_cast<size_t>(kIfs) * 5 + (m + 1 < kFunctions ? 3 : 0);
    for (int k = 0; k < kIfs; ++k) {
      code = Cat({code, {0xD1, 0x12}});
      S24(code, static_cast<int32_t>(ifsEnd) - static_cast<int32_t>(code.size() + 3));
    }
    if (m + 1 < kFunctions) code = Cat({code, {0x40, static_cast<uint8_t>(m + 2), 0xD6}});  // _local_2 = function
    code.push_back(0x47);
    f.methods.push_back({"f" + std::to_string(m), code, 1});
  }
  const Decompiled d = Decompile(BuildAbc(f));
  ASSERT_TRUE(d.model->Complete()) << d.model->Error();
  EXPECT_TRUE(BracesBalance(d.text));
  EXPECT_GE(Count(d.text, R"(too deep)"), 1);
}

TEST(AbcModel, LongElementByElementLiteralPrintsAsOneLine) {
  // [1, 1, ...] a quarter of a million times as the compiler spells it: dup, index, value, setproperty each.
  constexpr uint32_t kElements = 250000;
  AbcFixture f;
  f.methods.push_back({"run", {}});
  const uint8_t runtime = static_cast<uint8_t>(RuntimeMultiname(f));
  Bytes code = {0x56, 0};
  code.reserve(kElements * 9 + 8);
  for (uint32_t k = 0; k < kElements; ++k) {
    code.insert(code.end(), {0x2A, 0x25});
    U30(code, k);
    code.insert(code.end(), {0x24, 1, 0x61, runtime});
  }
  code.push_back(0x48);
  f.methods[0].code = std::move(code);
  const Decompiled d = Decompile(BuildAbc(f));
  ASSERT_TRUE(d.model->Complete()) << d.model->Error();
  const size_t at = d.text.find("return [1,1,");
  ASSERT_NE(at, std::string::npos) << d.text.substr(0, 2000);
  EXPECT_EQ(d.text.find("\n", at), at + std::string("return [];").size() + 2 * kElements - 1);
  EXPECT_LT(d.text.size(), 2 * kElements + 2000);
}

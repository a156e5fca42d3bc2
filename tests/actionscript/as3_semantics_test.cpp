// AS3 code in the byte patterns the compilers write, and the exact line the decompiled text must hold: short
// circuits, values read before the statement that changes them, increments written back, assignments used as
// values.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/actionscript/as3_fixture.h"

using namespace as3_test;

namespace {

// The strings and names the cases use, after "a", "b" and "c".
const std::vector<std::string> kStrings = {"a",      "b",   "c", "counter", "create", "f", "x", "getter",
                                           "err",    "",    "Error", "e", "o", "g", "speed", "total",
                                           "this",   "param2", "1bad", "dup", "Object", "Array", "class",
                                           "XMLList", "toFixed", "Main"};

struct Names {
  AbcFixture probe;
  Names() {
    probe.extraStrings = kStrings;
    probe.methods.push_back({"run", {}, 2});
    probe.doubles = {-0.0};
  }
  uint32_t Index(const std::string& s) const {
    return static_cast<uint32_t>(std::find(kStrings.begin(), kStrings.end(), s) - kStrings.begin());
  }
  uint8_t Mn(const std::string& s) const { return static_cast<uint8_t>(FirstExtraMultiname(probe) + Index(s)); }
  uint8_t Str(const std::string& s) const { return static_cast<uint8_t>(FirstExtraString(probe) + Index(s)); }
  uint8_t Runtime() const { return static_cast<uint8_t>(RuntimeMultiname(probe)); }
  uint8_t RuntimeAttribute() const { return static_cast<uint8_t>(RuntimeAttributeMultiname(probe)); }
  Bytes Trace(const std::string& s) const { return {0x5D, kMnTrace, 0x2C, Str(s), 0x4F, kMnTrace, 1}; }
};

// The body of run(param1, param2): its code and exception table.
struct Body {
  Body(Bytes c) : code(std::move(c)) {}  // NOLINT: a body is mostly code alone
  Body(Bytes c, std::vector<FixtureException> x) : code(std::move(c)), exceptions(std::move(x)) {}
  Bytes code;
  std::vector<FixtureException> exceptions;
  std::vector<uint32_t> slots = {};  // the multinames of its activation's variables
};

struct SemanticsCase {
  const char* name;
  std::function<Body(const Names&)> code;
  std::vector<std::string> lines;           // lines the text holds, without their indentation unless given
  std::vector<std::string> absent = {};     // texts it must not hold
};

// The lines of text, without their leading tabs.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line.substr(std::min(line.find_first_not_of('\t'), line.size())));
  return out;
}

// An if with nothing inside its braces.
bool HasEmptyIf(const std::vector<std::string>& lines) {
  for (size_t i = 0; i + 2 < lines.size(); ++i) {
    if (lines[i].rfind("if( ", 0) == 0 && lines[i + 1] == "{" && lines[i + 2] == "}") return true;
  }
  return false;
}

// for (_local_3 = 0; _local_3 < 10; _local_3++) { body }: the body may jump to "update".
Bytes CountedLoop(const std::function<void(Asm&)>& body) {
  Asm m;
  m.Op({0x24, 0, 0xD7}).Branch(0x10, "test");
  m.Place("body").Op({0x09});
  body(m);
  m.Place("update").Op({0xC2, 3});
  m.Place("test").Op({0xD3, 0x24, 10}).Branch(0x15, "body").Op({0x47});
  return m.Done();
}

// try { trace("a"); if (param1) return 1; } finally { trace("c"); } as mxmlc writes it: each way into the finally
// code pushes the number its dispatch goes on by, which the code may keep in register 5 while it runs.
Body ReturnThroughFinally(const Names& n, bool keptInRegister) {
  Asm m;
  m.Place("from").Op(n.Trace("a")).Op({0xD1}).Branch(0x12, "exit");
  m.Op({0x24, 1, 0x63, 4, 0x24, 1}).Branch(0x10, "finally");
  m.Place("ret").Op({0x09, 0x62, 4, 0x48});
  m.Place("exit").Op({0x24, 0xFF}).Place("to").Branch(0x10, "finally");
  m.Place("all").Op({0xD0, 0x30, 0x5A, 0, 0x2A, 0xD6, 0x30, 0x1D, 0x08, 2, 0x82, 0xD7, 0x24, 0});
  m.Branch(0x10, "finally");
  m.Place("rethrow").Op({0x09, 0xD3, 0x08, 3, 0x03});
  m.Place("finally");
  if (keptInRegister) m.Op({0x82, 0x63, 5});
  m.Op(n.Trace("c"));
  if (keptInRegister) m.Op({0x62, 5});
  m.Switch("after", {"rethrow", "ret"});
  m.Place("after").Op({0x47});
  const Bytes code = m.Done();
  return Body(code, {{m.At("from"), m.At("to"), m.At("all"), 0, 0}});
}

// object.(cond) as the compilers write it, with the object's code, the condition's and the branch that skips the
// store of an item; its registers from `first` on: index, object, result, item (and the item's scope copy).
// mxmlc sets the index before the object and kills every register; the later compiler sets it after the
// object, fuses a comparison into the branch and kills none.
enum class FilterShape { kFlex, kAsc2 };
Bytes FilterLoop(const Names& n, FilterShape shape, uint8_t first, const Bytes& object, const Bytes& cond,
                 uint8_t skip = 0x12) {
  const uint8_t index = first, obj = first + 1, result = first + 2, item = first + 3;
  const bool flex = shape == FilterShape::kFlex;
  Asm m;
  if (flex) m.Op({0x24, 0, 0x63, index});
  m.Op(object).Op({0x78});
  if (flex) m.Op({0x82});
  m.Op({0x63, obj});
  if (!flex) m.Op({0x24, 0, 0x63, index});
  m.Op({0x60, n.Mn("XMLList"), 0x2C, n.Str(""), 0x42, 1, 0x63, result}).Branch(0x10, "test");
  m.Place("body").Op({0x09, 0x62, obj, 0x62, index, 0x23});
  if (flex) {
    m.Op({0x63, item, 0x62, item, 0x2A, 0x63, static_cast<uint8_t>(item + 1), 0x1C});
  } else {
    m.Op({0x2A, 0x63, item, 0x1C});
  }
  m.Op(cond).Branch(skip, "skip").Op({0x62, result, 0x62, index, 0x62, item, 0x61, n.Runtime()});
  m.Place("skip").Op({0x1D});
  if (flex) m.Op({0x08, static_cast<uint8_t>(item + 1), 0x08, item});
  m.Place("test").Op({0x32, obj, index}).Branch(0x11, "body");
  if (flex) m.Op({0x08, obj, 0x08, index});
  m.Op({0x62, result});
  if (flex) m.Op({0x08, result});
  return m.Done();
}

const SemanticsCase kCases[] = {
    // if ((param1 <= 4 || param2 <= 8) && _local_3 == 7) trace("a"); as mxmlc writes it
    {"and_of_or_in_if",
     [](const Names& n) {
       Asm m;
       m.Op({0xD1, 0x24, 4, 0xAE, 0x76, 0x2A, 0x76}).Branch(0x11, "or").Op({0x29, 0xD2, 0x24, 8, 0xAE, 0x76});
       m.Place("or").Op({0x76, 0x2A, 0x76}).Branch(0x12, "and").Op({0x29, 0xD3, 0x24, 7, 0xAB, 0x76});
       m.Place("and").Branch(0x12, "end").Op(n.Trace("a"));
       m.Place("end").Op({0x47});
       return m.Done();
     },
     {"if( (param1<=4||param2<=8)&&_local_3==7 )", "trace(\"a\");"}},
    // return param1 || param2 || ... || _local_6;
    {"six_way_or",
     [](const Names&) {
       Asm m;
       m.Op({0xD1});
       const uint8_t regs[] = {0xD2, 0xD3, 0x62, 4, 0x62, 5, 0x62, 6};
       for (int k = 0; k < 5; ++k) {
         const std::string join = "j" + std::to_string(k);
         m.Op({0x2A}).Branch(0x11, join).Op({0x29});
         if (k < 2) m.Op({regs[k]});
         else m.Op({regs[2 + 2 * (k - 2)], regs[3 + 2 * (k - 2)]});
         m.Place(join);
       }
       m.Op({0x48});
       return m.Done();
     },
     {"return param1||param2||_local_3||_local_4||_local_5||_local_6;"}},
    // for (var i:int = 0; i < param1 && param2 == ""; i++) trace("a"); tested at the bottom
    {"and_in_loop_test",
     [](const Names& n) {
       Asm m;
       m.Op({0x24, 0, 0xD7}).Branch(0x10, "test");
       m.Place("body").Op({0x09}).Op(n.Trace("a")).Op({0xD3, 0xC0, 0x73, 0xD7});
       m.Place("test").Op({0xD3, 0xD1, 0xAD, 0x76, 0x2A, 0x76}).Branch(0x12, "j");
       m.Op({0x29, 0xD2, 0x2C, n.Str(""), 0xAB, 0x76}).Place("j").Branch(0x11, "body");
       m.Op({0x47});
       return m.Done();
     },
     {"for( var _local_3:int = 0; _local_3<param1&&param2==\"\"; _local_3++ )"}},
    // do { trace("a"); } while (param1 || param2);
    {"or_in_do_while",
     [](const Names& n) {
       Asm m;
       m.Place("body").Op({0x09}).Op(n.Trace("a")).Op({0xD1, 0x2A}).Branch(0x11, "j").Op({0x29, 0xD2});
       m.Place("j").Branch(0x11, "body").Op({0x47});
       return m.Done();
     },
     {"}while( param1||param2 );"}},
    // var v = param1 && param2; the way the ES4 compiler writes it (coerce_a before the dup)
    {"and_as_value_coerced",
     [](const Names&) {
       Asm m;
       m.Op({0xD1, 0x82, 0x2A, 0x76}).Branch(0x12, "j").Op({0x29, 0xD2, 0x82}).Place("j").Op({0x82, 0xD7, 0x47});
       return m.Done();
     },
     {"var _local_3:* = param1&&param2;"}},
    // param1 && trace("a"); as a statement: the call is kept
    {"and_as_statement",
     [](const Names& n) {
       Asm m;
       m.Op({0xD1, 0x2A}).Branch(0x12, "j").Op({0x29, 0x5D, kMnTrace, 0x2C, n.Str("a"), 0x46, kMnTrace, 1});
       m.Place("j").Op({0x29, 0x47});
       return m.Done();
     },
     {"param1&&trace(\"a\");"}},
    // param1 ? f() : trace("a"); as a statement
    {"conditional_as_statement",
     [](const Names& n) {
       Asm m;
       m.Op({0xD1}).Branch(0x12, "else").Op({0x5D, n.Mn("f"), 0x46, n.Mn("f"), 0}).Branch(0x10, "end");
       m.Place("else").Op({0x5D, kMnTrace, 0x2C, n.Str("a"), 0x46, kMnTrace, 1});
       m.Place("end").Op({0x29, 0x47});
       return m.Done();
     },
     {"param1 ? f() : trace(\"a\");"}},
    // if (!param1) trace("a"); written as a then-part that only jumps over the else part
    {"empty_then_part",
     [](const Names& n) {
       Asm m;
       m.Op({0xD1}).Branch(0x12, "else").Branch(0x10, "end").Place("else").Op(n.Trace("a")).Place("end").Op({0x47});
       return m.Done();
     },
     {"if( !param1 )", "trace(\"a\");"},
     {"else"}},
    // trace(param1++): getlocal, convert_d, dup, increment, setlocal
    {"postfix_in_call",
     [](const Names&) {
       return Bytes{0x5D, kMnTrace, 0xD1, 0x75, 0x2A, 0x91, 0xD5, 0x4F, kMnTrace, 1, 0x47};
     },
     {"trace(param1++);"},
     {"param1 = "}},
    // var b = param1++;
    {"postfix_stored",
     [](const Names&) { return Bytes{0xD1, 0x2A, 0xC0, 0xD5, 0xD7, 0x47}; },
     {"var _local_3 = param1++;"}},
    // var c = --param1 + 5;
    {"prefix_in_sum",
     [](const Names&) { return Bytes{0xD1, 0xC1, 0x2A, 0xD5, 0x24, 5, 0xA0, 0xD7, 0x47}; },
     {"var _local_3 = --param1+5;"}},
    // if (param2 == param1++) trace("a");
    {"postfix_in_condition",
     [](const Names& n) {
       Asm m;
       m.Op({0xD2, 0xD1, 0x2A, 0x91, 0xD5}).Branch(0x14, "end").Op(n.Trace("a")).Place("end").Op({0x47});
       return m.Done();
     },
     {"if( param2==param1++ )", "trace(\"a\");"}},
    // var b = param1++; with the increment made in the register (inclocal) after the read
    {"inclocal_after_read",
     [](const Names&) { return Bytes{0xD1, 0x92, 1, 0xD7, 0x47}; },
     {"var _local_3 = param1++;"}},
    // var d = param1[f()]++; f is called once, through a temporary the statement reads
    {"indexed_postfix_calls_once",
     [](const Names& n) {
       const uint8_t rt = n.Runtime();
       return Bytes{0xD1, 0x2A, 0x63, 4, 0x5D, n.Mn("f"), 0x46, n.Mn("f"), 0, 0x2A, 0x63, 5, 0x66, rt, 0x75, 0x2A,
                    0x91, 0x63, 6, 0x62, 4, 0x62, 5, 0x62, 6, 0x61, rt, 0x08, 6, 0x08, 5, 0x08, 4, 0xD7, 0x47};
     },
     {"var _temp_1 = f();", "var _local_3:Number = param1[_temp_1]++;"}},
    // param1.x = (param1 = create()).x + 5; create is called once and the target is the old param1
    {"assignment_inside_target",
     [](const Names& n) {
       return Bytes{0xD1, 0x5D, n.Mn("create"), 0x46, n.Mn("create"), 0, 0x2A, 0xD5, 0x66, n.Mn("x"),
                    0x24, 5, 0xA0, 0x61, n.Mn("x"), 0x47};
     },
     {"param1.x = (param1 = create()).x+5;"}},
    // return param2 + counter++; counter a property of the scope, held in temporaries (mxmlc)
    {"scope_property_postfix",
     [](const Names& n) {
       const uint8_t c = n.Mn("counter");
       return Bytes{0xD2, 0x5D, c, 0x2A, 0x63, 5, 0x66, c, 0x2A, 0xC0, 0x63, 6, 0x62, 5, 0x62, 6, 0x61, c,
                    0x08, 6, 0x08, 5, 0xA0, 0x48};
     },
     {"return param2+counter++;"},
     {"var ", "counter = "}},
    // counter++; findpropstrict, dup, setlocal, getproperty, increment, then the store through the register
    {"scope_property_increment",
     [](const Names& n) {
       const uint8_t c = n.Mn("counter");
       return Bytes{0x5D, c, 0x2A, 0x63, 4, 0x66, c, 0x91, 0x62, 4, 0x2B, 0x61, c, 0x08, 4, 0x47};
     },
     {"counter++;"},
     {"var ", "counter = "}},
    // this.x++; as a statement on an object kept by dup
    {"property_increment",
     [](const Names& n) { return Bytes{0xD0, 0x2A, 0x66, n.Mn("x"), 0x91, 0x61, n.Mn("x"), 0x47}; },
     {"this.x++;"}},
    // s.x = s.x + "c" with the value kept in a temporary that the statement's value is read back from
    {"assignment_value_through_temporary",
     [](const Names& n) {
       const uint8_t x = n.Mn("x");
       return Bytes{0x5D, x, 0x2A, 0x66, x, 0x2C, n.Str("c"), 0xA0, 0x2A, 0x63, 4, 0x61, x, 0x62, 4, 0x08, 4,
                    0x29, 0x47};
     },
     {"x = x+\"c\";"},
     {"_local_4", "var "}},
    // var a = b = param1 * 2: an assignment used as a value
    {"chained_assignment",
     [](const Names&) { return Bytes{0xD1, 0x24, 2, 0xA2, 0x2A, 0x63, 4, 0xD7, 0x47}; },
     {"var _local_3 = _local_4 = param1*2;", "var _local_4;"}},
    // this.getter; a property read as a statement still runs the getter
    {"property_read_as_statement",
     [](const Names& n) { return Bytes{0xD0, 0x66, n.Mn("getter"), 0x29, 0x47}; },
     {"this.getter;"}},
    {"value_read_before_call_is_kept",
     [](const Names& n) {
       // _local_3 = param1.x + (f(), param1.x): the call runs between the two reads
       return Bytes{0xD1, 0x66, n.Mn("x"), 0x5D, n.Mn("f"), 0x4F, n.Mn("f"), 0, 0xD1, 0x66, n.Mn("x"), 0xA0, 0xD7,
                    0x47};
     },
     {"var _temp_1 = param1.x;", "f();", "var _local_3 = _temp_1+param1.x;"}},
    // if (param1) trace("a"); else if (param2) trace("b"); else for (var k in o) trace(k);
    {"else_if_then_for_in",
     [](const Names& n) {
       Asm m;
       m.Op({0xD1}).Branch(0x12, "l1").Op(n.Trace("a")).Branch(0x10, "end");
       m.Place("l1").Op({0xD2}).Branch(0x12, "l2").Op(n.Trace("b")).Branch(0x10, "end");
       m.Place("l2").Op({0x24, 0, 0x63, 4, 0x60, n.Mn("o"), 0x82, 0x63, 5}).Branch(0x10, "test");
       m.Place("body").Op({0x09, 0x62, 5, 0x62, 4, 0x1E, 0x70, 0x63, 6, 0x5D, kMnTrace, 0x62, 6, 0x4F, kMnTrace, 1});
       m.Place("test").Op({0x32, 5, 4}).Branch(0x11, "body").Op({0x08, 5, 0x08, 4});
       m.Place("end").Op({0x47});
       return m.Done();
     },
     {"if( param1 )", "else if( param2 )", "else", "for( var _local_6:String in o )", "trace(_local_6);"},
     {"goto", "// L"}},
    // for (i = 0; i < 10; i++) { if (param1) { if (param2) continue; trace("a"); } trace("b"); }
    {"continue_in_nested_if",
     [](const Names& n) {
       return CountedLoop([&](Asm& m) {
         m.Op({0xD1}).Branch(0x12, "after").Op({0xD2}).Branch(0x12, "skip").Branch(0x10, "update");
         m.Place("skip").Op(n.Trace("a"));
         m.Place("after").Op(n.Trace("b"));
       });
     },
     {"for( var _local_3:int = 0; _local_3<10; _local_3++ )", "if( param2 ) continue;", "trace(\"a\");", "trace(\"b\");"},
     {"goto", "// L"}},
    // for (i = 0; i < 10; i++) { if (param1) { if (param2) continue; } trace("a"); }  the outer then-part ends
    // in the continue, and the inner test also goes to trace("a")
    {"continue_ending_an_if",
     [](const Names& n) {
       return CountedLoop([&](Asm& m) {
         m.Op({0xD1}).Branch(0x12, "after").Op({0xD2}).Branch(0x12, "after").Branch(0x10, "update");
         m.Place("after").Op(n.Trace("a"));
       });
     },
     {"for( var _local_3:int = 0; _local_3<10; _local_3++ )", "if( param2 ) continue;", "trace(\"a\");"},
     {"goto", "// L", "else"}},
    // while (param1 < 10) { switch (param2) { case 1: trace("a"); break; default: trace("b"); } param1++; }
    {"break_in_switch_in_loop",
     [](const Names& n) {
       Asm m;
       m.Branch(0x10, "test");
       m.Place("body").Op({0x09}).Branch(0x10, "table");
       m.Place("case1").Op({0x09}).Op(n.Trace("a")).Branch(0x10, "end");
       m.Place("default").Op({0x09}).Op(n.Trace("b")).Branch(0x10, "end");
       m.Place("table").Op({0xD2, 0x63, 4, 0x24, 1, 0x62, 4}).Branch(0x1A, "next1").Op({0x24, 0}).Branch(0x10, "pick");
       m.Place("next1").Op({0x24, 1});
       m.Place("pick").Op({0x08, 4}).Switch("default", {"case1", "default"});
       m.Place("end").Op({0xC2, 1});
       m.Place("test").Op({0xD1, 0x24, 10}).Branch(0x15, "body").Op({0x47});
       return m.Done();
     },
     {"for( ; param1<10; param1++ )", "switch( param2 )", "case 1:", "default:", "break;"},
     {"goto", "// L", "continue"}},
    // outer: while (param1) { while (param2) { if (_local_3) continue outer; trace("a"); } trace("b"); }
    {"labeled_continue",
     [](const Names& n) {
       Asm m;
       m.Branch(0x10, "test1");
       m.Place("body1").Op({0x09}).Branch(0x10, "test2");
       m.Place("body2").Op({0x09, 0xD3}).Branch(0x11, "test1").Op(n.Trace("a"));
       m.Place("test2").Op({0xD2}).Branch(0x11, "body2").Op(n.Trace("b"));
       m.Place("test1").Op({0xD1}).Branch(0x11, "body1").Op({0x47});
       return m.Done();
     },
     {"while( param1 )", "while( param2 )", "if( _local_3 ) continue L0;", "trace(\"b\");"},
     {"goto", "// L"}},
    // try { trace("a"); return; } catch (e:Error) { trace("b"); } trace("c");  the try cannot end normally
    {"statements_after_catch",
     [](const Names& n) {
       const uint8_t error = n.Mn("Error"), e = n.Mn("e");
       Asm m;
       m.Place("from").Op(n.Trace("a")).Op({0x47}).Place("to");
       m.Place("catch").Op({0xD0, 0x30, 0x5A, 0, 0x2A, 0x63, 4, 0x2A, 0x30, 0x2B, 0x6D, 1}).Op(n.Trace("b"));
       m.Op({0x1D, 0x08, 4}).Op(n.Trace("c")).Op({0x47});
       const Bytes code = m.Done();
       return Body(code, {{m.At("from"), m.At("to"), m.At("catch"), error, e}});
     },
     {"catch( e:Error )", "\t\t\ttrace(\"c\");"},
     {"goto"}},
    // try { } catch (e:Error) { trace("b"); } trace("c"); the try's range holds nothing, its catch stays
    {"empty_try_keeps_its_catch",
     [](const Names& n) {
       const uint8_t error = n.Mn("Error"), e = n.Mn("e");
       Asm m;
       m.Place("from").Place("to").Branch(0x10, "after");
       m.Place("catch").Op({0xD0, 0x30, 0x5A, 0, 0x2A, 0x63, 4, 0x2A, 0x30, 0x2B, 0x6D, 1}).Op(n.Trace("b"));
       m.Op({0x1D, 0x08, 4});
       m.Place("after").Op(n.Trace("c")).Op({0x47});
       const Bytes code = m.Done();
       return Body(code, {{m.At("from"), m.At("to"), m.At("catch"), error, e}});
     },
     {"try", "catch( e:Error )", "trace(\"b\");", "trace(\"c\");"},
     {"goto", "._slot", "= e;"}},
    // switch (param1) { case param2: trace("a"); break; case f(): trace("b"); } with the values tested in its table
    {"switch_on_values_computed",
     [](const Names& n) {
       Asm m;
       m.Branch(0x10, "table");
       m.Place("case0").Op({0x09}).Op(n.Trace("a")).Branch(0x10, "end");
       m.Place("case1").Op({0x09}).Op(n.Trace("b")).Branch(0x10, "end");
       m.Place("table").Op({0xD1, 0x63, 4, 0xD2, 0x62, 4}).Branch(0x1A, "next1").Op({0x24, 0}).Branch(0x10, "pick");
       m.Place("next1").Op({0x5D, n.Mn("f"), 0x46, n.Mn("f"), 0, 0x62, 4}).Branch(0x1A, "next2").Op({0x24, 1});
       m.Branch(0x10, "pick");
       m.Place("next2").Op({0x24, 2});
       m.Place("pick").Op({0x08, 4}).Switch("end", {"case0", "case1", "end"});
       m.Place("end").Op({0x47});
       return m.Done();
     },
     {"switch( param1 )", "case param2:", "case f():", "trace(\"a\");", "trace(\"b\");"},
     {"goto", "// L"}},
    // try { trace("a"); if (param1) return 1; } finally { trace("c"); } the return goes through the finally
    // code: the value is kept in a register, the dispatch number pushed, and the lookupswitch that ends the
    // finally code goes on to the return right after the jump
    {"return_through_finally", [](const Names& n) { return ReturnThroughFinally(n, false); },
     {"try", "finally", "if( param1 )", "return 1;", "trace(\"c\");"},
     {"switch", "goto", "_local_4", "throw"}},
    // the same with the finally code keeping its way on in a register while it runs (it holds a try itself)
    {"finally_keeps_its_way_on", [](const Names& n) { return ReturnThroughFinally(n, true); },
     {"try", "finally", "if( param1 )", "return 1;", "trace(\"c\");"},
     {"switch", "goto", "_local_4", "_local_5", "throw", "= ;"}},
    // param1[param2++] = _local_3; with the index also kept in a temporary that nothing reads (mxmlc)
    {"postfix_index_kept_in_temporary",
     [](const Names& n) {
       return Bytes{0xD1, 0xD2, 0x2A, 0xC0, 0xD6, 0x2A, 0x63, 5, 0xD3, 0x61, n.Runtime(), 0x08, 5, 0x47};
     },
     {"param1[param2++] = _local_3;"},
     {"_temp_", "_local_5"}},
    // var v = param1 ? "" : (param2 || ""); the || ends where the conditional value does
    {"or_ending_a_conditional_value",
     [](const Names& n) {
       Asm m;
       m.Op({0xD1}).Branch(0x12, "else").Op({0x2C, n.Str("")}).Branch(0x10, "join");
       m.Place("else").Op({0xD2, 0x85, 0x2A}).Branch(0x11, "join").Op({0x29, 0x2C, n.Str("")});
       m.Place("join").Op({0x85, 0xD7, 0x47});
       return m.Done();
     },
     {"var _local_3:String = param1 ? \"\" : param2||\"\";"},
     {"if"}},
    // if (!param2) param2 = this; param2.x = 1; a register given this is a variable, not this
    {"this_stored_in_parameter",
     [](const Names& n) {
       Asm m;
       m.Op({0xD2}).Branch(0x11, "set").Op({0xD0, 0xD6}).Place("set").Op({0xD2, 0x24, 1, 0x61, n.Mn("x"), 0x47});
       return m.Done();
     },
     {"param2 = this;", "param2.x = 1;"},
     {"this.x"}},
    // trace(uint(param1 / 2)); var _local_3:Number = int(param1 / 2); param2 = param1 / 2 (an int parameter:
    // the compiler's conversion); return uint(param1 / 2) * 2;
    {"conversions_the_source_wrote",
     [](const Names&) {
       return Bytes{0x5D, kMnTrace, 0xD1, 0x24, 2, 0xA3, 0x74, 0x4F, kMnTrace, 1,  //
                    0xD1, 0x24, 2, 0xA3, 0x73, 0x75, 0xD7,                         //
                    0xD1, 0x24, 2, 0xA3, 0x73, 0xD6,                               //
                    0xD1, 0x24, 2, 0xA3, 0x74, 0x24, 2, 0xA2, 0x48};
     },
     {"trace(uint(param1/2));", "var _local_3:Number = int(param1/2);", "param2 = param1/2;",
      "return uint(param1/2)*2;"},
     {"trace(param1/2)", "param2 = int("}},
    // var i:uint (the compiler's default 0, without a conversion); trace(i++) converting the new value to uint
    {"uint_counter_postfix",
     [](const Names&) {
       return Bytes{0x24, 0, 0xD7, 0x5D, kMnTrace, 0xD3, 0x75, 0x2A, 0x91, 0x74, 0xD7, 0x4F, kMnTrace, 1, 0x47};
     },
     {"var _local_3:uint = 0;", "trace(_local_3++);"},
     {"_temp_", "uint(", "Number("}},
    // param1.*.length(), param1..@*: any name
    {"any_name",
     [](const Names& n) {
       const uint8_t any = static_cast<uint8_t>(AnyNameMultiname(n.probe)), attribute = any + 1;
       return Bytes{0xD1, 0x66, any, 0x46, n.Mn("x"), 0, 0x48, 0xD1, 0x59, attribute, 0x48};
     },
     {"return param1.*.x();", "return param1..@*;"},
     {"param1..x", "param1..*"}},
    // the escapes of the values in an XML literal change the text: trace(esc_xelem(param1)), esc_xattr
    {"xml_escapes",
     [](const Names&) {
       return Bytes{0x5D, kMnTrace, 0xD1, 0x71, 0x4F, kMnTrace, 1, 0x5D, kMnTrace, 0xD2, 0x72, 0x4F, kMnTrace, 1, 0x47};
     },
     {"trace(esc_xelem(param1));", "trace(esc_xattr(param2));"}},
    // new (f())(), new (f().x)(), (typeof param1).x, super[param1]: what each operator takes as its operand
    {"operands_bound_as_read",
     [](const Names& n) {
       return Bytes{0x5D, n.Mn("f"), 0x46, n.Mn("f"), 0, 0x42, 0, 0x48,
                    0x5D, n.Mn("f"), 0x46, n.Mn("f"), 0, 0x4A, n.Mn("x"), 0, 0x48,
                    0xD1, 0x95, 0x66, n.Mn("x"), 0x48,
                    0xD0, 0xD1, 0x04, n.Runtime(), 0x48};
     },
     {"return new (f())();", "return new (f().x)();", "return (typeof(param1)).x;", "return super[param1];"},
     {"new f()", "super.["}},
    // a filter whose condition stores (param1.((param2 = f))): no expression, but its loop stores each item at
    // the index hasnext2 moves on, which a for each would hide
    {"filter_loop_not_taken",
     [](const Names& n) {
       Bytes code = FilterLoop(n, FilterShape::kFlex, 3, {0xD1}, {0x60, n.Mn("f"), 0x2A, 0xD6});
       code.insert(code.end(), {0x48});
       return code;
     },
     {"while( hasnext2(_local_4,_local_3) )", "_local_5[_local_3] = _local_6;", "var _local_3:int = 0;"},
     {"for each"}},
    // call with a receiver: param1.f called on the global object, on param1 (its copy kept in a register), on param2
    {"call_takes_its_receiver",
     [](const Names& n) {
       return Bytes{0xD1, 0x66, n.Mn("f"), 0x64, 0x41, 0, 0x48,
                    0xD1, 0x2A, 0xD7, 0x66, n.Mn("f"), 0xD3, 0x41, 0, 0x08, 3, 0x48,
                    0xD1, 0x66, n.Mn("f"), 0xD2, 0x41, 0, 0x48};
     },
     {"return (param1.f)();", "return param1.f();", "return param1.f.call(param2);"}},
    // f(new Object(), false ? "a" : "b"); as the compiler writes a conditional whose test it worked out: a jump
    // over the arm that never runs. Only the other arm's value is passed, to f on the global object.
    {"constant_conditional_as_argument",
     [](const Names& n) {
       Asm m;
       m.Op({0x5D, n.Mn("f"), 0x5D, n.Mn("Object"), 0x4A, n.Mn("Object"), 0}).Branch(0x10, "other");
       m.Op({0x2C, n.Str("a")}).Branch(0x10, "join");
       m.Place("other").Op({0x2C, n.Str("b")});
       m.Place("join").Op({0x4C, n.Mn("f"), 2, 0x29, 0x47});
       return Body(m.Done());
     },
     {"f(new Object(),\"b\");"},
     {"new Object().f", "\"a\""}},
    // trace(param1.@[param2]); trace(param1..@[param2]); an attribute by a computed name keeps its @
    {"attribute_by_expression",
     [](const Names& n) {
       const uint8_t at = n.RuntimeAttribute();
       return Bytes{0x5D, kMnTrace, 0xD1, 0xD2, 0x66, at, 0x4F, kMnTrace, 1,
                    0x5D, kMnTrace, 0xD1, 0xD2, 0x59, at, 0x4F, kMnTrace, 1, 0x47};
     },
     {"trace(param1.@[param2]);", "trace(param1..@[param2]);"},
     {"param1[param2]", "..[param2]"}},
    // A computed name on the global object, with no object written before it: an expression keeps its brackets
    // (delete (x = new Date())), a string that spells a name is the name; no statement starts with a dot.
    {"computed_name_without_an_object",
     [](const Names& n) {
       return Bytes{0x64, 0x5D, n.Mn("Object"), 0x4A, n.Mn("Object"), 0, 0x2A, 0xD7, 0x6A, n.Runtime(), 0x29,
                    0x55, 0, 0x2A, 0xD7, 0x6A, n.Mn("x"), 0x29,
                    0x64, 0x2C, n.Str("a"), 0x24, 1, 0x61, n.Runtime(),
                    0x64, 0x2C, n.Str("a"), 0x6A, n.Runtime(), 0x29,
                    0x47};
     },
     {"delete (_local_3 = new Object());", "delete (_local_3 = {}).x;", "a = 1;", "delete a;"},
     {"delete _local_3 =", "\"a\"", "\t."}},
    // (0).toFixed(0); a whole number before a dot keeps its brackets, or the dot would be its own
    {"number_before_a_member",
     [](const Names& n) { return Bytes{0x24, 0, 0x24, 0, 0x46, n.Mn("toFixed"), 1, 0x29, 0x47}; },
     {"(0).toFixed(0);"},
     {"0.toFixed"}},
    // (function() { ... })(); and ({a:1}).b = 2; a function or an object literal starting a statement is bracketed
    {"function_or_object_starting_a_statement",
     [](const Names& n) {
       const uint8_t function = static_cast<uint8_t>(n.probe.methods.size() + 3);  // of no trait, without body
       return Bytes{0x40, function, 0x20, 0x41, 0, 0x29, 0x2C, n.Str("a"), 0x24, 1, 0x55, 1, 0x24, 2, 0x61, n.Mn("b"),
                    0x47};
     },
     {"(function(  )", "})();", "({a:1}).b = 2;"},
     {"\tfunction(  )", "{a:1}.b"}},
};

class As3Semantics : public ::testing::TestWithParam<SemanticsCase> {};

TEST_P(As3Semantics, PrintsTheLine) {
  const SemanticsCase& c = GetParam();
  const Names names;
  AbcFixture f = names.probe;
  f.package = "game";
  Body body = c.code(names);
  f.methods[0].code = std::move(body.code);
  f.methods[0].exceptions = std::move(body.exceptions);
  f.methods[0].locals = 8;
  const Decompiled d = Decompile(BuildAbc(f));
  ASSERT_TRUE(d.model->Complete()) << d.model->Error();
  const std::vector<std::string> lines = Lines(d.text);
  std::vector<std::string> whole;
  for (std::istringstream in(d.text); std::getline(in, whole.emplace_back());) {
  }
  for (const std::string& line : c.lines) {
    const std::vector<std::string>& in = line[0] == '\t' ? whole : lines;
    EXPECT_NE(std::find(in.begin(), in.end(), line), in.end()) << line << "\n" << d.text;
  }
  for (const std::string& text : c.absent) EXPECT_EQ(d.text.find(text, d.text.find("function run")), std::string::npos) << text << "\n" << d.text;
  EXPECT_FALSE(HasEmptyIf(lines)) << d.text;
  EXPECT_TRUE(BracesBalance(d.text)) << d.text;
}

INSTANTIATE_TEST_SUITE_P(All, As3Semantics, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The text around the method bodies: the class and the script, in the shapes the compilers give them.
// The statements of run(), the lines between its braces as printed.
std::string RunBody(const std::string& text) {
  const size_t head = text.find("function run(");
  if (head == std::string::npos) return "";
  const size_t open = text.find("{\n", head);
  const size_t lineStart = text.rfind('\n', head) + 1;
  const std::string close = "\n" + text.substr(lineStart, text.find_first_not_of('\t', lineStart) - lineStart) + "}\n";
  const size_t end = text.find(close, open);
  return open == std::string::npos || end == std::string::npos ? "" : text.substr(open + 2, end + 1 - open - 2);
}

// Forms the source wrote that the byte code spells out: the body prints exactly so (two tabs deep).
struct ExactCase {
  const char* name;
  std::function<Body(const Names&)> code;
  const char* text;
};

// for each (var x in param1) trace(x); as mxmlc writes it: the loop's object and index in registers 4 and 3.
// The value's store: plain; as an assignment whose copy a temporary register holds and drops; or with its copy
// kept on the stack for the first use (dup, setlocal, the call).
enum class LoopStore { kPlain, kThroughTemp, kCopyKept };
Bytes ForEachLoop(LoopStore store = LoopStore::kPlain) {
  Asm m;
  m.Op({0x24, 0, 0xD7, 0xD1, 0x82, 0x63, 4}).Branch(0x10, "test");
  m.Place("body").Op({0x09});
  if (store == LoopStore::kCopyKept) {
    m.Op({0x5D, kMnTrace, 0x62, 4, 0xD3, 0x23, 0x82, 0x2A, 0x63, 5, 0x4F, kMnTrace, 1});
  } else {
    m.Op({0x62, 4, 0xD3, 0x23});
    if (store == LoopStore::kThroughTemp) m.Op({0x2A, 0x63, 6});
    m.Op({0x82, 0x63, 5});
    if (store == LoopStore::kThroughTemp) m.Op({0x62, 6, 0x08, 6, 0x29});
    m.Op({0x5D, kMnTrace, 0x62, 5, 0x4F, kMnTrace, 1});
  }
  m.Place("test").Op({0x32, 4, 3}).Branch(0x11, "body").Op({0x08, 4, 0x08, 3, 0x47});
  return m.Done();
}

const ExactCase kExact[] = {
    // if (param1 === 1) { trace("a"); return; } trace("b"); as ESC lays out a switch's default block: before the
    // end of the tests, which go on to it with a jump back
    {"default_block_before_the_tests_end",
     [](const Names& n) {
       Asm m;
       m.Op({0xD1, 0x24, 1, 0xAC}).Branch(0x12, "next").Op(n.Trace("a")).Op({0x47}).Branch(0x10, "end");
       m.Place("default").Op({0x09}).Op(n.Trace("b")).Op({0x47}).Branch(0x10, "end");
       m.Place("next").Branch(0x10, "default");
       m.Place("end").Op({0x47});
       return Body(m.Done());
     },
     "\t\t\tif( param1===1 )\n\t\t\t{\n\t\t\t\ttrace(\"a\");\n\t\t\t\treturn;\n\t\t\t}\n\t\t\ttrace(\"b\");\n\t\t\treturn;\n"},
    // trace("a"); trace("b"); with a jump over a second jump to the same place, which nothing reaches, between
    {"jump_over_a_dead_jump",
     [](const Names& n) {
       Asm m;
       m.Op(n.Trace("a")).Branch(0x10, "end").Branch(0x10, "end");
       m.Place("end").Op(n.Trace("b")).Op({0x47});
       return Body(m.Done());
     },
     "\t\t\ttrace(\"a\");\n\t\t\ttrace(\"b\");\n"},
    // if (param1 === 1 || param1 === 2 || param1 === 3) trace("a"); trace("b"); as ESC writes the || of the
    // cases that share a body: each test that holds jumps to the next one's jump, that one to the body
    {"or_as_tests_that_jump_to_the_body",
     [](const Names& n) {
       Asm m;
       m.Op({0xD1, 0x24, 1, 0xAC}).Branch(0x12, "l1").Branch(0x10, "j2");
       m.Place("l1").Op({0xD1, 0x24, 2, 0xAC}).Branch(0x12, "l2");
       m.Place("j2").Branch(0x10, "body");
       m.Place("l2").Op({0xD1, 0x24, 3, 0xAC}).Branch(0x12, "else");
       m.Place("body").Op(n.Trace("a"));
       m.Place("else").Op(n.Trace("b")).Op({0x47});
       return Body(m.Done());
     },
     "\t\t\tif( param1===1||param1===2||param1===3 )\n\t\t\t{\n\t\t\t\ttrace(\"a\");\n\t\t\t}\n"
     "\t\t\ttrace(\"b\");\n"},
    // the same with the body after the other arm, which the last test's own jump goes to, and a jump that
    // nothing reaches into the tests' jumps: if (!(param1 === 1 || param1 === 2)) { trace("b"); return; }
    // trace("a");
    {"or_tests_with_the_body_elsewhere",
     [](const Names& n) {
       Asm m;
       m.Op({0xD1, 0x24, 1, 0xAC}).Branch(0x12, "l1").Branch(0x10, "j2");
       m.Place("l1").Op({0xD1, 0x24, 2, 0xAC}).Branch(0x12, "else");
       m.Place("j2").Branch(0x10, "body").Branch(0x10, "body");
       m.Place("else").Op(n.Trace("b")).Op({0x47}).Branch(0x10, "j2");
       m.Place("body").Op(n.Trace("a")).Op({0x47});
       return Body(m.Done());
     },
     "\t\t\tif( !(param1===1||param1===2) )\n\t\t\t{\n\t\t\t\ttrace(\"b\");\n\t\t\t\treturn;\n\t\t\t}\n"
     "\t\t\ttrace(\"a\");\n"},
    // ESC keeps a function's variables in its activation pushed as a with scope: var x; x = param1; this.x = x;
    // (undeclared, x would name this.x)
    {"activation_as_with_scope",
     [](const Names& n) {
       Body body({0xD0, 0x30, 0x57, 0x2A, 0xD7, 0x2A, 0x1C, 0x5E, n.Mn("x"), 0xD1, 0x61, n.Mn("x"), 0xD0, 0x5D,
                  n.Mn("x"), 0x66, n.Mn("x"), 0x61, n.Mn("x"), 0x1D, 0x47});
       body.slots = {n.Mn("x")};
       return body;
     },
     "\t\t\tvar x;\n\t\t\tx = param1;\n\t\t\tthis.x = x;\n"},
    // trace(param1.x.(f == "a"));
    {"filter_as_mxmlc_writes_it",
     [](const Names& n) {
       Bytes code = {0x5D, kMnTrace};
       const Bytes filter = FilterLoop(n, FilterShape::kFlex, 3, {0xD1, 0x66, n.Mn("x")},
                                       {0x60, n.Mn("f"), 0x2C, n.Str("a"), 0xAB});
       code.insert(code.end(), filter.begin(), filter.end());
       code.insert(code.end(), {0x4F, kMnTrace, 1, 0x47});
       return Body(code);
     },
     "\t\t\ttrace(param1.x.(f==\"a\"));\n"},
    // param1.(@* == 1); as a statement, the comparison fused into the branch, the attribute read by getlex
    {"filter_with_a_fused_test",
     [](const Names& n) {
       Bytes code = FilterLoop(n, FilterShape::kAsc2, 3, {0xD1},
                               {0x60, static_cast<uint8_t>(AnyNameMultiname(n.probe) + 1), 0x24, 1}, 0x14);
       code.insert(code.end(), {0x29, 0x47});
       return Body(code);
     },
     "\t\t\tparam1.(@*==1);\n"},
    // return param1.(f && param2.(g < 2)); a filter inside the && of another's condition
    {"filter_inside_a_filter",
     [](const Names& n) {
       Asm cond;
       cond.Op({0x60, n.Mn("f"), 0x2A}).Branch(0x12, "join").Op({0x29});
       cond.Op(FilterLoop(n, FilterShape::kFlex, 8, {0xD2}, {0x60, n.Mn("g"), 0x24, 2}, 0x0C));
       cond.Place("join");
       Bytes code = FilterLoop(n, FilterShape::kAsc2, 3, {0xD1}, cond.Done());
       code.insert(code.end(), {0x48});
       return Body(code);
     },
     "\t\t\treturn param1.(f&&param2.(g<2));\n"},
    // var _local_3:int = 0; _local_3 += param1; _local_3 = param1 - _local_3;
    {"compound_assignment",
     [](const Names&) {
       return Body({0x24, 0, 0xD7, 0xD3, 0xD1, 0xA0, 0xD7, 0xD1, 0xD3, 0xA1, 0xD7, 0x47});
     },
     "\t\t\tvar _local_3:int = 0;\n\t\t\t_local_3 += param1;\n\t\t\t_local_3 = param1-_local_3;\n"},
    // this.x = this.x * 2; this.x = this.x + 1;
    {"compound_on_a_property",
     [](const Names& n) {
       return Body({0xD0, 0xD0, 0x66, n.Mn("x"), 0x24, 2, 0xA2, 0x61, n.Mn("x"),
                    0xD0, 0xD0, 0x66, n.Mn("x"), 0x24, 1, 0xA0, 0x61, n.Mn("x"), 0x47});
     },
     "\t\t\tthis.x *= 2;\n\t\t\tthis.x += 1;\n"},
    // return ~param1;
    {"bitwise_not", [](const Names&) { return Body({0xD1, 0x24, 0xFF, 0xAA, 0x48}); }, "\t\t\treturn ~param1;\n"},
    // return param1 != param2; return !(param1 < param2): NaN keeps the ! of an ordered test
    {"negated_comparisons",
     [](const Names&) { return Body({0xD1, 0xD2, 0xAB, 0x96, 0x48, 0xD1, 0xD2, 0xAD, 0x96, 0x48}); },
     "\t\t\treturn param1!=param2;\n\t\t\treturn !(param1<param2);\n"},
    // for (var i:int = 0; i < 10; i++) trace("a");
    {"for_loop_takes_its_init",
     [](const Names& n) { return Body(CountedLoop([&](Asm& m) { m.Op(n.Trace("a")); })); },
     "\t\t\tfor( var _local_3:int = 0; _local_3<10; _local_3++ )\n\t\t\t{\n\t\t\t\ttrace(\"a\");\n\t\t\t}\n"},
    // if (param1) trace("a"); else if (param2) trace("b");
    {"else_if",
     [](const Names& n) {
       Asm m;
       m.Op({0xD1}).Branch(0x12, "second").Op(n.Trace("a")).Branch(0x10, "end");
       m.Place("second").Op({0xD2}).Branch(0x12, "end").Op(n.Trace("b"));
       m.Place("end").Op({0x47});
       return Body(m.Done());
     },
     "\t\t\tif( param1 )\n\t\t\t{\n\t\t\t\ttrace(\"a\");\n\t\t\t}\n\t\t\telse if( param2 )\n\t\t\t{\n"
     "\t\t\t\ttrace(\"b\");\n\t\t\t}\n"},
    // Literals the compiler fills element by element: a fresh value, then stores in order into it.
    {"array_literal",
     [](const Names& n) {
       return Body({0x56, 0, 0x2A, 0x24, 0, 0x24, 7, 0x61, n.Runtime(), 0x2A, 0x24, 1, 0xD1, 0x61, n.Runtime(), 0x48});
     },
     "\t\t\treturn [7,param1];\n"},
    {"array_store_out_of_order",
     [](const Names& n) { return Body({0x56, 0, 0x2A, 0x24, 1, 0x24, 7, 0x61, n.Runtime(), 0x48}); },
     "\t\t\tvar _temp_1:Array = [];\n\t\t\t_temp_1[1] = 7;\n\t\t\treturn _temp_1;\n"},
    {"object_literal",
     [](const Names& n) {
       return Body({0x5D, n.Mn("Object"), 0x4A, n.Mn("Object"), 0, 0x2A, 0x24, 0, 0x61, n.Mn("x"), 0x2A, 0x2C,
                    n.Str("a"), 0x61, n.Mn("class"), 0x48});
     },
     "\t\t\treturn {x:0,\"class\":\"a\"};\n"},
    // the same kept in a compiler's temporary register between the stores
    {"object_literal_in_a_register",
     [](const Names& n) {
       return Body({0x5D, n.Mn("Object"), 0x4A, n.Mn("Object"), 0, 0x63, 4, 0x62, 4, 0x24, 0, 0x61, n.Mn("x"), 0x62,
                    4, 0x2C, n.Str("a"), 0x61, n.Mn("o"), 0x62, 4, 0x08, 4, 0x48});
     },
     "\t\t\treturn {x:0,o:\"a\"};\n"},
    // newobject: a key no identifier spells keeps its quotes
    {"object_literal_keys",
     [](const Names& n) { return Body({0x2C, n.Str("1bad"), 0x24, 1, 0x2C, n.Str("x"), 0x24, 2, 0x55, 2, 0x48}); },
     "\t\t\treturn {\"1bad\":1,x:2};\n"},
    // o.o = o.x reads the object: the literal stops there
    {"object_read_stops_the_literal",
     [](const Names& n) {
       return Body({0x5D, n.Mn("Object"), 0x4A, n.Mn("Object"), 0, 0x2A, 0x24, 0, 0x61, n.Mn("x"), 0x2A, 0x2A, 0x66,
                    n.Mn("x"), 0x61, n.Mn("o"), 0x48});
     },
     "\t\t\tvar _temp_1:Object = {x:0};\n\t\t\t_temp_1.o = _temp_1.x;\n\t\t\treturn _temp_1;\n"},
    // a statement between two stores: what was built so far is made first
    {"object_statement_between",
     [](const Names& n) {
       return Body(Cat({{0x5D, n.Mn("Object"), 0x4A, n.Mn("Object"), 0, 0x2A, 0x24, 0, 0x61, n.Mn("x"), 0x2A},
                        n.Trace("a"), {0x24, 1, 0x61, n.Mn("o"), 0x48}}));
     },
     "\t\t\tvar _temp_1:Object = {x:0};\n\t\t\ttrace(\"a\");\n\t\t\t_temp_1.o = 1;\n\t\t\treturn _temp_1;\n"},
    {"vector_literal",
     [](const Names& n) {
       return Body({0x60, 4, 0x60, 3, 0x53, 1, 0x24, 2, 0x42, 1, 0x2A, 0x24, 0, 0x24, 5, 0x61, n.Runtime(), 0x2A,
                    0x24, 1, 0x24, 6, 0x61, n.Runtime(), 0x48});
     },
     "\t\t\treturn new <int>[5,6];\n"},
    // var x:int = 0 put at the start by the compiler, then the source's own var x:int = 0
    {"hoisted_default_once",
     [](const Names& n) { return Body(Cat({{0x24, 0, 0xD7}, n.Trace("a"), {0x24, 0, 0xD7, 0xD3, 0x48}})); },
     "\t\t\ttrace(\"a\");\n\t\t\tvar _local_3:int = 0;\n\t\t\treturn _local_3;\n"},
    {"default_read_before_the_store_stays",
     [](const Names&) {
       return Body({0x24, 0, 0xD7, 0x5D, kMnTrace, 0xD3, 0x4F, kMnTrace, 1, 0x24, 0, 0xD7, 0xD3, 0x48});
     },
     "\t\t\tvar _local_3:int = 0;\n\t\t\ttrace(_local_3);\n\t\t\t_local_3 = 0;\n\t\t\treturn _local_3;\n"},
    {"for_each_without_its_registers", [](const Names&) { return Body(ForEachLoop()); },
     "\t\t\tfor each( var _local_5:* in param1 )\n\t\t\t{\n\t\t\t\ttrace(_local_5);\n\t\t\t}\n"},
    // the compiler's temporary that holds the assignment's copy is not the loop's variable
    {"for_each_through_a_temporary", [](const Names&) { return Body(ForEachLoop(LoopStore::kThroughTemp)); },
     "\t\t\tfor each( var _local_5:* in param1 )\n\t\t\t{\n\t\t\t\ttrace(_local_5);\n\t\t\t}\n"},
    // the copy left on the stack reads the loop's variable
    {"for_each_copy_kept", [](const Names&) { return Body(ForEachLoop(LoopStore::kCopyKept)); },
     "\t\t\tfor each( var _local_5:* in param1 )\n\t\t\t{\n\t\t\t\ttrace(_local_5);\n\t\t\t}\n"},
    // signs that would join into another operator, a negative number's member, and the sign of zero
    {"signs_kept_apart",
     [](const Names& n) {
       return Body({0xD1, 0xD2, 0x90, 0xA1, 0x48,                        // param1 - -param2
                    0xD1, 0x90, 0x90, 0x48,                              // -(-param1)
                    0x2C, n.Str("a"), 0xD1, 0xC0, 0x2A, 0xD5, 0xA0, 0x48,  // "a" + ++param1
                    0x24, 0xFF, 0x66, n.Mn("x"), 0x48,                   // (-1).x
                    0x2F, 1, 0x48});                                     // -0
     },
     "\t\t\treturn param1-(-param2);\n\t\t\treturn -(-param1);\n\t\t\treturn \"a\"+(++param1);\n"
     "\t\t\treturn (-1).x;\n\t\t\treturn -0;\n"},
    // do { if (param1) trace("a"); } while (param2): the test's block holds no statement but the test's value
    {"do_while_test_block",
     [](const Names& n) {
       Asm m;
       m.Place("top").Op({0x09, 0xD1}).Branch(0x12, "test").Op(n.Trace("a"));
       m.Place("test").Op({0xD2}).Branch(0x11, "top").Op({0x47});
       return Body(m.Done());
     },
     "\t\t\tdo\n\t\t\t{\n\t\t\t\tif( param1 )\n\t\t\t\t{\n\t\t\t\t\ttrace(\"a\");\n\t\t\t\t}\n\t\t\t}while( param2 );\n"},
    // while (param1) { if (param2) continue; trace("a"); }: the continue skips the last statement, which then
    // cannot be a for loop's update
    {"continue_skips_the_last_statement",
     [](const Names& n) {
       Asm m;
       m.Branch(0x10, "test");
       m.Place("body").Op({0x09, 0xD2}).Branch(0x12, "skip").Branch(0x10, "test");
       m.Place("skip").Op(n.Trace("a"));
       m.Place("test").Op({0xD1}).Branch(0x11, "body").Op({0x47});
       return Body(m.Done());
     },
     "\t\t\twhile( param1 )\n\t\t\t{\n\t\t\t\tif( param2 ) continue;\n\t\t\t\ttrace(\"a\");\n\t\t\t}\n"},
    // a counted loop with one continue that runs the update and one that skips it: the update stays after the
    // body, the first continue is the other arm of an if around the rest
    {"continues_to_and_past_the_update",
     [](const Names& n) {
       return Body(CountedLoop([&](Asm& m) {
         m.Op({0xD1}).Branch(0x12, "next").Branch(0x10, "update");
         m.Place("next").Op({0xD2}).Branch(0x11, "test").Op(n.Trace("a"));
       }));
     },
     "\t\t\tvar _local_3:int = 0;\n\t\t\twhile( _local_3<10 )\n\t\t\t{\n\t\t\t\tif( !param1 )\n\t\t\t\t{\n"
     "\t\t\t\t\tif( param2 ) continue;\n\t\t\t\t\ttrace(\"a\");\n\t\t\t\t}\n\t\t\t\t_local_3++;\n\t\t\t}\n"},
    // with (param1) { try { trace("a"); } catch (e:Error) { trace("b"); } }: the handler pushes the with's
    // object again, which opens no with of its own
    {"with_around_a_try",
     [](const Names& n) {
       const uint8_t error = n.Mn("Error"), e = n.Mn("e");
       Asm m;
       m.Op({0xD0, 0x30, 0xD1, 0x2A, 0xD7, 0x1C});
       m.Place("from").Op(n.Trace("a")).Place("to").Branch(0x10, "end");
       m.Place("catch").Op({0xD0, 0x30, 0xD3, 0x1C, 0x5A, 0, 0x2A, 0x63, 4, 0x2A, 0x30, 0x2B, 0x6D, 1});
       m.Op(n.Trace("b")).Op({0x1D, 0x08, 4});
       m.Place("end").Op({0x1D, 0x08, 3, 0x47});
       const Bytes code = m.Done();
       return Body(code, {{m.At("from"), m.At("to"), m.At("catch"), error, e}});
     },
     "\t\t\twith( param1 )\n\t\t\t{\n\t\t\t\ttry\n\t\t\t\t{\n\t\t\t\t\ttrace(\"a\");\n\t\t\t\t}\n"
     "\t\t\t\tcatch( e:Error )\n\t\t\t\t{\n\t\t\t\t\ttrace(\"b\");\n\t\t\t\t}\n\t\t\t}\n"},
    // switch (param1 - 0) { case 0: trace("a"); break; case 1: trace("b"); break; default: trace("c"); } as the
    // ES4 compiler writes it: only an integer subject goes through the table, the test and its pop are the table's
    {"integer_switch",
     [](const Names& n) {
       Asm m;
       m.Op({0xD1, 0x24, 0, 0xA1, 0x2A, 0x73, 0x2A, 0xD7, 0xAB, 0xD3, 0x08, 3, 0x2B}).Branch(0x12, "pop");
       m.Switch("default", {"c0", "c1"});
       m.Place("c0").Op(n.Trace("a")).Branch(0x10, "end");
       m.Place("c1").Op(n.Trace("b")).Branch(0x10, "end");
       m.Place("pop").Op({0x29});
       m.Place("default").Op(n.Trace("c"));
       m.Place("end").Op({0x47});
       return Body(m.Done());
     },
     "\t\t\tswitch( param1-0 )\n\t\t\t{\n\t\t\t\tcase 0:\n\t\t\t\t\ttrace(\"a\");\n\t\t\t\t\tbreak;\n"
     "\t\t\t\tcase 1:\n\t\t\t\t\ttrace(\"b\");\n\t\t\t\t\tbreak;\n\t\t\t\tdefault:\n\t\t\t\t\ttrace(\"c\");\n"
     "\t\t\t}\n"},
    // outer: while (param1) { while (param2) { if (_local_3) break outer; trace("a"); } }
    {"break_names_the_outer_loop",
     [](const Names& n) {
       Asm m;
       m.Branch(0x10, "otest");
       m.Place("obody").Op({0x09}).Branch(0x10, "itest");
       m.Place("ibody").Op({0x09, 0xD3}).Branch(0x11, "end").Op(n.Trace("a"));
       m.Place("itest").Op({0xD2}).Branch(0x11, "ibody");
       m.Place("otest").Op({0xD1}).Branch(0x11, "obody");
       m.Place("end").Op({0x47});
       return Body(m.Done());
     },
     "\t\t\tL0:\n\t\t\twhile( param1 )\n\t\t\t{\n\t\t\t\twhile( param2 )\n\t\t\t\t{\n\t\t\t\t\tif( _local_3 ) break L0;\n"
     "\t\t\t\t\ttrace(\"a\");\n\t\t\t\t}\n\t\t\t}\n"},
};

class As3Exact : public ::testing::TestWithParam<ExactCase> {};

TEST_P(As3Exact, PrintsTheBody) {
  const Names names;
  AbcFixture f = names.probe;
  f.package = "game";
  Body body = GetParam().code(names);
  f.methods[0].code = std::move(body.code);
  f.methods[0].exceptions = std::move(body.exceptions);
  f.methods[0].activationSlots = std::move(body.slots);
  f.methods[0].locals = 8;
  const Decompiled d = Decompile(BuildAbc(f));
  ASSERT_TRUE(d.model->Complete()) << d.model->Error();
  EXPECT_EQ(RunBody(d.text), GetParam().text) << d.text;
}

INSTANTIATE_TEST_SUITE_P(All, As3Exact, ::testing::ValuesIn(kExact),
                         [](const auto& info) { return std::string(info.param.name); });

// Debug builds name registers with `debug` instructions (register 0 of the instruction is the first parameter).
struct DebugNamesCase {
  const char* name;
  std::vector<std::pair<uint8_t, std::string>> debug;  // (register - 1, name)
  const char* signature;                               // run's head, without its indentation
  const char* text;                                    // its body, as ExactCase
  bool global = false;                                 // the body also reads the global object first
};

const DebugNamesCase kDebugNames[] = {
    {"named", {{0, "speed"}, {2, "total"}}, "public function run( speed:int, param2:int )",
     "\t\t\ttrace(\"a\");\n\t\t\tvar total = speed+param2;\n\t\t\treturn total;\n"},
    // no identifier, `this`, another register's own name
    {"bad_names", {{0, "1bad"}, {1, "this"}, {2, "param2"}}, "public function run( param1:int, param2:int )",
     "\t\t\ttrace(\"a\");\n\t\t\tvar _local_3 = param1+param2;\n\t\t\treturn _local_3;\n"},
    // one name for two registers, a name the body looks up in its scope, a register named twice
    {"colliding_names", {{0, "dup"}, {1, "dup"}, {2, "trace"}, {2, "total"}},
     "public function run( param1:int, param2:int )",
     "\t\t\ttrace(\"a\");\n\t\t\tvar _local_3 = param1+param2;\n\t\t\treturn _local_3;\n"},
    {"reserved_word_and_good_one", {{0, "class"}, {1, "total"}}, "public function run( param1:int, total:int )",
     "\t\t\ttrace(\"a\");\n\t\t\tvar _local_3 = param1+total;\n\t\t\treturn _local_3;\n"},
    // a body that reads the global object reads the script's traits bare: the script's class name is taken
    {"script_trait_name_in_a_body_reading_the_global_object", {{0, "Main"}, {1, "total"}},
     "public function run( param1:int, total:int )",
     "\t\t\ttrace(\"a\");\n\t\t\tvar _local_3 = param1+total;\n\t\t\treturn _local_3;\n", true},
    {"script_trait_name_in_a_body_not_reading_it", {{0, "Main"}, {1, "total"}},
     "public function run( Main:int, total:int )",
     "\t\t\ttrace(\"a\");\n\t\t\tvar _local_3 = Main+total;\n\t\t\treturn _local_3;\n"},
};

class As3DebugNames : public ::testing::TestWithParam<DebugNamesCase> {};

TEST_P(As3DebugNames, NameLocalsAndParameters) {
  const DebugNamesCase& c = GetParam();
  const Names names;
  AbcFixture f = names.probe;
  f.package = "game";
  Bytes code;
  for (const auto& [reg, name] : c.debug) code.insert(code.end(), {0xEF, 1, names.Str(name), reg, 0});
  if (c.global) code.insert(code.end(), {0x64, 0x29});  // getglobalscope, pop
  f.methods[0].code = Cat({code, names.Trace("a"), {0xD1, 0xD2, 0xA0, 0xD7, 0xD3, 0x48}});
  f.methods[0].locals = 8;
  const Decompiled d = Decompile(BuildAbc(f));
  ASSERT_TRUE(d.model->Complete()) << d.model->Error();
  const std::vector<std::string> lines = Lines(d.text);
  EXPECT_NE(std::find(lines.begin(), lines.end(), c.signature), lines.end()) << d.text;
  EXPECT_EQ(RunBody(d.text), c.text) << d.text;
}

INSTANTIATE_TEST_SUITE_P(All, As3DebugNames, ::testing::ValuesIn(kDebugNames),
                         [](const auto& info) { return std::string(info.param.name); });

struct ClassTextCase {
  const char* name;
  std::function<void(AbcFixture&)> setUp;
  std::vector<std::string> lines;  // as in SemanticsCase
  std::vector<std::string> absent;
};

const ClassTextCase kClassTexts[] = {
    {"file_private_class", [](AbcFixture& f) { f.privateClass = true; },
     {"class Helper", "\tpublic function Helper(  )", "package game"},
     {"package Main.as$1", "private function Helper", "public class Helper"}},
    // a member of a file's class in the file's namespace is internal to the file; one in the class's own is private
    {"file_private_class_members",
     [](AbcFixture& f) {
       f.privateClass = true;
       f.helperSlots = true;
     },
     {"var shared:int;", "private var own:int;"},
     {"private var shared"}},
    // a namespace value is the constant declaring it, else one made from its URI (not a string); a qualifier
    // other than a name is bracketed
    {"namespace_value_named",
     [](AbcFixture& f) {
       f.methodNamespace = "http://example.com/ns";
       f.methods.push_back({"call", {0x5D, kMnTrace, 0x31, 6, 0x4F, kMnTrace, 1, 0x47}});
     },
     {"trace(myNs);"}, {"trace(\"http"}},
    {"namespace_value_made",
     [](AbcFixture& f) {
       f.methods[0].code = {0x5D, kMnTrace, 0x31, 6, 0x4F, kMnTrace, 1,
                            0x5D, kMnTrace, 0xD0, 0x31, 6, 0x66, static_cast<uint8_t>(RuntimeNamespaceMultiname(f)),
                            0x4F, kMnTrace, 1, 0x47};
     },
     {"trace(new Namespace(\"\"));", "trace(this.(new Namespace(\"\"))::run);"}, {}},
    // this["trace"] = "items"; in the script's own code: the global object by a computed name
    {"global_object_by_computed_name",
     [](AbcFixture& f) {
       f.scriptInitCode = {0xD0, 0x30, 0x64, 0x2C, kStrTrace, 0x2C, 8, 0x61, static_cast<uint8_t>(RuntimeMultiname(f)), 0x47};
     },
     {"this[\"trace\"] = \"items\";"}, {}},
    {"internal_class", [](AbcFixture& f) { f.internalClass = true; }, {"\tinternal class Main extends Sprite"},
     {"public class"}},
    {"constructor", [](AbcFixture& f) { f.constructorReturnsInt = true; },
     {"\t\tpublic function Main(  )"},
     {"function Main(  ):int"}},
    // super() without arguments is implied; the constructor stays, empty
    {"constructor_only_calls_super", [](AbcFixture&) {}, {"\t\tpublic function Main(  )", "\t\t{", "\t\t}"},
     {"super("}},
    {"constructor_calls_super_with_arguments",
     [](AbcFixture& f) { f.constructorCode = {0xD0, 0x30, 0xD0, 0x24, 5, 0x49, 1, 0x47}; }, {"\t\t\tsuper(5);"}, {}},
    // override final public function run(): the attributes of its trait
    {"override_and_final", [](AbcFixture& f) { f.runAttributes = 0x30; }, {"\t\toverride final public function run(  )"}, {}},
    // the compiler's navigation metadata goes; the source's own stays
    {"compiler_metadata",
     [](AbcFixture& f) { f.metadata = {"__go_to_definition_help", "__go_to_ctor_definition_help", "Inspectable"}; },
     {"\t\t[Inspectable()]"}, {"__go_to"}},
    // static const A:int = 5; static var B:int = new Main(); trace("a"); static var C:int = 7; C++; new this();
    {"class_initialiser",
     [](AbcFixture& f) {
       f.staticSlots = {{"A", true}, {"B"}, {"C"}};
       const uint8_t a = static_cast<uint8_t>(StaticSlotMultiname(f, 0)), b = a + 1, c = a + 2;
       f.classInitCode = {0xD0, 0x30, 0x5E, a, 0x24, 5, 0x68, a, 0xD0, 0x5D, 1, 0x4A, 1, 0, 0x61, b,
                          0x5D, kMnTrace, 0x2C, kStrTrace, 0x4F, kMnTrace, 1, 0xD0, 0x24, 7, 0x61, c,
                          0xD0, 0x2A, 0x66, c, 0x91, 0x61, c, 0xD0, 0x42, 0, 0x29, 0x47};
     },
     {"static public const A:int=5;", "static public var B:int=new Main();", "static public var C:int=7;",
      "trace(\"trace\");", "Main.C++;", "new Main();"},
     {"new this", "this.", "A = 5", "C = 7"}},
    // var x:int = 3; trace(x); as the script's own code, which keeps the value of its last statement
    {"script_initialiser",
     [](AbcFixture& f) {
       f.scriptSlots = {{"x"}};
       const uint8_t x = static_cast<uint8_t>(ScriptSlotMultiname(f, 0));
       f.scriptInitCode = {0xD0, 0x30, 0x5E, x, 0x24, 3, 0x61, x, 0x5D, kMnTrace, 0x60, x, 0x46, kMnTrace, 1,
                           0x82, 0xD5, 0xD1, 0x48};
     },
     {"var x:int=3;", "trace(x);"},
     {"return trace", "return _local", "_local_1", "private var"}},
    // a method of the class reads the script's variable and the class from the global object
    {"global_slots_in_a_method",
     [](AbcFixture& f) {
       f.scriptSlots = {{"x"}};
       f.methods[0].code = {0x5D, kMnTrace, 0x64, 0x6C, 2, 0x64, 0x6C, 1, 0x4F, kMnTrace, 2, 0x47};
     },
     {"trace(x,Main);"},
     {"_slot"}},
    // function g() {} and var x:int = g(); as a script's initialiser compiles them: the function stored first
    {"script_function_declared",
     [](AbcFixture& f) {
       f.scriptSlots = {{"x"}, {"g"}};
       const uint8_t x = static_cast<uint8_t>(ScriptSlotMultiname(f, 0)), g = x + 1;
       const uint8_t function = static_cast<uint8_t>(f.methods.size() + 3);  // a method of no trait, without body
       f.scriptInitCode = {0xD0, 0x30, 0x5E, g, 0x40, function, 0x61, g, 0x5E, x, 0x5D, g, 0x46, g, 0, 0x61, x, 0x47};
     },
     {"function g(  )", "var x:int=g();"},
     {"var g", "=function"}},
    // var x:int = f(); var y:int = f(); with y's value given first: x's stays a statement, after the declarations
    {"script_values_in_declaration_order",
     [](AbcFixture& f) {
       f.extraStrings = {"f"};
       f.scriptSlots = {{"x"}, {"y"}};
       const uint8_t call = static_cast<uint8_t>(FirstExtraMultiname(f));
       const uint8_t x = static_cast<uint8_t>(ScriptSlotMultiname(f, 0)), y = x + 1;
       f.scriptInitCode = {0xD0, 0x30, 0x5E, y, 0x5D, call, 0x46, call, 0, 0x61, y,
                           0x5E, x, 0x5D, call, 0x46, call, 0, 0x61, x, 0x47};
     },
     {"var y:int=f();", "var x:int;", "x = f();"},
     {"var x:int=f();"}},
    // myNs function run(...), and a call this.myNs::run() from another method; getlex reads the name with its
    // namespace too (bare, it would find no such name), and the store of its increment through findproperty
    // names the same property: trace(myNs::run); myNs::run++;
    {"namespaced_member",
     [](AbcFixture& f) {
       f.methodNamespace = "http://example.com/ns";
       f.methods.push_back({"call", {}});
       const uint8_t run = static_cast<uint8_t>(NamespacedRunMultiname(f));
       f.methods.back().code = {0xD0, 0x4F, run, 0, 0x5D, kMnTrace, 0x60, run, 0x4F, kMnTrace, 1,
                                0x5E, run, 0x60, run, 0x91, 0x61, run, 0x47};
     },
     {"\t\tmyNs function run(  )", "this.myNs::run();", "\tpublic namespace myNs = \"http://example.com/ns\";",
      "trace(myNs::run);", "myNs::run++;"},
     {}},
    // if (trace()) x = 5; x = 3; in the script's code: the constant stored after the other store stays a statement
    {"script_value_after_a_store",
     [](AbcFixture& f) {
       f.scriptSlots = {{"x"}};
       const uint8_t x = static_cast<uint8_t>(ScriptSlotMultiname(f, 0));
       Asm m;
       m.Op({0xD0, 0x30, 0x5D, kMnTrace, 0x46, kMnTrace, 0}).Branch(0x12, "after").Op({0x5E, x, 0x24, 5, 0x61, x});
       m.Place("after").Op({0x5E, x, 0x24, 3, 0x61, x, 0x47});
       f.scriptInitCode = m.Done();
     },
     {"x = 5;", "x = 3;"},
     {"x:int=3"}},
    // a package whose name no identifier spells (a file's own, as some compilers name it) is the unnamed one
    {"package_name_not_an_identifier", [](AbcFixture& f) { f.package = "<#internal test>"; },
     {"package // named \"<#internal test>\" in the movie", "public class Main extends Sprite"},
     {"package <#"}},
};

class As3ClassText : public ::testing::TestWithParam<ClassTextCase> {};

TEST_P(As3ClassText, PrintsTheLine) {
  const ClassTextCase& c = GetParam();
  AbcFixture f;
  f.package = "game";
  f.methods.push_back({"run", {0x47}});
  c.setUp(f);
  const Decompiled d = Decompile(BuildAbc(f));
  ASSERT_TRUE(d.model->Complete()) << d.model->Error();
  std::vector<std::string> whole;
  for (std::istringstream in(d.text); std::getline(in, whole.emplace_back());) {
  }
  const std::vector<std::string> lines = Lines(d.text);
  for (const std::string& line : c.lines) {
    const std::vector<std::string>& in = line[0] == '\t' ? whole : lines;
    EXPECT_NE(std::find(in.begin(), in.end(), line), in.end()) << line << "\n" << d.text;
  }
  for (const std::string& text : c.absent) EXPECT_EQ(d.text.find(text), std::string::npos) << text << "\n" << d.text;
  EXPECT_TRUE(BracesBalance(d.text)) << d.text;
}

INSTANTIATE_TEST_SUITE_P(All, As3ClassText, ::testing::ValuesIn(kClassTexts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

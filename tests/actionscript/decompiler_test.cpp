// Small action lists and the lines each must print: a pattern with a count range per line form.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "engine/actionscript/as1/decompiler.h"
#include "engine/actionscript/print/text_forms.h"
#include "engine/document/bitstream.h"
#include "engine/document/records/actions.h"
#include "tests/actionscript/action_asm.h"

namespace {

using as_test::Bytes;
using as_test::CAsm;

struct DecompileCase {
  const char* name;
  std::function<Bytes()> build;
  std::vector<std::string> patterns;
  std::vector<std::string> order = {};  // texts that must appear in this order
};

// i++ as Flash writes it.
CAsm& Increment(CAsm& a) { return a.Str("i").Var("i").Op(0x50).Op(0x1D); }

const DecompileCase kCases[] = {
    {"assignments", [] { return CAsm().Set("x", 1).Str("y").Str("a").Op(0x1D).Build(); },
     {"1..1 ^x = 1;$", "1..1 ^y = \"a\";$"}},
    {"goto_then_play", [] { return CAsm().Goto(4).Op(0x06).Build(); },
     {"1..1 ^gotoAndPlay\\(5\\);$", "0..0 play\\(\\)"}},
    {"goto_then_stop", [] { return CAsm().Goto(4).Op(0x07).Build(); }, {"1..1 ^gotoAndStop\\(5\\);", "0..0 stop\\(\\)"}},
    {"if_else",
     [] {
       return CAsm().Var("a").Op(0x12).If("else").Trace("yes").Jump("end").Label("else").Trace("no").Label("end")
           .Trace("after").Build();
     },
     {"1..1 ^if\\(a\\)$", "1..1 ^\\ttrace\\(\"yes\"\\);$", "1..1 ^\\} // end if$", "1..1 ^else$",
      "1..1 ^\\ttrace\\(\"no\"\\);$", "1..1 ^\\}$", "1..1 ^trace\\(\"after\"\\);$"}},
    {"while",
     [] {
       return CAsm().Label("top").Var("i").Int(3).Op(0x48).Op(0x12).If("end").Str("i").Var("i").Op(0x50).Op(0x1D)
           .Jump("top").Label("end").Build();
     },
     {"1..1 ^while\\(i < 3\\)$", "1..1 ^\\ti\\+\\+;$", "1..1 ^\\} // end while$"}},
    {"do_while",
     [] { return CAsm().Label("top").Trace("body").Var("i").Int(3).Op(0x48).If("top").Trace("after").Build(); },
     {"1..1 ^do \\{$", "1..1 ^\\ttrace\\(\"body\"\\);$", "1..1 ^\\}while\\(i < 3\\);$", "1..1 ^trace\\(\"after\"\\)"}},
    {"while_with_break_and_continue",
     [] {
       return CAsm().Label("top").Var("go").Op(0x12).If("end").Var("a").Op(0x12).If("next").Jump("end").Label("next")
           .Var("b").If("top").Trace("x").Jump("top").Label("end").Build();
     },
     {"1..1 ^while\\(go\\)$", "1..1 ^\\t\\tbreak;$", "1..1 ^\\t\\tcontinue;$", "1..1 ^\\ttrace\\(\"x\"\\);$",
      "0..0 goto"}},
    {"function2_preload_and_registers",
     [] {
       return CAsm().Function2("f", 0x0005, {{3, "n"}}, "end").Reg(1).Op(0x26).Int(0).Store(4).Op(0x17).Reg(4)
           .Int(1).Op(0x47).Store(4).Op(0x17).Reg(3).Op(0x26).Int(3).Op(0x3E).Label("end").Build();
     },
     {"1..1 ^function f\\(n\\)$", "1..1 ^\\ttrace\\(this\\);$", "1..1 ^\\tvar _local4 = 0;$",
      "1..1 ^\\t_local4 \\+= 1;$", "1..1 ^\\ttrace\\(n\\);$", "1..1 ^\\treturn 3;$"}},
    {"anonymous_function_with_if_stays_inside",
     [] {
       return CAsm().Var("o").Str("m").Function("", {"a"}, "end").Var("a").Op(0x12).If("skip").Trace("in")
           .Label("skip").Undef().Op(0x3E).Label("end").Op(0x4F).Build();
     },
     {"1..1 ^o\\.m = function\\(a\\)$", "1..1 ^\\tif\\(a\\)$", "1..1 ^\\t\\ttrace\\(\"in\"\\);$",
      "1..1 ^\\t\\} // end if$", "1..1 ^\\treturn;$", "1..1 ^\\};$"}},
    {"wait_for_frame_holds_two_actions",
     [] { return CAsm().Act(0x8A, {4, 0, 2}).Op(0x06).Op(0x09).Op(0x07).Build(); },
     {"1..1 ^ifFrameLoaded\\(5\\)$", "1..1 ^\\tplay\\(\\);$", "1..1 ^\\tstopAllSounds\\(\\);$", "1..1 ^stop\\(\\);$"}},
    {"unary_minus_and_zero_product",
     [] {
       return CAsm().Str("a").Int(0).Var("x").Op(0x0B).Op(0x1D).Str("b").Int(0).Var("x").Op(0x0C).Op(0x1D).Build();
     },
     {"1..1 ^a = -x;$", "1..1 ^b = 0 \\* x;$"}},
    {"modulo_keeps_operand_order",
     [] { return CAsm().Str("r").Var("a").Var("b").Op(0x3F).Op(0x1D).Build(); }, {"1..1 ^r = a % b;$"}},
    {"unknown_action_prints_as_call", [] { return CAsm().Op(0x2D).Build(); }, {"1..1 ^0x2D\\(\\);$"}},
    {"string_escapes", [] { return CAsm().Str("s").Str("a\"b\n").Op(0x1D).Build(); }, {"1..1 ^s = \"a\\\\\"b\\\\n\";$"}},
    {"member_index_and_call",
     [] {
       return CAsm().Var("a").Int(0).Op(0x4E).Op(0x26).Str("s").Int(1).Str("f").Op(0x3D).Op(0x26).Build();
     },
     {"1..1 ^trace\\(a\\[0\\]\\);$", "1..1 ^trace\\(f\\(\"s\"\\)\\);$"}},
    {"short_circuit_and",
     [] {
       return CAsm().Var("a").Op(0x4C).Op(0x12).If("j").Op(0x17).Var("b").Label("j").Op(0x12).If("end").Trace("t")
           .Label("end").Build();
     },
     {"1..1 ^if\\(a && b\\)$", "1..1 ^\\ttrace\\(\"t\"\\);$"}},
    {"short_circuits_sharing_their_end",
     [] {
       return CAsm().Var("a").Op(0x4C).Op(0x12).If("j").Op(0x17).Var("b").Op(0x4C).If("j").Op(0x17).Var("c")
           .Label("j").Op(0x12).If("end").Trace("t").Label("end").Build();
     },
     {"1..1 ^if\\(a && \\(b \\|\\| c\\)\\)$", "1..1 ^\\ttrace\\(\"t\"\\);$", "0..0 goto"}},
    {"pop_of_an_empty_stack",
     [] { return CAsm().Trace("a").Op(0x17).Trace("b").Build(); },
     {"1..1 ^trace\\(\"a\"\\);$", "1..1 ^trace\\(\"b\"\\);$", "0..0 underflow"}},
    {"register0_copies_a_plain_value",
     [] { return CAsm().Var("x").Store(0).Op(0x26).Reg(0).Op(0x26).Build(); },
     {"2..2 ^trace\\(x\\);$", "0..0 _local0"}},
    {"register0_names_a_call",
     [] { return CAsm().Int(0).Str("f").Op(0x3D).Store(0).Op(0x26).Reg(0).Op(0x26).Build(); },
     {"1..1 ^var _local0 = f\\(\\);$", "2..2 ^trace\\(_local0\\);$", "1..1 f\\(\\)"}},
    // An assignment whose value register 0 keeps for later: the later reads read what it assigned.
    {"register0_of_an_assignment_reads_its_target",
     [] {
       return CAsm().Str("a").Int(0).Str("f").Op(0x3D).Store(0).Op(0x1D).Str("b").Reg(0).Op(0x1D).Build();
     },
     {"1..1 ^a = f\\(\\);$", "1..1 ^b = a;$", "1..1 f\\(\\)"}},
    {"unnamed_register_parameters",
     [] {
       return CAsm().Function2("f", 0, {{1, ""}, {2, ""}}, "end").Reg(1).Reg(2).Op(0x47).Op(0x3E).Label("end")
           .Build();
     },
     {"1..1 ^function f\\(param1,param2\\)$", "1..1 ^\\treturn param1 \\+ param2;$"}},
    {"eval_of_an_expression",
     [] { return CAsm().Str("a").Var("i").Op(0x47).Op(0x1C).Op(0x26).Build(); },
     {"1..1 ^trace\\(eval\\(\"a\" \\+ i\\)\\);$"}},
    {"switch_with_default",
     [] {
       return CAsm().Var("x").Store(0).Int(1).Op(0x66).If("c1").Reg(0).Int(2).Op(0x66).If("c2").Jump("def")
           .Label("c1").Trace("one").Jump("end").Label("c2").Trace("two").Jump("end").Label("def").Trace("other")
           .Label("end").Build();
     },
     {"1..1 ^switch\\(x\\)$", "1..1 ^case 1:$", "1..1 ^case 2:$", "1..1 ^default:$", "2..2 ^\\tbreak;$",
      "1..1 ^\\} // end switch$"}},
    {"switch_with_one_case_and_default",
     [] {
       return CAsm().Var("x").Store(0).Int(1).Op(0x66).If("c1").Jump("def").Label("c1").Trace("one").Jump("end")
           .Label("def").Trace("other").Label("end").Trace("after").Build();
     },
     {"1..1 ^switch\\(x\\)$", "1..1 ^case 1:$", "1..1 ^default:$", "1..1 ^\\tbreak;$", "1..1 ^trace\\(\"after\"\\);$",
      "0..0 ^if", "0..0 goto"},
     {"case 1:", "trace(\"one\");", "break;", "default:", "trace(\"other\");", "} // end switch", "trace(\"after\");"}},
    {"switch_with_one_case",
     [] {
       return CAsm().Var("x").Store(0).Str("a").Op(0x66).If("c1").Jump("end").Label("c1").Trace("one").Label("end")
           .Build();
     },
     {"1..1 ^switch\\(x\\)$", "1..1 ^case \"a\":$", "0..0 default", "0..0 goto"}},
    // A continue in a do-while goes to the statements before its test: they print in the test, where it runs them.
    {"continue_in_a_do_while_runs_the_comma_test",
     [] {
       return CAsm().Label("top").Var("a").Op(0x12).If("l1").Var("b").Op(0x12).If("l2").Jump("cond").Label("l2")
           .Trace("x").Label("l1").Var("k").Op(0x26).Label("cond").Str("k").Var("k").Op(0x50).Op(0x1D).Var("k")
           .Int(10).Op(0x48).If("top").Build();
     },
     {"1..1 ^\\}while\\(k\\+\\+, k < 10\\);$", "1..1 ^\\t\\t\\tcontinue;$", "0..0 ^\\tk\\+\\+;", "0..0 goto"}},
    {"do_while_without_continue_keeps_its_statements_in_the_body",
     [] {
       return CAsm().Label("top").Var("a").If("cond").Var("k").Op(0x26).Label("cond").Str("k").Var("k").Op(0x50)
           .Op(0x1D).Var("k").Int(10).Op(0x48).If("top").Build();
     },
     {"1..1 ^\\tk\\+\\+;$", "1..1 ^\\}while\\(k < 10\\);$"}, {"if(!a)", "trace(k);", "k++;", "}while("}},
    // for (...; i < 3; i++) laid out with the update first: Jump to the test; update; test; body; Jump back.
    {"for_tested_in_the_middle_with_continue",
     [] {
       CAsm a;
       a.Set("i", 0).Jump("test").Label("upd");
       return Increment(a).Label("test").Var("i").Int(3).Op(0x48).Op(0x12).If("end").Var("a").If("upd").Trace("x")
           .Jump("upd").Label("end").Trace("after").Build();
     },
     {"1..1 ^for\\(i = 0; i < 3; i\\+\\+\\)$", "1..1 ^\\tif\\(a\\)$", "1..1 ^\\t\\tcontinue;$", "1..1 ^\\} // end for$",
      "0..0 i\\+\\+;", "0..0 goto"},
     {"for(", "continue;", "trace(\"x\");", "} // end for", "trace(\"after\");"}},
    // for (;; i++) entered at its body.
    {"endless_for_entered_at_the_body",
     [] {
       CAsm a;
       a.Set("i", 0).Jump("body").Label("upd");
       return Increment(a).Label("body").Var("i").Op(0x26).Jump("upd").Build();
     },
     {"1..1 ^while\\(true\\)$", "1..1 ^\\ti\\+\\+;$", "0..0 goto"},
     {"while(true)", "trace(i);", "i++;", "} // end while"}},
    // Flash's for loop: a continue in a nested if jumps to the update at the end of the body.
    {"for_with_continue_in_a_nested_if",
     [] {
       CAsm a;
       a.Label("top").Var("i").Int(3).Op(0x48).Op(0x12).If("end").Var("a").Op(0x12).If("skipA").Var("b").Op(0x12)
           .If("skipB").Jump("upd").Label("skipB").Trace("x").Label("skipA").Trace("y").Label("upd");
       return Increment(a).Jump("top").Label("end").Build();
     },
     {"1..1 ^for\\(; i < 3; i\\+\\+\\)$", "1..1 ^\\t\\t\\tcontinue;$", "0..0 i\\+\\+;", "0..0 goto"},
     {"for(", "if(a)", "if(b)", "continue;", "trace(\"x\");", "trace(\"y\");", "} // end for"}},
    // The update does not fit in a for head: the continue stays a goto to it.
    {"update_that_cannot_move_to_the_head",
     [] {
       CAsm a;
       a.Label("top").Var("i").Int(3).Op(0x48).Op(0x12).If("end").Var("a").Op(0x12).If("skipA").Var("b").Op(0x12)
           .If("skipB").Jump("upd").Label("skipB").Trace("x").Label("skipA").Trace("y").Label("upd").Trace("a;b");
       return Increment(a).Jump("top").Label("end").Build();
     },
     {"1..1 ^while\\(i < 3\\)$", "1..1 ^\\t\\t\\t// goto label_\\d+$", "1..1 ^// label_\\d+:$", "0..0 continue",
      "1..1 ^\\ttrace\\(\"a;b\"\\);$", "1..1 ^\\ti\\+\\+;$"},
     {"while(", "// goto label_", "trace(\"y\");", "// label_", "trace(\"a;b\");", "i++;", "} // end while"}},
    // A switch in a for loop: its cases continue the loop, its default falls out to a break of the loop.
    {"switch_whose_cases_continue_the_loop",
     [] {
       CAsm a;
       a.Label("top").Var("i").Int(3).Op(0x48).Op(0x12).If("end").Var("x").Store(0).Int(9).Op(0x66).If("c9").Reg(0)
           .Int(32).Op(0x66).If("c9").Jump("def").Label("c9").Jump("upd").Label("def").Trace("d").Jump("end")
           .Label("upd");
       return Increment(a).Jump("top").Label("end").Trace("after").Build();
     },
     {"1..1 ^for\\(; i < 3; i\\+\\+\\)$", "1..1 ^\\t\\tcontinue;$", "1..1 ^\\tbreak;$", "0..0 goto"},
     {"for(", "switch(x)", "case 9:", "case 32:", "continue;", "default:", "trace(\"d\");", "} // end switch", "break;",
      "} // end for", "trace(\"after\");"}},
    // A return in a for-in loop first pops the keys left: no statement of its own.
    {"return_inside_for_in",
     [] {
       return CAsm().Function("f", {"o"}, "fend").Var("o").Op(0x55).Label("top").Store(0).Null().Op(0x49).If("end")
           .Str("k").Reg(0).Op(0x1D).Var("k").Str("a").Op(0x49).Op(0x12).If("skip").Label("pop").Null().Op(0x49)
           .Op(0x12).If("pop").Int(1).Op(0x3E).Label("skip").Var("k").Op(0x26).Jump("top").Label("end").Int(0)
           .Op(0x3E).Label("fend").Build();
     },
     {"1..1 ^\\tfor\\(k in o\\)$", "1..1 ^\\t\\t\\treturn 1;$", "0..0 do", "0..0 underflow", "0..0 goto"}},
    // A for-in loop in a for-in loop takes its keys in a register of its own.
    {"for_in_in_a_for_in",
     [] {
       return CAsm().Var("o").Op(0x55).Label("top").Store(0).Null().Op(0x49).If("end").Str("k").Reg(0).Op(0x1D)
           .Var("o").Var("k").Op(0x4E).Op(0x55).Label("in").Store(4).Null().Op(0x49).If("next").Str("j").Reg(4)
           .Op(0x1D).Var("j").Op(0x26).Jump("in").Label("next").Jump("top").Label("end").Build();
     },
     {"1..1 ^for\\(k in o\\)$", "1..1 ^\\tfor\\(j in o\\[k\\]\\)$", "1..1 ^\\t\\ttrace\\(j\\);$", "0..0 while",
      "0..0 null"}},
    // A body that reads the key where it stands, with no variable assigned first: the loop names it.
    {"for_in_reading_its_key_in_place",
     [] {
       return CAsm().Var("o").Op(0x55).Label("top").Store(0).Null().Op(0x49).If("end").Var("t").Reg(0).Var("o")
           .Reg(0).Op(0x4E).Op(0x4F).Jump("top").Label("end").Build();
     },
     {"1..1 ^for\\(var _tmp1 in o\\)$", "1..1 ^\\tt\\[_tmp1\\] = o\\[_tmp1\\];$", "0..0 __for_in"}},
    // Tests first, then the else part, then the bodies: if / else if / else.
    {"if_chain_with_the_tests_first",
     [] {
       return CAsm().Var("a").If("ba").Var("b").If("bb").Trace("d").Jump("end").Label("ba").Trace("A").Jump("end")
           .Label("bb").Trace("B").Label("end").Trace("after").Build();
     },
     {"1..1 ^if\\(a\\)$", "1..1 ^else if\\(b\\)$", "1..1 ^else$", "0..0 goto"},
     {"if(a)", "trace(\"A\");", "else if(b)", "trace(\"B\");", "else", "trace(\"d\");", "trace(\"after\");"}},
    {"if_chain_without_an_else_part",
     [] {
       return CAsm().Var("a").If("ba").Var("b").If("bb").Jump("end").Label("ba").Trace("A").Jump("end").Label("bb")
           .Trace("B").Label("end").Build();
     },
     {"1..1 ^if\\(a\\)$", "1..1 ^else if\\(b\\)$", "0..0 ^\\t*else$", "0..0 goto"}},
    {"if_chain_of_values",
     [] {
       return CAsm().Str("v").Var("a").If("ba").Var("b").If("bb").Int(3).Jump("end").Label("ba").Int(1).Jump("end")
           .Label("bb").Int(2).Label("end").Op(0x1D).Build();
     },
     {"1..1 ^v = a \\? 1 : \\(b \\? 2 : 3\\);$"}},
    {"with_block", [] { return CAsm().Var("mc").With("end").Op(0x07).Label("end").Build(); },
     {"1..1 ^with\\(mc\\)$", "1..1 ^\\tstop\\(\\);$"}},
    {"try_catch_finally",
     [] {
       return CAsm().Try(0x03, "t", "c", "f", "e").Trace("try").Jump("c").Label("t").Var("e").Op(0x26).Label("c")
           .Trace("fin").Label("f").Build();
     },
     {"1..1 ^try$", "1..1 ^\\ttrace\\(\"try\"\\);$", "1..1 ^catch\\(e\\)$", "1..1 ^\\ttrace\\(e\\);$",
      "1..1 ^finally$", "1..1 ^\\ttrace\\(\"fin\"\\);$", "0..0 goto"}},
    // Without a Jump over it, the catch block's code runs after the try block's, before the finally block, on
    // every path that ends the try block normally; a path that jumps over it does not run it.
    {"try_that_runs_on_into_its_catch",
     [] {
       return CAsm().Try(0x03, "t", "c", "f", "e").Var("a").If("t").Trace("in").Label("t").Trace("cat").Label("c")
           .Trace("fin").Label("f").Build();
     },
     {"1..1 ^try$", "1..1 ^\\tif\\(!a\\)$", "1..1 ^\\t\\ttrace\\(\"in\"\\);$", "1..1 ^catch\\(e\\)$",
      "2..2 ^\\ttrace\\(\"cat\"\\);$", "1..1 ^finally$", "1..1 ^\\ttrace\\(\"fin\"\\);$", "0..0 goto"}},
    {"try_that_jumps_over_its_catch_on_one_path",
     [] {
       return CAsm().Try(0x01, "t", "c", "c", "e").Var("a").If("t").Trace("in").Jump("c").Label("t").Trace("cat")
           .Label("c").Trace("after").Build();
     },
     {"1..1 ^\\t\\ttrace\\(\"in\"\\);$", "1..1 ^\\t\\ttrace\\(\"cat\"\\);$", "1..1 ^\\ttrace\\(\"cat\"\\);$",
      "0..0 goto"},
     {"try", "if(!a)", "trace(\"in\");", "else", "trace(\"cat\");", "catch(e)", "trace(\"cat\");",
      "trace(\"after\");"}},
    // the branch that skips the rest of the try block jumps over the catch block too; the rest runs on into it,
    // and so does a function definition ending the try block (its body's return is the function's)
    {"try_whose_rest_runs_on_into_its_catch",
     [] {
       return CAsm().Try(0x03, "t", "c", "f", "e").Var("a").If("c").Trace("in").Label("t").Trace("cat").Label("c")
           .Trace("fin").Label("f").Try(0x01, "t2", "c2", "c2", "e2").Function("g", {}, "g").Int(1).Op(0x3E).Label("g")
           .Label("t2").Trace("cat2").Label("c2").Build();
     },
     {"1..1 ^\\tif\\(!a\\)$", "1..1 ^\\t\\ttrace\\(\"cat\"\\);$", "1..1 ^\\ttrace\\(\"cat\"\\);$",
      "2..2 ^\\ttrace\\(\"cat2\"\\);$", "0..0 goto", "0..0 ^\\t*else$", "0..0 underflow"},
     {"try", "if(!a)", "trace(\"in\");", "trace(\"cat\");", "catch(e)", "trace(\"cat\");", "finally",
      "trace(\"fin\");", "try", "function g()", "trace(\"cat2\");", "catch(e2)", "trace(\"cat2\");"}},
    // for (i = 0; i < 8200; i++) { i; }: the value each round leaves on the stack does not take the step out of
    // the loop
    {"loop_that_leaves_a_value_each_round",
     [] {
       return CAsm().Set("i", 0).Label("top").Var("i").Int(8200).Op(0x48).Op(0x12).If("end").Var("i").Str("i")
           .Var("i").Op(0x50).Op(0x1D).Jump("top").Label("end").Build();
     },
     {"1..1 ^\\ti\\+\\+;$", "0..0 ^i\\+\\+;$", "0..0 goto"}},
    {"ternary", [] {
       return CAsm().Str("v").Var("c").If("t").Int(2).Jump("e").Label("t").Int(1).Label("e").Op(0x1D).Build();
     },
     {"1..1 ^v = c \\? 1 : 2;$"}},
    {"float_and_double_values", [] {
       return CAsm().Str("f").Flt(2.75f).Op(0x1D).Str("d").Dbl(0.5).Op(0x1D).Str("z").Dbl(0).Op(0x1D).Str("p")
           .Dbl(3.14159265).Op(0x1D).Str("e").Dbl(1e21).Op(0x1D).Str("n").Dbl(-std::numeric_limits<double>::infinity())
           .Op(0x1D).Build();
     },
     {"1..1 ^f = 2.75;$", "1..1 ^d = 0.5;$", "1..1 ^z = 0;$", "1..1 ^p = 3.14159265;$", "1..1 ^e = 1e\\+21;$",
      "1..1 ^n = -Infinity;$"}},
    // getURL and getURL2 print the load the source wrote: getURL2's flags hold the send method in bits 0-1, a
    // sprite target in bit 6 and a load of variables in bit 7; a target "_levelN" is a level.
    {"loads_as_the_source_wrote_them",
     [] {
       auto url2 = [](CAsm& a, uint8_t flags) -> CAsm& { return a.Act(0x9A, {flags}); };
       CAsm a;
       url2(a.Str("a.html").Str("_blank"), 0x00);
       url2(a.Str("a.php").Str("_self"), 0x01);
       url2(a.Str("a.php").Str(""), 0x02);
       url2(a.Str("b.swf").Var("mc"), 0x40);
       url2(a.Str("").Var("mc"), 0x40);
       url2(a.Str("v.txt").Str("mc"), 0xC2);
       url2(a.Str("v.txt").Str("_level0"), 0x80);
       url2(a.Str("a.swf").Str("_level").Var("n").Op(0x47), 0x00);
       url2(a.Str("a.swf").Str("_level").Var("n").Op(0x21), 0x00);  // the string add of a Flash 4 movie
       url2(a.Str("").Str("_level2"), 0x00);
       auto url = [](CAsm& b, const std::string& u, const std::string& t) -> CAsm& {
         Bytes data(u.begin(), u.end());
         data.push_back(0);
         data.insert(data.end(), t.begin(), t.end());
         data.push_back(0);
         return b.Act(0x83, data);
       };
       url(a, "FSCommand:quit", "");
       url(a, "FSCommand:fullscreen", "true");
       url(a, "a.swf", "_level1");
       url(a, "", "_level3");
       return url(a, "http://x.org/", "").Build();
     },
     {"1..1 ^getURL\\(\"a.html\",\"_blank\"\\);$", "1..1 ^getURL\\(\"a.php\",\"_self\",\"GET\"\\);$",
      "1..1 ^getURL\\(\"a.php\",\"\",\"POST\"\\);$", "1..1 ^loadMovie\\(\"b.swf\",mc\\);$",
      "1..1 ^unloadMovie\\(mc\\);$", "1..1 ^loadVariables\\(\"v.txt\",\"mc\",\"POST\"\\);$",
      "1..1 ^loadVariablesNum\\(\"v.txt\",0\\);$", "2..2 ^loadMovieNum\\(\"a.swf\",n\\);$",
      "1..1 ^unloadMovieNum\\(2\\);$", "1..1 ^fscommand\\(\"quit\"\\);$",
      "1..1 ^fscommand\\(\"fullscreen\",\"true\"\\);$", "1..1 ^loadMovieNum\\(\"a.swf\",1\\);$",
      "1..1 ^unloadMovieNum\\(3\\);$", "1..1 ^getURL\\(\"http://x.org/\"\\);$", "0..0 GET.*GET"}},
    // The functions of the language the string, character and conversion actions compile from.
    {"function_names_of_the_language",
     [] {
       CAsm a;
       for (const uint8_t code : {0x14, 0x31, 0x32, 0x36, 0x33, 0x37, 0x4A, 0x4B}) a.Var("s").Op(code).Op(0x26);
       return a.Op(0x08).Build();
     },
     {"1..1 ^trace\\(length\\(s\\)\\);$", "1..1 ^trace\\(mblength\\(s\\)\\);$", "1..1 ^trace\\(ord\\(s\\)\\);$",
      "1..1 ^trace\\(mbord\\(s\\)\\);$", "1..1 ^trace\\(chr\\(s\\)\\);$", "1..1 ^trace\\(mbchr\\(s\\)\\);$",
      "1..1 ^trace\\(Number\\(s\\)\\);$", "1..1 ^trace\\(String\\(s\\)\\);$", "1..1 ^toggleHighQuality\\(\\);$"}},
    // startDrag pops its rectangle bottom first; duplicateMovieClip's depth had 16384 added by the compiler.
    {"drag_rectangle_and_clone_depth",
     [] {
       return CAsm().Int(1).Int(2).Int(3).Int(4).Int(1).Bool(true).Str("mc").Op(0x27).Var("mc").Str("copy").Int(5)
           .Int(16384).Op(0x47).Op(0x24).Var("mc").Str("copy2").Var("d").Int(1).Op(0x47).Int(16384).Op(0x47)
           .Op(0x24).Var("mc").Str("copy3").Int(16384).Var("d").Int(2).Op(0x47).Op(0x47).Op(0x24)  // base first
           .Var("mc").Str("copy4").Var("n").Int(16384).Op(0x47).Var("d").Op(0x47).Op(0x24)           // no base
           .Build();
     },
     {"1..1 ^startDrag\\(\"mc\",true,1,2,3,4\\);$", "1..1 ^duplicateMovieClip\\(mc,\"copy\",5\\);$",
      "1..1 ^duplicateMovieClip\\(mc,\"copy2\",d \\+ 1\\);$", "1..1 ^duplicateMovieClip\\(mc,\"copy3\",d \\+ 2\\);$",
      "1..1 ^duplicateMovieClip\\(mc,\"copy4\",n \\+ 16384 \\+ d\\);$"}},
    // Flash ends the if around a class definition at the Pop of its last call.
    {"call_ending_an_if_stays_inside",
     [] {
       return CAsm().Var("c").If("end").Set("x", 1).Int(1).Null().Var("o").Int(3).Str("ASSetPropFlags").Op(0x3D)
           .Label("end").Op(0x17).Trace("after").Build();
     },
     {"1..1 ^if\\(!c\\)$", "1..1 ^\\tASSetPropFlags\\(o,null,1\\);$", "1..1 ^trace\\(\"after\"\\);$"}},
    // Names that are no identifiers are looked up by their text; a dotted path of identifiers is the language's.
    {"names_that_are_no_identifiers",
     [] {
       return CAsm().Str(". => ").Str(".").Op(0x1C).Op(0x47).Op(0x26).Str("/:x").Op(0x1C).Op(0x26).Str("_root.a")
           .Op(0x1C).Op(0x26).Str("../x").Int(1).Op(0x1D).Build();
     },
     {"1..1 ^trace\\(\". => \" \\+ eval\\(\".\"\\)\\);$", "1..1 ^trace\\(eval\\(\"/:x\"\\)\\);$",
      "1..1 ^trace\\(_root\\.a\\);$", "1..1 ^set\\(\"\\.\\./x\", 1\\);$"}},
    // A value read before a statement that changes it keeps the value it read: the postfix and prefix forms in
    // the expression, an assignment the source used as a value in place, a temporary where neither fits.
    {"postfix_value_assigned", [] { return CAsm().Str("b").Var("i").Str("i").Var("i").Op(0x50).Op(0x1D).Op(0x1D).Build(); },
     {"1..1 ^b = i\\+\\+;$", "0..0 ^i\\+\\+;"}},
    {"postfix_value_traced", [] { return CAsm().Var("i").Str("i").Var("i").Op(0x51).Op(0x1D).Op(0x26).Build(); },
     {"1..1 ^trace\\(i--\\);$", "1..1 i--"}},
    {"postfix_member_value",
     [] {
       return CAsm().Str("b").Var("o").Str("p").Op(0x4E).Var("o").Str("p").Var("o").Str("p").Op(0x4E).Op(0x50)
           .Op(0x4F).Op(0x1D).Build();
     },
     {"1..1 ^b = o\\.p\\+\\+;$", "0..0 ^o\\.p"}},
    {"prefix_value_through_register0",
     [] {
       return CAsm().Str("c").Str("i").Var("i").Op(0x51).Store(0).Op(0x1D).Reg(0).Int(5).Op(0x47).Op(0x1D).Str("j")
           .Str("i").Var("i").Op(0x50).Store(0).Op(0x1D).Reg(0).Op(0x1D).Build();
     },
     {"1..1 ^c = --i \\+ 5;$", "1..1 ^j = \\+\\+i;$", "0..0 ^i"}},
    {"postfix_in_a_condition",
     [] {
       return CAsm().Var("stage").Var("n").Str("n").Var("n").Op(0x50).Op(0x1D).Op(0x49).Op(0x12).If("end")
           .Trace("t").Label("end").Build();
     },
     {"1..1 ^if\\(stage == n\\+\\+\\)$", "0..0 ^n"}},
    {"postfix_on_a_member_indexed_by_a_call",
     [] {
       return CAsm().Str("d").Var("arr").Int(0).Str("f").Op(0x3D).Store(0).Op(0x4E).Var("arr").Reg(0).Var("arr")
           .Reg(0).Op(0x4E).Op(0x50).Op(0x4F).Op(0x1D).Build();
     },
     {"1..1 ^var _local0 = f\\(\\);$", "1..1 ^d = arr\\[_local0\\]\\+\\+;$", "1..1 f\\(\\)"}},
    {"assignment_used_as_a_value_is_made_once",
     [] {
       return CAsm().Var("m").Str("x").Str("m").Int(0).Str("create").Op(0x3D).Store(0).Op(0x1D).Reg(0).Str("x")
           .Op(0x4E).Int(5).Op(0x47).Op(0x4F).Build();
     },
     {"1..1 ^m\\.x = \\(m = create\\(\\)\\)\\.x \\+ 5;$", "1..1 create"}},
    {"prefix_through_a_duplicate",
     [] {
       return CAsm().Var("t").Var("x").Op(0x50).Op(0x4C).Str("x").Op(0x4D).Op(0x1D).Op(0x48).Op(0x12).If("end")
           .Trace("in").Label("end").Build();
     },
     {"1..1 ^if\\(t < \\+\\+x\\)$", "0..0 ^x"}},
    {"register_steps_in_a_function",
     [] {
       return CAsm().Function2("f", 0, {{1, "n"}}, "end").Label("top").Reg(1).Op(0x51).Store(1).Int(0).Op(0x67)
           .Op(0x12).If("out").Reg(1).Op(0x26).Jump("top").Label("out").Reg(1).Reg(1).Op(0x50).Store(1).Op(0x17)
           .Op(0x26).Label("end").Build();
     },
     {"1..1 ^\\twhile\\(--n > 0\\)$", "1..1 ^\\ttrace\\(n\\+\\+\\);$", "0..0 ^\\t+n"}},
    {"read_kept_in_a_temporary",
     [] {
       return CAsm().Str("j").Var("x").Int(2).Op(0x0C).Str("x").Int(3).Op(0x1D).Int(1).Op(0x47).Op(0x1D).Build();
     },
     {"1..1 ^var _tmp1 = x \\* 2;$", "1..1 ^x = 3;$", "1..1 ^j = _tmp1 \\+ 1;$"},
     {"var _tmp1", "x = 3;", "j = _tmp1"}},
    {"call_made_before_a_statement",
     [] { return CAsm().Str("j").Int(0).Str("f").Op(0x3D).Trace("t").Op(0x1D).Build(); },
     {"1..1 ^var _tmp1 = f\\(\\);$", "1..1 ^j = _tmp1;$"}, {"var _tmp1 = f();", "trace(\"t\");", "j = _tmp1;"}},
    // Values some compilers leave on the stack: what they do is printed in its place.
    {"values_left_on_the_stack",
     [] {
       return CAsm().Int(0).Var("o").Str("m").Op(0x52).Trace("t").Str("so").Op(0x3B).Build();
     },
     {"1..1 ^o\\.m\\(\\);$", "1..1 ^delete so;$", "0..0 _tmp"}, {"o.m();", "trace(\"t\");", "delete so;"}},
    // Malformed input prints a comment and goes on.
    {"jump_into_an_action", [] { return CAsm().Act(0x99, {0xFE, 0xFF}).Trace("after").Build(); },
     {"1..1 goto label_bad_target", "1..1 ^trace\\(\"after\"\\);$"}},
    {"jump_to_itself", [] { return CAsm().Label("l").Jump("l").Trace("after").Build(); },
     {"1..1 ^while\\(true\\)$", "1..1 ^trace\\(\"after\"\\);$"}},
    // Values read below the stack are undefined, as the player reads them: set(undefined, undefined),
    // delete undefined.o, and no empty operand.
    {"stack_underflow",
     [] { return CAsm().Op(0x26).Op(0x1D).Str("o").Op(0x3A).Op(0x17).Trace("after").Build(); },
     {"1..1 ^// stack underflow", "1..1 ^trace\\(undefined\\);$", "1..1 ^set\\(undefined, undefined\\);$",
      "1..1 ^delete undefined\\.o;$", "1..1 ^trace\\(\"after\"\\);$", "0..0 \\(,|, \\)|\\(\\)|delete \\."}},
    // Class definitions in action form: the prototype Extends makes, the interfaces ImplementsOp names.
    {"extends_and_implements",
     [] {
       return CAsm().Var("_global").Str("B").Op(0x4E).Var("A").Op(0x69)
           .Var("I").Var("J").Int(2).Var("_global").Str("B").Op(0x4E).Op(0x2C).Trace("after").Build();
     },
     {"1..1 ^_global\\.B\\.prototype = \\{__proto__:A\\.prototype, __constructor__:A\\};$",
      "1..1 ^// _global\\.B implements J,I$", "1..1 ^trace\\(\"after\"\\);$", "0..0 extends"}},
    {"truncated_list", [] { return Bytes{0x96, 0x09, 0x00, 0x00, 'a'}; }, {"1..1 ends inside an action"}},
};

class Decompile : public ::testing::TestWithParam<DecompileCase> {};

TEST_P(Decompile, PrintsItsLines) {
  const DecompileCase& c = GetParam();
  const Bytes bytes = c.build();
  const std::string text = DecompileActionBytes(bytes, 0);
  for (const std::string& pattern : c.patterns) EXPECT_EQ(as_test::CheckPattern(text, pattern), "") << text;
  size_t at = 0;
  for (const std::string& part : c.order) {
    at = text.find(part, at);
    ASSERT_NE(at, std::string::npos) << part << " out of order in\n" << text;
    at += part.size();
  }
  EXPECT_TRUE(as_test::Balanced(text)) << text;
}

INSTANTIATE_TEST_SUITE_P(All, Decompile, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Forms the source wrote that the byte code spells out, and the layout of blocks: each list prints exactly so.
struct ExactCase {
  const char* name;
  std::function<Bytes()> build;
  const char* text;
};

// while (i < 10) { trace("a"); [if (c) continue;] i++; } after i = 0
Bytes CountedWhile(bool withContinue) {
  CAsm a;
  a.Set("i", 0).Label("top").Var("i").Int(10).Op(0x48).Op(0x12).If("end").Trace("a");
  if (withContinue) a.Var("c").If("top");
  return Increment(a).Jump("top").Label("end").Build();
}

const ExactCase kExact[] = {
    {"compound_assignments",
     [] {
       return CAsm().Str("x").Var("x").Var("y").Op(0x47).Op(0x1D)                       // x = x + y
           .Var("o").Str("a").Var("o").Str("a").Op(0x4E).Int(2).Op(0x0C).Op(0x4F)       // o.a = o.a * 2
           .Int(0).Store(1).Op(0x17).Reg(1).Var("y").Op(0x0B).Store(1).Op(0x17)         // r1 = r1 - y
           .Str("x").Var("y").Var("x").Op(0x47).Op(0x1D)                                // x = y + x
           .Str("x").Var("x").Var("y").Op(0x49).Op(0x1D)                                // x = x == y
           .Str("x").Var("x").Var("y").Var("z").Op(0x47).Op(0x0C).Op(0x1D)              // x = x * (y + z)
           .Build();
     },
     "x += y;\no.a *= 2;\nvar _local1 = 0;\n_local1 -= y;\nx = y + x;\nx = x == y;\nx *= y + z;\n"},
    {"bitwise_not", [] { return CAsm().Str("b").Var("a").Dbl(4294967295.0).Op(0x62).Op(0x1D).Build(); }, "b = ~a;\n"},
    {"for_loop_from_init_and_last_step", [] { return CountedWhile(false); },
     "for(i = 0; i < 10; i++)\n{\n\ttrace(\"a\");\n} // end for\n"},
    // for (i = 0; i < 10; i++) as Ming lays it out: a jump over the update to the test, the body jumping back
    // to the update
    {"for_loop_with_its_update_first",
     [] {
       CAsm a;
       a.Set("i", 0).Jump("test").Label("update");
       return Increment(a).Label("test").Var("i").Int(10).Op(0x48).Op(0x12).If("end").Trace("a").Jump("update")
           .Label("end").Build();
     },
     "for(i = 0; i < 10; i++)\n{\n\ttrace(\"a\");\n} // end for\n"},
    // !(a == b) as the compilers write a != b, in a value and in a test; !(a < b) stays (NaN)
    {"negated_equality",
     [] {
       return CAsm().Str("x").Var("a").Var("b").Op(0x49).Op(0x12).Op(0x1D)
           .Str("y").Var("a").Var("b").Op(0x66).Op(0x12).Op(0x1D)
           .Str("z").Var("a").Var("b").Op(0x48).Op(0x12).Op(0x1D)
           .Var("a").Var("b").Op(0x49).If("skip").Trace("t").Label("skip").Build();
     },
     "x = a != b;\ny = a !== b;\nz = !(a < b);\nif(a != b)\n{\n\ttrace(\"t\");\n} // end if\n"},
    // for (a[i++] in o) as Flash writes it: each key is stored at the target, the index stepped there
    {"for_in_target_with_a_step",
     [] {
       CAsm a;
       a.Var("o").Op(0x55).Label("top").Store(0).Null().Op(0x49).If("end").Var("a").Var("i");
       return Increment(a).Reg(0).Op(0x4F).Trace("x").Jump("top").Label("end").Build();
     },
     "for(a[i++] in o)\n{\n\ttrace(\"x\");\n} // end for\n"},
    // Flash 5's Enumerate takes the object's name, or the object itself where the loop names an expression
    {"for_in_by_name_and_by_value",
     [] {
       CAsm a;
       a.Str("o").Op(0x46).Label("t1").Store(0).Null().Op(0x49).If("e1").Str("k").Reg(0).Op(0x1D).Trace("x")
           .Jump("t1").Label("e1");
       return a.Var("a").Str("b").Op(0x4E).Op(0x46).Label("t2").Store(0).Null().Op(0x49).If("e2").Str("k").Reg(0)
           .Op(0x1D).Trace("y").Jump("t2").Label("e2").Build();
     },
     "for(k in o)\n{\n\ttrace(\"x\");\n} // end for\nfor(k in a.b)\n{\n\ttrace(\"y\");\n} // end for\n"},
    // what Enumerate leaves on top, taken as a value, is the key a for-in loop takes first (null when none)
    {"enumerate_taken_as_a_value", [] { return CAsm().Str("k").Str("o").Op(0x46).Op(0x1D).Build(); },
     "k = (function(){for(var k in o) return k; return null;})();\n"},
    // var /:x = 1 and var "a b" = 2 have no var statement of their own
    {"define_local_by_path",
     [] { return CAsm().Str("/:x").Int(1).Op(0x3C).Str("a b").Int(2).Op(0x3C).Str("n").Int(3).Op(0x3C).Build(); },
     "set(\"/:x\", 1);\nset(\"a b\", 2);\nvar n = 3;\n"},
    {"a_continue_keeps_the_while", [] { return CountedWhile(true); },
     "i = 0;\nwhile(i < 10)\n{\n\ttrace(\"a\");\n\tif(c)\n\t{\n\t\tcontinue;\n\t} // end if\n\ti++;\n} // end while\n"},
    {"else_if",
     [] {
       return CAsm().Var("a").Op(0x12).If("second").Trace("yes").Jump("end").Label("second").Var("b").Op(0x12)
           .If("end").Trace("no").Label("end").Build();
     },
     "if(a)\n{\n\ttrace(\"yes\");\n} // end if\nelse if(b)\n{\n\ttrace(\"no\");\n} // end if\n"},
    {"one_statement_a_line", [] { return CAsm().Goto(4).Op(0x06).Goto(7).Build(); },
     "gotoAndPlay(5);\ngotoAndStop(8);\n"},
    {"constants_pushed_and_dropped",
     [] { return CAsm().Bool(false).Op(0x17).Str("MAIN").Op(0x17).Int(3).Op(0x17).Var("o").Op(0x17).Build(); },
     "o;\n"},
    {"tell_target_blocks",
     [] {
       const Bytes mc = {'m', 'c', 0}, none = {0};
       return CAsm().Act(0x8B, mc).Op(0x06).Act(0x8B, none).Trace("after")                  // a statement follows
           .Act(0x8B, mc).Op(0x06).Act(0x8B, none)                                           // an if follows
           .Var("a").Op(0x12).If("skip").Act(0x8B, mc).Op(0x07).Act(0x8B, none).Label("skip")  // the if closes
           .Function("f", {}, "end").Act(0x8B, mc).Op(0x07).Act(0x8B, none).Label("end")       // the function closes
           .Act(0x8B, mc).Op(0x06).Act(0x8B, none)                                           // the script ends
           .Build();
     },
     "tellTarget(\"mc\")\n{\n\tplay();\n}\n\ntrace(\"after\");\ntellTarget(\"mc\")\n{\n\tplay();\n}\n\nif(a)\n{\n\ttellTarget(\"mc\")\n\t{\n\t\tstop();\n\t}\n"
     "} // end if\nfunction f()\n{\n\ttellTarget(\"mc\")\n\t{\n\t\tstop();\n\t}\n}\ntellTarget(\"mc\")\n{\n\tplay();\n}\n\n"},
    // The string actions compare and join the texts of their operands, numbers too: == < > + would not.
    {"string_operators",
     [] {
       return CAsm().Str("x").Int(1).Int(2).Op(0x21).Op(0x1D)                           // "12", not 3
           .Str("x").Int(5).Str("5.0").Op(0x13).Op(0x12).Op(0x1D)                       // true: the texts differ
           .Str("x").Int(10).Int(9).Op(0x29).Op(0x1D)                                   // true: "10" sorts first
           .Str("x").Var("a").Var("b").Op(0x68).Var("c").Op(0x13).Op(0x1D)
           .Build();
     },
     "x = 1 add 2;\nx = !(5 eq \"5.0\");\nx = 10 lt 9;\nx = a gt b eq c;\n"},
    // x op= y and x++ evaluate x once: a target whose actions call something twice keeps both calls. Increment
    // makes a number of its operand before it adds 1 (+ would join a text).
    {"compound_forms_of_targets_that_call",
     [] {
       return CAsm().Int(0).Str("f").Op(0x3D).Str("a").Int(0).Str("f").Op(0x3D).Str("a").Op(0x4E).Int(2).Op(0x0C)
           .Op(0x4F)                                                                    // f().a = f().a * 2
           .Var("o").Int(0).Str("g").Op(0x3D).Var("o").Int(0).Str("g").Op(0x3D).Op(0x4E).Op(0x50).Op(0x4F)
           .Str("y").Var("x").Op(0x50).Op(0x1D).Str("y").Var("x").Op(0x51).Op(0x1D)
           .Build();
     },
     "f().a = f().a * 2;\no[g()] = Number(o[g()]) + 1;\ny = Number(x) + 1;\ny = x - 1;\n"},
    // A value read before a call and used after it keeps what it read: the call may write the variable. So do
    // values read before a set() of a computed name, a delete of the name, and the actions of a frame called;
    // a trace, a conversion and a constructor leave them as they are.
    {"values_read_before_a_call",
     [] {
       const Bytes frame = {0, '3', 0};
       return CAsm().Var("x").Int(0).Str("f").Op(0x3D).Op(0x17).Op(0x26)                  // f(), then x
           .Var("o").Str("a").Op(0x4E).Int(0).Var("o").Str("m").Op(0x52).Op(0x17).Int(1).Op(0x47).Op(0x26)
           .Var("x").Str("y").Int(0).Str("f").Op(0x3D).Op(0x1D).Op(0x26)                  // y = f()
           .Var("x").Var("n").Int(1).Op(0x1D).Op(0x26)                                    // set(n, 1)
           .Var("x").Str("x").Op(0x3B).Op(0x17).Op(0x26)                                  // delete x
           .Var("x").Act(0x96, frame).Act(0x9E, {}).Op(0x26)                              // call("3")
           .Var("x").Trace("t").Op(0x26)
           .Var("x").Str("y").Var("z").Op(0x4A).Op(0x1D).Op(0x26)
           .Var("x").Str("y").Int(0).Str("C").Op(0x40).Op(0x1D).Op(0x26)
           .Build();
     },
     "var _tmp1 = x;\nf();\ntrace(_tmp1);\nvar _tmp2 = o.a;\no.m();\ntrace(_tmp2 + 1);\nvar _tmp3 = x;\ny = f();\n"
     "trace(_tmp3);\nvar _tmp4 = x;\nset(n, 1);\ntrace(_tmp4);\nvar _tmp5 = x;\ndelete x;\ntrace(_tmp5);\n"
     "var _tmp6 = x;\ncall(\"3\");\ntrace(_tmp6);\ntrace(\"t\");\ntrace(x);\ny = Number(z);\ntrace(x);\n"
     "y = new C();\ntrace(x);\n"},
    // A call made into a temporary ahead of the expression that uses it (a statement follows, its value is used
    // twice, Flash 4's And evaluates both operands) comes after the reads the actions made before it.
    {"reads_before_a_call_made_early",
     [] {
       return CAsm().Var("x").Int(0).Str("f").Op(0x3D).Trace("t").Op(0x47).Op(0x26)
           .Var("x").Int(0).Str("f").Op(0x3D).Op(0x4C).Op(0x0C).Op(0x47).Op(0x26)
           .Str("r").Var("a").Int(0).Str("f").Op(0x3D).Op(0x10).Op(0x1D)
           .Build();
     },
     "var _tmp1 = x;\nvar _tmp2 = f();\ntrace(\"t\");\ntrace(_tmp1 + _tmp2);\nvar _tmp3 = x;\nvar _tmp4 = f();\n"
     "trace(_tmp3 + _tmp4 * _tmp4);\nvar _tmp5 = a;\nvar _tmp6 = f();\nr = Boolean(Number(_tmp5) && Number(_tmp6));\n"},
    // A value pushed before a branch (the subject of a switch, compiled as its copies) is no value to keep in
    // a temporary inside one arm: the other arms would read a temporary never assigned. Inside a tellTarget
    // block a name is the target's variable, not the one read before it.
    {"values_pushed_before_an_arm_stay_out_of_it",
     [] {
       const Bytes mc = {'m', 'c', 0}, none = {0};
       return CAsm().Var("num").Op(0x4C).Int(1).Op(0x66).If("c1").Op(0x4C).Int(2).Op(0x66).If("c2").Jump("e")
           .Label("c1").Set("num", 5).Jump("e").Label("c2").Trace("two").Label("e").Op(0x17)
           .Var("x").Act(0x8B, mc).Set("x", 1).Act(0x8B, none).Op(0x26)
           .Build();
     },
     "if(num === 1)\n{\n\tnum = 5;\n} // end if\nelse if(num === 2)\n{\n\ttrace(\"two\");\n} // end if\nnum;\n"
     "tellTarget(\"mc\")\n{\n\tx = 1;\n}\n\ntrace(x);\n"},
    // 0 + o converts o (valueOf, "0" before a string); 0 - o is how -o compiles; a negative zero keeps its sign.
    {"zero_operands_and_negative_zero",
     [] {
       return CAsm().Str("x").Int(0).Var("o").Op(0x47).Op(0x1D).Str("x").Dbl(0.0).Var("o").Op(0x0A).Op(0x1D)
           .Str("x").Int(0).Var("o").Op(0x0B).Op(0x1D)
           .Str("x").Dbl(-0.0).Op(0x1D).Str("x").Int(1).Flt(-0.0f).Op(0x0D).Op(0x1D).Str("x").Dbl(0.0).Op(0x1D)
           .Build();
     },
     "x = 0 + o;\nx = 0 + Number(o);\nx = -o;\nx = -0;\nx = 1 / -0;\nx = 0;\n"},
    // A Play or Stop that a branch goes to runs on every path there: it is no part of the goto before it.
    {"goto_before_a_play_a_branch_goes_to",
     [] {
       return CAsm().Var("a").Op(0x12).If("join").Goto(4).Label("join").Op(0x06)
           .Var("b").Op(0x12).If("join2").Act(0x8C, {'l', 0}).Label("join2").Op(0x07).Goto(6).Op(0x06).Build();
     },
     "if(a)\n{\n\tgotoAndStop(5);\n} // end if\nplay();\nif(b)\n{\n\tgotoAndStop(\"l\");\n} // end if\nstop();\n"
     "gotoAndPlay(7);\n"},
    // Not twice makes the boolean of a value (Boolean(x) compiles so): it stays unless the value is a boolean
    // already; a branch drops it. < and > make undefined when an operand is NaN, and !!(a < b) false.
    {"double_negation",
     [] {
       return CAsm().Str("r").Var("x").Op(0x12).Op(0x12).Op(0x1D)                        // Boolean(x)
           .Str("r").Int(5).Op(0x12).Op(0x12).Op(0x1D)
           .Str("r").Var("a").Var("b").Op(0x49).Op(0x12).Op(0x12).Op(0x1D)              // a == b
           .Str("r").Bool(true).Op(0x12).Op(0x12).Op(0x1D)
           .Str("r").Var("x").Op(0x12).Op(0x12).Op(0x12).Op(0x1D)                       // !x
           .Var("x").Op(0x12).Op(0x12).Op(0x12).If("skip").Trace("t").Label("skip")      // if (x)
           .Str("r").Var("a").Var("b").Op(0x48).Op(0x12).Op(0x12).Op(0x1D)              // !(a >= b)
           .Var("a").Var("b").Op(0x67).Op(0x12).Op(0x12).Op(0x26)
           .Str("r").Var("a").Var("b").Op(0x0F).Op(0x12).Op(0x12).Op(0x1D)
           .Build();
     },
     "r = !!x;\nr = !!5;\nr = a == b;\nr = true;\nr = !x;\nif(x)\n{\n\ttrace(\"t\");\n} // end if\n"
     "r = !!(a < b);\ntrace(!!(a > b));\nr = !!(Number(a) < Number(b));\n"},
    // CallFunction and NewObject look their function up by name: a computed name goes through eval.
    {"call_and_new_by_name",
     [] {
       return CAsm().Int(0).Str("f").Str("1").Op(0x21).Op(0x3D).Op(0x17)                  // the function f1
           .Str("x").Int(0).Str("F").Var("n").Op(0x47).Op(0x40).Op(0x1D)                  // a new F + n
           .Int(0).Var("o").Str("m").Op(0x4E).Op(0x3D).Op(0x17)                           // the function o.m names
           .Int(0).Str("@estr").Op(0x3D).Op(0x17)
           .Str("x").Int(7).Int(1).Str("f").Op(0x3D).Op(0x1D)                             // named as it stands
           .Str("x").Int(0).Str("Array").Op(0x40).Op(0x1D)
           .Build();
     },
     "eval(\"f\" add \"1\")();\nx = new (eval(\"F\" + n))();\neval(o.m)();\neval(\"@estr\")();\nx = f(7);\n"
     "x = new Array();\n"},
    // InitArray makes an array whatever the name Array holds: the literal, never a call of the constructor.
    {"array_literals",
     [] {
       return CAsm().Str("x").Int(0).Op(0x42).Op(0x1D)
           .Str("x").Int(5).Int(1).Op(0x42).Op(0x1D)
           .Str("x").Int(2).Int(1).Int(2).Op(0x42).Op(0x1D)
           .Str("x").Int(2).Int(1).Int(2).Str("Array").Op(0x40).Op(0x1D)
           .Build();
     },
     "x = [];\nx = [5];\nx = [1,2];\nx = new Array(1,2);\n"},
    // Flash 4's Add, Equals and Less convert their operands to numbers, and its And and Or test the numbers and
    // evaluate both operands: + == < would join or compare texts, && || would leave the second operand out.
    {"flash4_operators_on_numbers",
     [] {
       return CAsm().Str("x").Var("a").Var("b").Op(0x0A).Op(0x1D)                        // "5" + "3" is 8
           .Str("x").Var("a").Int(1).Op(0x0A).Op(0x1D)
           .Str("x").Var("a").Int(0).Op(0x0E).Op(0x1D)                                  // undefined is 0
           .Str("x").Var("a").Str("7").Op(0x0E).Op(0x1D)                                // a text spelling 7
           .Str("x").Var("a").Var("b").Op(0x0F).Op(0x1D)                                // "10" < "9" is false
           .Str("x").Var("a").Int(9).Op(0x0F).Op(0x1D)                                  // 9 makes it numeric
           .Str("x").Var("a").Int(1).Op(0x0A).Var("b").Op(0x0F).Op(0x1D)
           .Str("x").Var("a").Var("b").Op(0x10).Op(0x1D)                                // a boolean
           .Str("x").Var("a").Var("b").Op(0x11).Op(0x12).Op(0x1D)
           .Str("x").Var("a").Int(0).Str("f").Op(0x3D).Op(0x11).Op(0x1D)                // f() runs whatever a is
           .Var("a").Int(1).Op(0x0E).Var("b").Int(2).Op(0x0F).Op(0x10).Op(0x12).If("skip")  // if (a == 1 and b < 2)
           .Trace("t").Label("skip")
           .Build();
     },
     "x = Number(a) + Number(b);\nx = Number(a) + 1;\nx = Number(a) == 0;\nx = Number(a) == 7;\n"
     "x = Number(a) < Number(b);\nx = a < 9;\nx = Number(a) + 1 < b;\nx = Boolean(Number(a) && Number(b));\n"
     "x = !(Number(a) || Number(b));\nvar _tmp1 = a;\nvar _tmp2 = f();\nx = Boolean(Number(_tmp1) || Number(_tmp2));\n"
     "if(Number(a) == 1 && b < 2)\n{\n\ttrace(\"t\");\n} // end if\n"},
    // StackSwap uses two values the other way round: when one does something, the one evaluated first stays first.
    {"swapped_values_keep_their_order",
     [] {
       return CAsm().Int(0).Str("f").Op(0x3D).Var("g").Op(0x4D).Op(0x0B).Op(0x26)       // f(), then g read
           .Var("g").Int(0).Str("f").Op(0x3D).Op(0x4D).Op(0x0B).Op(0x26)                // g read, then f()
           .Var("a").Int(1).Op(0x4D).Op(0x0B).Op(0x26)                                  // nothing to keep
           .Build();
     },
     "var _tmp1 = f();\ntrace(g - _tmp1);\nvar _tmp2 = g;\nvar _tmp3 = f();\ntrace(_tmp3 - _tmp2);\ntrace(1 - a);\n"},
    // The second operand of && runs only when the first is true: nothing of it becomes a statement before the if.
    {"second_operand_of_a_short_circuit_stays_in_it",
     [] {
       return CAsm().Function2("f", 0, {}, "end")                                          // (r = g()) > 0
           .Var("a").Op(0x4C).Op(0x12).If("j").Op(0x17).Int(0).Str("g").Op(0x3D).Store(4).Int(0).Op(0x67)
           .Label("j").Op(0x12).If("skip").Trace("t").Label("skip").Label("end")
           .Var("b").Op(0x4C).If("k").Op(0x17).Int(0).Str("h").Op(0x3D).Op(0x4C).Op(0x0C)    // h() twice, once
           .Label("k").Op(0x26)
           .Build();
     },
     "function f()\n{\n\tvar _local4;\n\tif(a && (_local4 = g()) > 0)\n\t{\n\t\ttrace(\"t\");\n\t} // end if\n}\n"
     "var _tmp1;\ntrace(b || (_tmp1 = h()) * _tmp1);\n"},
    // GotoFrame2's scene bias is added to the frame's number: + would join it to a frame held as a text.
    {"scene_bias_adds_to_the_frame_number",
     [] { return CAsm().Var("n").Act(0x9F, {3, 5, 0}).Str("4").Act(0x9F, {2, 5, 0}).Build(); },
     "gotoAndPlay(Number(n) + 5);\ngotoAndStop(4 + 5);\n"},
    // A variable or a key spelt as a word of the language is looked up by its text: true, new, and read as the
    // language's own. After a dot the compilers take such words as names.
    {"names_spelt_as_words_of_the_language",
     [] {
       return CAsm().Str("true").Op(0x1C).Op(0x26).Str("for").Int(1).Op(0x1D).Str("x").Str("new").Int(1).Int(1)
           .Op(0x43).Op(0x1D).Var("o").Str("add").Op(0x4E).Op(0x26).Str("undefined").Op(0x1C).Op(0x26).Build();
     },
     "trace(eval(\"true\"));\nset(\"for\", 1);\nx = {\"new\":1};\ntrace(o.add);\ntrace(undefined);\n"},
    {"no_blank_line_before_a_closing_brace",
     [] { return CAsm().Function("f", {}, "end").Trace("in").Label("end").Var("a").If("skip").Trace("b")
              .Label("skip").Build(); },
     "function f()\n{\n\ttrace(\"in\");\n}\nif(!a)\n{\n\ttrace(\"b\");\n} // end if\n"},
    // A try with neither a catch nor a finally block lets what it throws go on, as one with an empty finally does.
    {"try_alone", [] { return CAsm().Try(0x04, "t", "t", "t", "").Trace("in").Label("t").Trace("after").Build(); },
     "try\n{\n\ttrace(\"in\");\n}\nfinally\n{\n}\ntrace(\"after\");\n"},
    // The player takes a catch or finally block only when its flag is set; the bytes of one whose flag is clear
    // are the code after the try (and a finally block starts right after the try block). A try block without a
    // Jump over its catch block runs on into it.
    {"try_blocks_by_their_flags",
     [] {
       CAsm a;  // blocks of one size each
       a.Try(0x01, "t1", "c1", "f1", "e").Trace("try").Label("t1").Trace("cat").Label("c1").Trace("fin").Label("f1");
       return a.Try(0x02, "t2", "c2", "f2", "e").Trace("try").Label("t2").Trace("cat").Label("c2").Trace("fin")
           .Label("f2").Build();
     },
     "try\n{\n\ttrace(\"try\");\n\ttrace(\"cat\");\n}\ncatch(e)\n{\n\ttrace(\"cat\");\n}\ntrace(\"fin\");\n"
     "try\n{\n\ttrace(\"try\");\n}\nfinally\n{\n\ttrace(\"cat\");\n}\ntrace(\"fin\");\n"},
};

// Parentheses follow from how tightly each operator binds and which way it groups; the meaning stays the byte
// code's. Each list assigns x, one statement a line.
const ExactCase kParentheses[] = {
    {"arithmetic",
     [] {
       return CAsm().Str("x").Var("a").Var("b").Var("c").Op(0x0C).Op(0x47).Op(0x1D)   // a + b * c
           .Str("x").Var("a").Var("b").Op(0x47).Var("c").Op(0x0C).Op(0x1D)            // (a + b) * c
           .Str("x").Var("a").Var("b").Var("c").Op(0x0B).Op(0x0B).Op(0x1D)            // a - (b - c)
           .Str("x").Var("a").Var("b").Op(0x0B).Var("c").Op(0x0B).Op(0x1D)            // (a - b) - c
           .Str("x").Var("a").Var("b").Var("c").Op(0x0D).Op(0x0C).Op(0x1D)            // a * (b / c)
           .Str("x").Var("a").Var("b").Op(0x3F).Var("c").Op(0x0D).Op(0x1D)            // (a % b) / c
           .Build();
     },
     "x = a + b * c;\nx = (a + b) * c;\nx = a - (b - c);\nx = a - b - c;\nx = a * (b / c);\nx = a % b / c;\n"},
    {"string_and_numeric_adds",
     [] {
       return CAsm().Str("x").Var("a").Var("b").Var("c").Op(0x47).Op(0x21).Op(0x1D)   // a add (b + c)
           .Str("x").Var("a").Var("b").Op(0x21).Var("c").Op(0x47).Op(0x1D)            // (a add b) + c
           .Str("x").Var("a").Var("b").Var("c").Op(0x0A).Op(0x0A).Op(0x1D)            // Flash 4 a + (b + c)
           .Str("x").Var("a").Var("b").Var("c").Op(0x47).Var("c").Op(0x0C).Op(0x21).Op(0x1D)  // a add (b + c) * c
           .Str("x").Var("a").Int(1).Op(0x47).Var("b").Op(0x48).Var("c").Op(0x49).Op(0x1D)  // ((a + 1) < b) == c
           .Str("x").Var("a").Var("b").Op(0x49).Int(1).Op(0x47).Op(0x1D)            // (a == b) + 1
           .Build();
     },
     "x = a add (b + c);\nx = a add b + c;\nx = Number(a) + (Number(b) + Number(c));\nx = a add (b + c) * c;\n"
     "x = a + 1 < b == c;\n"
     "x = (a == b) + 1;\n"},
    {"unary_operators",
     [] {
       return CAsm().Str("x").Int(0).Var("a").Var("b").Op(0x47).Op(0x0B).Op(0x1D)    // 0 - (a + b)
           .Str("x").Int(0).Int(0).Var("a").Op(0x0B).Op(0x0B).Op(0x1D)                // 0 - (0 - a)
           .Str("x").Int(0).Int(-5).Op(0x0B).Op(0x1D)                                 // 0 - -5
           .Str("x").Int(0).Var("a").Op(0x0B).Var("b").Op(0x0C).Op(0x1D)              // (0 - a) * b
           .Str("x").Var("b").Int(0).Var("a").Op(0x0B).Op(0x0B).Op(0x1D)              // b - (0 - a)
           .Str("x").Var("a").Var("b").Op(0x48).Op(0x12).Var("c").Op(0x10).Op(0x1D)   // !(a < b) and c
           .Str("x").Var("a").Var("b").Op(0x47).Op(0x44).Int(1).Op(0x47).Op(0x1D)     // typeof(a + b) + 1
           .Str("x").Var("a").Var("b").Op(0x47).Dbl(-1).Op(0x62).Op(0x1D)             // (a + b) ^ -1
           .Str("x").Var("a").Op(0x12).Str("y").Op(0x4E).Op(0x1D)                     // (not a).y
           .Str("x").Int(0).Var("a").Op(0x0B).Str("y").Op(0x4E).Op(0x1D)              // (0 - a).y
           .Str("x").Var("o").Str("a").Op(0x3A).Str("y").Op(0x4E).Op(0x1D)            // (delete o.a).y
           .Build();
     },
     "x = -(a + b);\nx = -(-a);\nx = -(-5);\nx = -a * b;\nx = b - -a;\nx = Boolean(!(a < b) && Number(c));\n"
     "x = typeof(a + b) + 1;\nx = ~(a + b);\nx = (!a).y;\nx = (-a).y;\nx = (delete o.a).y;\n"},
    // A statement that starts with an object literal or a function would read as a block or a declaration.
    {"statements_starting_with_literals",
     [] {
       return CAsm().Str("b").Int(1).Int(1).Op(0x43).Str("b").Op(0x4E).Op(0x17)          // {b:1}.b
           .Int(0).Function("", {}, "e").Label("e").Str("call").Op(0x52).Op(0x17)           // function(){}.call()
           .Str("b").Int(1).Int(1).Op(0x43).Str("c").Int(2).Op(0x4F)                        // {b:1}.c = 2
           .Build();
     },
     "({b:1}.b);\n(function()\n{\n}.call());\n({b:1}.c = 2);\n"},
    {"logical_and_bitwise",
     [] {
       return CAsm().Str("x").Var("a").Var("b").Var("c").Op(0x10).Op(0x11).Op(0x1D)   // a or (b and c)
           .Str("x").Var("a").Var("b").Op(0x11).Var("c").Op(0x10).Op(0x1D)            // (a or b) and c
           .Str("x").Int(1).Int(2).Op(0x61).Int(4).Op(0x61).Op(0x1D)                  // (1 | 2) | 4
           .Str("x").Var("a").Var("b").Var("c").Op(0x61).Op(0x60).Op(0x1D)            // a & (b | c)
           .Str("x").Var("a").Int(1).Op(0x63).Var("b").Op(0x47).Op(0x1D)              // (a << 1) + b
           .Str("x").Var("a").Var("b").Op(0x47).Int(1).Op(0x63).Op(0x1D)              // (a + b) << 1
           .Build();
     },
     "x = Boolean(Number(a) || Number(b) && Number(c));\nx = Boolean((Number(a) || Number(b)) && Number(c));\n"
     "x = 1 | 2 | 4;\nx = a & (b | c);\nx = (a << 1) + b;\n"
     "x = a + b << 1;\n"},
    {"instanceof_ternary_and_assignment",
     [] {
       return CAsm().Str("x").Var("o").Var("C").Op(0x54).Op(0x12).Op(0x1D)            // !(o instanceof C)
           .Str("x").Var("o").Var("C").Op(0x54).Bool(false).Op(0x49).Op(0x1D)         // (o instanceof C) == false
           .Str("x").Var("c").If("t").Int(2).Jump("e").Label("t").Int(1).Label("e")   // (c ? 1 : 2) + 1
           .Int(1).Op(0x47).Op(0x1D)
           .Str("x").Var("a").Var("b").Op(0x47).Op(0x4C).Str("y").Op(0x4D).Op(0x1D)   // (y = a + b) * 2
           .Int(2).Op(0x0C).Op(0x1D)
           .Build();
     },
     "x = !(o instanceof C);\nx = o instanceof C == false;\nx = (c ? 1 : 2) + 1;\nx = (y = a + b) * 2;\n"},
    // The test of a conditional expression keeps the parentheses of one that binds less tightly than ||.
    {"conditional_tests",
     [] {
       return CAsm().Str("x").Var("c").If("t1").Var("b").Jump("e1").Label("t1").Var("a").Label("e1")  // c ? a : b
           .If("t2").Int(2).Jump("e2").Label("t2").Int(1).Label("e2").Op(0x1D)
           .Str("x").Var("a").Op(0x4C).Str("y").Op(0x4D).Op(0x1D)                                   // y = a
           .If("t3").Int(2).Jump("e3").Label("t3").Int(1).Label("e3").Op(0x1D)
           .Str("x").Var("a").Var("b").Op(0x49).If("t4").Int(2).Jump("e4").Label("t4").Int(1).Label("e4")  // a == b
           .Op(0x1D)
           .Build();
     },
     "x = (c ? a : b) ? 1 : 2;\nx = (y = a) ? 1 : 2;\nx = a == b ? 1 : 2;\n"},
    {"new_and_members",
     [] {
       return CAsm().Str("x").Int(0).Int(0).Str("f").Op(0x3D).Str("C").Op(0x53).Op(0x1D)  // new (f().C)()
           .Str("x").Int(1).Int(1).Var("a").Str("b").Op(0x4E).Str("C").Op(0x53).Op(0x1D)  // new a.b.C(1)
           .Str("x").Var("a").Var("b").Op(0x47).Str("length").Op(0x4E).Op(0x1D)           // (a + b).length
           .Str("x").Int(0).Var("a").Var("b").Op(0x47).Str("m").Op(0x52).Op(0x1D)         // (a + b).m()
           .Build();
     },
     "x = new (f().C)();\nx = new a.b.C(1);\nx = (a + b).length;\nx = (a + b).m();\n"},
    // A member of a string pushed is a member of the literal, not of a variable the text names; the dot after a
    // number would be its decimal point.
    {"members_of_literals",
     [] {
       return CAsm().Str("x").Str("abc").Str("length").Op(0x4E).Op(0x1D)                 // "abc".length
           .Str("x").Str(",").Int(1).Str("a,b").Str("split").Op(0x52).Op(0x1D)           // "a,b".split(",")
           .Str("x").Int(0).Int(5).Str("toString").Op(0x52).Op(0x1D)                      // (5).toString()
           .Str("x").Dbl(1.5).Str("y").Op(0x4E).Op(0x1D)
           .Build();
     },
     "x = \"abc\".length;\nx = \"a,b\".split(\",\");\nx = (5).toString();\nx = (1.5).y;\n"},
    {"statement_operands_stand_whole",
     [] {
       return CAsm().Var("_currentframe").Int(1).Op(0x47).Act(0x9F, {0})                // gotoAndStop
           .Var("n").Int(2).Op(0x0C).Act(0x9F, {3, 1, 0})                             // gotoAndPlay, bias 1
           .Str("_root.").Var("n").Op(0x21).Int(0).Int(1).Op(0x23)                    // setProperty
           .Var("a").Var("b").Op(0x47).Op(0x26)                                       // trace
           .Str("_root.").Var("n").Op(0x21).Op(0x25)                                  // removeMovieClip
           .Build();
     },
     "gotoAndStop(_currentframe + 1);\ngotoAndPlay(n * 2 + 1);\nsetProperty(\"_root.\" add n,_x,1);\n"
     "trace(a + b);\nremoveMovieClip(\"_root.\" add n);\n"},
};

class DecompileExactly : public ::testing::TestWithParam<ExactCase> {};

TEST_P(DecompileExactly, PrintsTheText) {
  EXPECT_EQ(DecompileActionBytes(GetParam().build(), 0), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(All, DecompileExactly, ::testing::ValuesIn(kExact),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Parentheses, DecompileExactly, ::testing::ValuesIn(kParentheses),
                         [](const auto& info) { return std::string(info.param.name); });

// A script inside a block of its caller (a button's or clip event's handler) ends without a blank line: the
// caller's closing brace follows.
TEST(DecompileExactly, TellTargetEndsAHandlerWithoutABlankLine) {
  const Bytes mc = {'m', 'c', 0}, none = {0};
  EXPECT_EQ(DecompileActionBytes(CAsm().Act(0x8B, mc).Op(0x06).Act(0x8B, none).Build(), 1),
            "\ttellTarget(\"mc\")\n\t{\n\t\tplay();\n\t}\n");
}

// With the raw forms on, the same lists print what the byte code spells out.
TEST(DecompileExactly, RawFormsAreTheByteCodes) {
  const flow::CRawForms raw;
  EXPECT_EQ(DecompileActionBytes(kExact[0].build(), 0),
            "x = x + y;\no.a = o.a * 2;\nvar _local1 = 0;\n_local1 = _local1 - y;\nx = y + x;\nx = x == y;\n"
            "x = x * (y + z);\n");
  EXPECT_EQ(DecompileActionBytes(kExact[1].build(), 0), "b = a ^ 4294967295;\n");
  EXPECT_EQ(DecompileActionBytes(kExact[2].build(), 0),
            "i = 0;\nwhile(i < 10)\n{\n\ttrace(\"a\");\n\ti++;\n} // end while\n");
}

TEST(Decompile, EmptyListWritesNothing) {
  EXPECT_EQ(DecompileActionBytes(Bytes{0}, 0), "");
  EXPECT_EQ(DecompileActionBytes(Bytes{}, 0), "");
}

// A list is decompiled whole whatever its length: 60 000 traces are 120 000 actions.
TEST(Decompile, LongListPrintsEveryStatement) {
  constexpr size_t kTraces = 60000;
  CAsm a;
  for (size_t k = 0; k < kTraces; ++k) a.Trace("line " + std::to_string(k));
  const Bytes bytes = a.Build();
  CBitstream in(bytes.size(), bytes.data());
  ActionList list;
  ReadActionList(in, list);
  ASSERT_EQ(list.m_vecActions.size(), 2 * kTraces);
  const std::string text = DecompileActions(list, 0);
  size_t lines = 0;
  for (size_t at = text.find("trace(\"line "); at != std::string::npos; at = text.find("trace(\"line ", at + 1)) ++lines;
  EXPECT_EQ(lines, kTraces);
  EXPECT_NE(text.find("trace(\"line 59999\");"), std::string::npos);
}

// x = a && (a && (... && z)): each operand of a short circuit is executed inside the one around it. A chain nested
// past the structurer's depth prints as branches instead, and decompiling stays within the stack however long
// the chain is (three thousand links overran a 4 MB stack).
TEST(Decompile, DeeplyNestedShortCircuitsStayBounded) {
  auto chain = [](int links) {
    CAsm a;
    a.Str("x");
    for (int k = 0; k < links; ++k) a.Var("a").Op(0x4C).Op(0x12).If("join").Op(0x17);
    return a.Var("z").Label("join").Op(0x1D).Trace("after").Build();
  };
  const std::string shallow = DecompileActionBytes(chain(50), 0);
  EXPECT_EQ(shallow.find("x = a && (a && "), 0u);
  EXPECT_NE(shallow.find("(a && z)"), std::string::npos);
  const std::string deep = DecompileActionBytes(chain(3000), 0);
  EXPECT_NE(deep.find("trace(\"after\");"), std::string::npos);
  EXPECT_EQ(deep.find("x = a && "), std::string::npos);
}

// Forty tries, each in the catch block of the one before and each running on into its catch block: the catch
// blocks taken in a second time by their try blocks hold the tries inside, so the copies stay within a budget
// of the list's size (2^40 of the last catch block otherwise).
TEST(Decompile, TriesRunningOnIntoTheirCatchesStayBounded) {
  constexpr int kTries = 40;
  CAsm a;
  for (int k = 0; k < kTries; ++k) {
    const std::string n = std::to_string(k);
    a.Try(0x01, "t" + n, "c", "c", "e").Trace("try " + n).Label("t" + n).Trace("catch " + n);
  }
  const std::string text = DecompileActionBytes(a.Label("c").Trace("after").Build(), 0);
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  EXPECT_LT(lines, 10000u);
  for (const char* part : {"trace(\"try 39\");", "trace(\"catch 39\");", "trace(\"after\");"})
    EXPECT_NE(text.find(part), std::string::npos) << part;
  EXPECT_TRUE(as_test::Balanced(text));
}

// A hundred function expressions, each left unused in the body of the one around it: checking the order of the
// values held across statements runs out of its work on their texts, but what each body left at its end still
// prints (the bodies printed empty).
TEST(Decompile, ValuesLeftAtABodysEndPrintPastTheOrderChecks) {
  constexpr int kFunctions = 100;
  CAsm a;
  a.Str("x");
  for (int k = 0; k < kFunctions; ++k) a.Function("", {}, "end");
  const std::string text = DecompileActionBytes(a.Label("end").Op(0x1D).Build(), 0);
  size_t functions = 0;
  for (size_t at = text.find("function()"); at != std::string::npos; at = text.find("function()", at + 1)) ++functions;
  EXPECT_EQ(functions, size_t{kFunctions});
}

TEST(Decompile, StatementsStandAtTheGivenDepth) {
  const std::string text = DecompileActionBytes(CAsm().Set("x", 1).Build(), 2);
  EXPECT_EQ(text, "\t\tx = 1;\n");
}

}  // namespace

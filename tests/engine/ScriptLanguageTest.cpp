// Small scripts and the exact trace output they must give, grouped by area.
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

using florvane::test::ScriptRun;

namespace {

// One script check: the source is assembled and run at the given movie version, and every trace it
// makes must match expected exactly, in order. The same struct feeds all nine instantiations below
// (Conversions, Operators, Scope, Objects, Arrays, Strings, Xml, Exceptions, Version). A new check
// is one more ScriptCase in the fitting list.
struct ScriptCase {
    // Becomes the last part of the test name through caseName, e.g.
    // Conversions/ScriptTraceTest.TracesExpectedLines/FifteenDigitSums, which is what
    // --gtest_filter matches. googletest accepts only letters, digits and underscores here and
    // rejects a name used twice in one instantiation, so keep names unique within each list.
    const char* name;
    // The movie version the script runs under; several cases differ only here. At 6,
    // UndefinedBeforeSeven turns undefined into an empty string and 0, giving "a", "1" and "". The
    // same code at 7 gives "aundefined", NaN and "undefined". At 4, "abc" + 1 is 1 and 1/0 prints
    // #ERROR#. Names compare without case before 7, so "foo" finds "Foo" and "math" finds Math.
    int version;
    // Assembler text, with statements split by ';' or newlines. push takes several values and
    // pushes them left to right, leaving the last on top: "push 1, 3; divide" traces
    // 0.333333333333333, the first divided by the second. Calls take their arguments last first,
    // then the count, then the name or object and method. So "push 3, 10, 2, \"sub\";
    // callFunction" binds a = 10 and b = 3 and traces 7. Labels end in ':' and are targets of if
    // and jump; rN is a register and cN a constant pool entry.
    const char* source;
    // Traces are joined with '\n' and no separator after the last, so a final empty trace shows
    // only as a trailing "\n". UndefinedBeforeSeven ends in "1\n" because its third trace prints
    // an empty string. BuildTree ends the same way once removeNode has emptied the document. A
    // throw nobody catches stops the script, so UncaughtThrowEndsTheList expects just "1".
    const char* expected; // trace lines joined with '\n'
};

// Passed as the name generator to each INSTANTIATE_TEST_SUITE_P, so test names come from
// ScriptCase::name instead of googletest's running index. A failing case then stays findable by
// name even after cases are added or reordered.
std::string caseName(const testing::TestParamInfo<ScriptCase>& info) { return info.param.name; }

// Holds no state of its own; GetParam() hands each test one ScriptCase.
class ScriptTraceTest : public testing::TestWithParam<ScriptCase> {};

// Expected text is exact, number formatting included. Numbers print with 15 significant digits
// (1/3 traces 0.333333333333333, 2^53 traces 9.00719925474099e+15). Exponent form starts at 1e15
// and below 0.0001 (0.00001 traces 1e-5), and -0 traces 0. A change in number printing therefore
// shows up across many cases at once.
TEST_P(ScriptTraceTest, TracesExpectedLines)
{
    // googletest keeps the parameter alive for the whole test, so a reference is enough.
    const ScriptCase& c = GetParam();
    // A new ScriptRun is made for each case. Some cases change shared objects: IgnoreWhite sets
    // XML.prototype.ignoreWhite and PrimitivesUseTheirPrototypes adds String.prototype.twice.
    // Sharing one run between cases would let such changes reach later cases.
    ScriptRun run;
    // The version travels with the source, so the same text can run under several versions as
    // separate cases.
    run.run(c.source, c.version);
    // The whole joined output is compared at once, so one wrong line fails the case. The source is
    // streamed into the failure message so the script appears next to the differing output.
    EXPECT_EQ(run.log.joined(), c.expected) << c.source;
}

// --- conversions: number printing, string parsing, version differences
INSTANTIATE_TEST_SUITE_P(
    Conversions, ScriptTraceTest,
    testing::Values(
        ScriptCase{"FifteenDigitSums", 7, "push 0.1, 0.2; add2; trace; push 1, 3; divide; trace; push 2, 3; divide; trace",
                   "0.3\n0.333333333333333\n0.666666666666667"},
        ScriptCase{"ExponentThresholds", 7,
                   "push 1e14; trace; push 1e15; trace; push 0.0001; trace; push 0.00001; trace; "
                   "push 9007199254740992.0; trace; push 123456789.123456789; trace",
                   "100000000000000\n1e+15\n0.0001\n1e-5\n9.00719925474099e+15\n123456789.123457"},
        ScriptCase{"SpecialNumbers", 7,
                   "push -0.0; trace; push 0, 0; divide; trace; push 1, 0; divide; trace; push -1, 0; divide; trace",
                   "0\nNaN\nInfinity\n-Infinity"},
        ScriptCase{"StringToNumber", 7,
                   "push \"0x1A\"; toNumber; trace; push \" 12\"; toNumber; trace; push \"12px\"; toNumber; trace; "
                   "push \"\"; toNumber; trace; push \"1e3\"; toNumber; trace; push \".5\"; toNumber; trace",
                   "26\n12\nNaN\nNaN\n1000\n0.5"},
        ScriptCase{"UndefinedBeforeSeven", 6,
                   "push \"a\", undefined; add2; trace; push undefined, 1; add2; trace; push undefined; toString; trace",
                   "a\n1\n"},
        ScriptCase{"UndefinedFromSeven", 7,
                   "push \"a\", undefined; add2; trace; push undefined, 1; add2; trace; push undefined; toString; trace",
                   "aundefined\nNaN\nundefined"},
        ScriptCase{"StringToBooleanBeforeSeven", 6,
                   "push \"true\"; not; not; trace; push \"1\"; not; not; trace; push \"0\"; not; not; trace",
                   "false\ntrue\nfalse"},
        ScriptCase{"StringToBooleanFromSeven", 7,
                   "push \"true\"; not; not; trace; push \"0\"; not; not; trace; push \"\"; not; not; trace",
                   "true\ntrue\nfalse"},
        ScriptCase{"SwfFourNumericResults", 4,
                   "push \"abc\", 1; add; trace; push 1, 0; divide; trace; push 2, 2; equals; trace; "
                   "push 1, 2; less; trace; push \"x\"; not; trace",
                   "1\n#ERROR#\n1\n1\n1"},
        ScriptCase{"ObjectsToText", 7,
                   "push 0; initObject; trace; push 2, 1, 2; initArray; trace; function () { }; trace; "
                   "push 1; push 0; initObject; add2; trace",
                   "[object Object]\n1,2\n[type Function]\n1[object Object]"},
        ScriptCase{"RadixText", 7,
                   "push 16, 1, 255, \"toString\"; callMethod; trace; push 16, 1, -255, \"toString\"; callMethod; trace; "
                   "push 2, 1, 5, \"toString\"; callMethod; trace",
                   "ff\n-ff\n101"},
        ScriptCase{"TypeOf", 7,
                   "push 1; typeOf; trace; push \"s\"; typeOf; trace; push true; typeOf; trace; push null; typeOf; trace; "
                   "push undefined; typeOf; trace; push 0; initObject; typeOf; trace; function () { }; typeOf; trace; "
                   "push \"this\"; getVariable; typeOf; trace",
                   "number\nstring\nboolean\nnull\nundefined\nobject\nfunction\nmovieclip"},
        ScriptCase{"ParseFunctions", 7,
                   "push \"12px\", 1, \"parseInt\"; callFunction; trace; push \"0x1F\", 1, \"parseInt\"; callFunction; trace; "
                   "push \"0777\", 1, \"parseInt\"; callFunction; trace; push \"ff\", 16, 2, \"parseInt\"; callFunction; trace; "
                   "push \"3.5kg\", 1, \"parseFloat\"; callFunction; trace; push \"x\", 1, \"parseFloat\"; callFunction; trace",
                   "12\n31\n511\nNaN\n3.5\nNaN"},
        ScriptCase{"Escape", 7,
                   "push \"a b&c\", 1, \"escape\"; callFunction; trace; push \"%41%2x+\", 1, \"unescape\"; callFunction; trace",
                   "a%20b%26c\nA%2x+"}),
    caseName);

// --- operators
INSTANTIATE_TEST_SUITE_P(
    Operators, ScriptTraceTest,
    testing::Values(
        ScriptCase{"LooseEquality", 7,
                   "push null, undefined; equals2; trace; push undefined, 0; equals2; trace; push \"1\", 1; equals2; "
                   "trace; push true, 1; equals2; trace; push null, false; equals2; trace",
                   "true\nfalse\ntrue\ntrue\nfalse"},
        ScriptCase{"StrictEquality", 7, "push \"1\", 1; strictEquals; trace; push 1, 1.0; strictEquals; trace",
                   "false\ntrue"},
        ScriptCase{"Comparisons", 7,
                   "push \"B\", \"a\"; less2; trace; push \"10\", 9; less2; trace; push \"a\", 1; less2; trace; "
                   "push 2, 1; greater; trace; push \"b\", \"a\"; stringGreater; trace",
                   "true\nfalse\nundefined\ntrue\ntrue"},
        ScriptCase{"BitOperations", 7,
                   "push -1, 28; bitURShift; trace; push 1, 31; bitLShift; trace; push -16, 2; bitRShift; trace; "
                   "push 5, 3; bitAnd; trace; push 5, 3; bitXor; trace; push 4294967297.0, 0; bitOr; trace",
                   "15\n-2147483648\n-4\n1\n6\n1"},
        ScriptCase{"Arithmetic", 7,
                   "push -7, 3; modulo; trace; push -2.7; toInteger; trace; push 5; increment; trace; push \"3\"; "
                   "decrement; trace; push 1, 0; modulo; trace",
                   "-1\n-2\n6\n2\nNaN"},
        ScriptCase{"StringOperations", 7,
                   "push \"hello\", 2, 3; stringExtract; trace; push \"ab\", \"cd\"; stringAdd; trace; "
                   "push \"héllo\"; stringLength; trace; push \"A\"; charToAscii; trace; push 66; asciiToChar; trace; "
                   "push \"a\", \"a\"; stringEquals; trace",
                   "ell\nabcd\n5\n65\nB\ntrue"},
        ScriptCase{"StackUnderflowGivesUndefined", 7, "trace; push 1; add2; trace", "undefined\nNaN"}),
    caseName);

// --- scope: closures, with, locals, registers, case rules
INSTANTIATE_TEST_SUITE_P(
    Scope, ScriptTraceTest,
    testing::Values(
        ScriptCase{"ClosureKeepsItsScope", 7,
                   R"(function make() {
                        push "n", 0; defineLocal
                        function () { push "n", "n"; getVariable; increment; setVariable; push "n"; getVariable; return }
                        return
                      }
                      push "c", 0, "make"; callFunction; setVariable
                      push 0, "c"; callFunction; trace
                      push 0, "c"; callFunction; trace
                      push "n"; getVariable; trace)",
                   "1\n2\nundefined"},
        ScriptCase{"AssignmentWithoutVarReachesTheTimeline", 7,
                   R"(function f() { push "g", 3; setVariable; push "h", 4; defineLocal }
                      push 0, "f"; callFunction; pop
                      push "g"; getVariable; trace; push "h"; getVariable; trace)",
                   "3\nundefined"},
        ScriptCase{"WithPutsTheObjectOnTheChain", 7,
                   R"(push "o", "x", 5, 1; initObject; setVariable
                      push "o"; getVariable
                      with { push "x"; getVariable; trace; push "x", 9; setVariable }
                      push "o"; getVariable; push "x"; getMember; trace)",
                   "5\n9"},
        ScriptCase{"Function2RegistersAndArgumentOrder", 7,
                   R"(function2 sub(r1 a, r2 b) regs 3 { push r1, r2; subtract; return }
                      push 3, 10, 2, "sub"; callFunction; trace)",
                   "7"},
        ScriptCase{"Function2PreloadsInOrder", 7,
                   R"(function2 f() regs 4 flags 0x0105 { push r2, "length"; getMember; trace; push r3, "Math"; getMember;
                                                          push "PI"; getMember; trace; push r1; typeOf; trace }
                      push 7, 8, 2, "f"; callFunction)",
                   "2\n3.14159265358979\nmovieclip"},
        ScriptCase{"Function2SuppressedArgumentsAreAbsent", 7,
                   R"(function2 f() regs 1 flags 0x08 { push "arguments"; getVariable; typeOf; trace }
                      push 0, "f"; callFunction)",
                   "undefined"},
        ScriptCase{"ArgumentsHoldCallee", 7,
                   R"(function f(a) { push "arguments"; getVariable; push "length"; getMember; trace;
                                      push "arguments"; getVariable; push "callee"; getMember; push "f"; getVariable;
                                      strictEquals; trace; push "a"; getVariable; trace }
                      push 0, "f"; callFunction)",
                   "0\ntrue\nundefined"},
        ScriptCase{"Recursion", 7,
                   R"(function fact(n) { push "n"; getVariable; push 2; less2; not; if more; push 1; return
                        more: push "n"; getVariable; push "n"; getVariable; decrement; push 1, "fact"; callFunction;
                        multiply; return }
                      push 10, 1, "fact"; callFunction; trace)",
                   "3628800"},
        ScriptCase{"NamesIgnoreCaseBeforeSeven", 6,
                   "push \"Foo\", 1; setVariable; push \"foo\"; getVariable; trace; push \"math\"; getVariable; "
                   "push \"pi\"; getMember; trace",
                   "1\n3.14159265358979"},
        ScriptCase{"NamesKeepCaseFromSeven", 7,
                   "push \"Foo\", 1; setVariable; push \"foo\"; getVariable; trace; push \"math\"; getVariable; trace",
                   "undefined\nundefined"},
        ScriptCase{"PathVariables", 7,
                   R"(push "/:v", 5; setVariable; push "v"; getVariable; trace; push "_root.v"; getVariable; trace
                      push "o", 0; initObject; setVariable; push "o.k", 2; setVariable; push "o"; getVariable; push "k";
                      getMember; trace)",
                   "5\n5\n2"},
        ScriptCase{"ConstantPoolAndRegisters", 7,
                   R"(pool "alpha", "beta"
                      push c0; storeRegister 1; pop; push r1; trace; push c1; trace; push c7; trace)",
                   "alpha\nbeta\nundefined"},
        ScriptCase{"Delete", 7,
                   R"(push "o", "a", 1, "b", 2, 2; initObject; setVariable
                      push "o"; getVariable; push "a"; delete; trace
                      push "o"; getVariable; push "a"; getMember; trace
                      push "x", 1; setVariable; push "x"; delete2; trace; push "x"; getVariable; trace)",
                   "true\nundefined\ntrue\nundefined"}),
    caseName);

// --- objects: prototypes, classes, accessors, attributes, enumeration
INSTANTIATE_TEST_SUITE_P(
    Objects, ScriptTraceTest,
    testing::Values(
        ScriptCase{"ConstructorAndPrototypeMethod", 7,
                   R"(function P(x) { push "this"; getVariable; push "x", "x"; getVariable; setMember }
                      push "P"; getVariable; push "prototype"; getMember; push "get"
                      function () { push "this"; getVariable; push "x"; getMember; return }
                      setMember
                      push "p", 4, 1, "P"; newObject; setVariable
                      push 0, "p"; getVariable; push "get"; callMethod; trace
                      push "p"; getVariable; push "P"; getVariable; instanceOf; trace
                      push "p"; getVariable; push "__constructor__"; getMember; push "P"; getVariable; strictEquals; trace
                      push "x", 1, "p"; getVariable; push "hasOwnProperty"; callMethod; trace
                      push "get", 1, "p"; getVariable; push "hasOwnProperty"; callMethod; trace)",
                   "4\ntrue\ntrue\ntrue\nfalse"},
        ScriptCase{"ExtendsAndSuper", 7,
                   R"(function A() { push "this"; getVariable; push "a", 1; setMember }
                      push "A"; getVariable; push "prototype"; getMember; push "m"
                      function () { push "A.m"; return }
                      setMember
                      function B() { push 0, "super"; getVariable; push undefined; callMethod; pop }
                      push "B"; getVariable; push "A"; getVariable; extends
                      push "B"; getVariable; push "prototype"; getMember; push "m"
                      function () { push "B>"; push 0, "super"; getVariable; push "m"; callMethod; add2; return }
                      setMember
                      push "b", 0, "B"; newObject; setVariable
                      push 0, "b"; getVariable; push "m"; callMethod; trace
                      push "b"; getVariable; push "a"; getMember; trace
                      push "b"; getVariable; push "A"; getVariable; instanceOf; trace)",
                   "B>A.m\n1\ntrue"},
        ScriptCase{"InterfacesCountForInstanceOfAndCast", 7,
                   R"(function I() { }
                      function C() { }
                      push "I"; getVariable; push 1; push "C"; getVariable; implementsOp
                      push "c", 0, "C"; newObject; setVariable
                      push "c"; getVariable; push "I"; getVariable; instanceOf; trace
                      push "I"; getVariable; push "c"; getVariable; castOp; typeOf; trace
                      push "Array"; getVariable; push "c"; getVariable; castOp; trace)",
                   "true\nobject\nnull"},
        ScriptCase{"GetterAndSetter", 7,
                   R"(push "o", 0; initObject; setVariable
                      function g() { push "got"; return }
                      function s(v) { push "set "; push "v"; getVariable; add2; trace }
                      push "s"; getVariable; push "g"; getVariable; push "p", 3; push "o"; getVariable;
                      push "addProperty"; callMethod; trace
                      push "o"; getVariable; push "p"; getMember; trace
                      push "o"; getVariable; push "p", 5; setMember
                      push "q", 0, "Object"; newObject; setVariable
                      push "q"; getVariable; push "__proto__"; push "o"; getVariable; setMember
                      push "q"; getVariable; push "p"; getMember; trace)",
                   "true\ngot\nset 5\ngot"},
        ScriptCase{"WatchChangesTheStoredValue", 7,
                   R"(push "o", 0; initObject; setVariable
                      function w(name, old, val) { push "name"; getVariable; push ":"; add2; push "old"; getVariable; add2;
                                                   push ">"; add2; push "val"; getVariable; add2; trace; push 100; return }
                      push "w"; getVariable; push "p", 2; push "o"; getVariable; push "watch"; callMethod; pop
                      push "o"; getVariable; push "p", 1; setMember
                      push "o"; getVariable; push "p"; getMember; trace
                      push "p", 1; push "o"; getVariable; push "unwatch"; callMethod; trace
                      push "o"; getVariable; push "p", 2; setMember
                      push "o"; getVariable; push "p"; getMember; trace)",
                   "p:undefined>1\n100\ntrue\n2"},
        ScriptCase{"EnumerationNewestFirstSkippingHidden", 7,
                   R"(push "o", "a", 1, "b", 2, "c", 3, 3; initObject; setVariable
                      push 1, "a,c", "o"; getVariable; push 3, "ASSetPropFlags"; callFunction; pop
                      push "o"; getVariable; enumerate2
                      loop: storeRegister 0; push null; equals2; if done; push r0; trace; jump loop
                      done: push "o"; getVariable; push "a", 1; setMember; push "o"; getVariable; push "a"; getMember; trace)",
                   "b\n1"},
        ScriptCase{"ReadOnlyIgnoresWrites", 7,
                   R"(push "o", "a", 1, 1; initObject; setVariable
                      push 0, 4, "a", "o"; getVariable; push 4, "ASSetPropFlags"; callFunction; pop
                      push "o"; getVariable; push "a", 2; setMember; push "o"; getVariable; push "a"; getMember; trace
                      push "Math"; getVariable; push "PI", 3; setMember; push "Math"; getVariable; push "PI"; getMember; trace)",
                   "1\n3.14159265358979"},
        ScriptCase{"FunctionCallAndApply", 7,
                   R"(function f(a, b) { push "this"; getVariable; push "k"; getMember; push "a"; getVariable; add2;
                                        push "b"; getVariable; add2; return }
                      push "o", "k", "K", 1; initObject; setVariable
                      push "y", "x", "o"; getVariable; push 3, "f"; getVariable; push "call"; callMethod; trace
                      push 2, 1, 2; initArray; push "o"; getVariable; push 2, "f"; getVariable; push "apply"; callMethod; trace)",
                   "Kxy\nK12"},
        ScriptCase{"PrimitivesUseTheirPrototypes", 7,
                   R"(push "String"; getVariable; push "prototype"; getMember; push "twice"
                      function () { push "this"; getVariable; push "this"; getVariable; add2; return }
                      setMember
                      push 0, "ab", "twice"; callMethod; trace
                      push "s", "abc"; setVariable; push "s"; getVariable; push "length"; getMember; trace)",
                   "abab\n3"},
        ScriptCase{"ErrorObjects", 7,
                   R"(push "boom", 1, "Error"; newObject; trace; push 0, "Error"; newObject; trace
                      push 0, "Error"; newObject; push "name"; getMember; trace)",
                   "boom\nError\nError"},
        ScriptCase{"Broadcaster", 7,
                   R"(push "b", 0; initObject; setVariable
                      push "b"; getVariable; push 1, "AsBroadcaster"; getVariable; push "initialize"; callMethod; pop
                      push "l", 0; initObject; setVariable
                      push "l"; getVariable; push "onPing"
                      function (x) { push "ping "; push "x"; getVariable; add2; trace }
                      setMember
                      push "l"; getVariable; push 1, "b"; getVariable; push "addListener"; callMethod; pop
                      push 7, "onPing", 2, "b"; getVariable; push "broadcastMessage"; callMethod; pop)",
                   "ping 7"}),
    caseName);

// --- arrays
INSTANTIATE_TEST_SUITE_P(
    Arrays, ScriptTraceTest,
    testing::Values(
        ScriptCase{"PushPopShiftUnshift", 7,
                   R"(push "a", 0; initArray; setVariable
                      push 3, 2, 2, "a"; getVariable; push "push"; callMethod; trace
                      push 1, 1, "a"; getVariable; push "unshift"; callMethod; pop
                      push 0, "a"; getVariable; push "pop"; callMethod; trace
                      push 0, "a"; getVariable; push "shift"; callMethod; trace
                      push "a"; getVariable; trace)",
                   "2\n3\n1\n2"},
        ScriptCase{"SpliceSliceConcatReverse", 7,
                   R"(push "a", 5, 4, 3, 2, 1, 5; initArray; setVariable
                      push "y", "x", 2, 1, 4, "a"; getVariable; push "splice"; callMethod; trace
                      push "a"; getVariable; trace
                      push -1, -3, 2, "a"; getVariable; push "slice"; callMethod; trace
                      push 9, 8, 2; initArray; push 7, 2, "a"; getVariable; push "concat"; callMethod; trace
                      push 0, "a"; getVariable; push "reverse"; callMethod; trace)",
                   "2,3\n1,x,y,4,5\ny,4\n1,x,y,4,5,7,8,9\n5,4,y,x,1"},
        ScriptCase{"LengthAndHoles", 7,
                   R"(push 0, 3, 1, "Array"; newObject; push "join"; callMethod; trace
                      push "a", 3, 2, 1, 3; initArray; setVariable
                      push "a"; getVariable; push "length", 1; setMember; push "a"; getVariable; trace
                      push "a"; getVariable; push "3", "z"; setMember; push "a"; getVariable; push "length"; getMember; trace)",
                   "undefined,undefined,undefined\n1\n4"},
        ScriptCase{"SortDefaultIsByCodeUnit", 7,
                   R"(push "a", "a", "B", 10, 9, 4; initArray; setVariable
                      push 0, "a"; getVariable; push "sort"; callMethod; trace)",
                   "10,9,B,a"},
        ScriptCase{"SortFlags", 7,
                   R"(push "a", 3, 20, 100, 3; initArray; setVariable
                      push 18, 1, "a"; getVariable; push "sort"; callMethod; trace
                      push 24, 1, "a"; getVariable; push "sort"; callMethod; trace
                      push "b", "B", "a", "A", 3; initArray; setVariable
                      push 1, 1, "b"; getVariable; push "sort"; callMethod; trace
                      push 5, 1, "b"; getVariable; push "sort"; callMethod; trace
                      push "a"; getVariable; trace)",
                   "100,20,3\n2,1,0\nA,a,B\n0\n100,20,3"},
        ScriptCase{"SortWithCompareFunction", 7,
                   R"(function byNumber(x, y) { push "x"; getVariable; push "y"; getVariable; subtract; return }
                      push "a", 1, 30, 2, 3; initArray; setVariable
                      push "byNumber"; getVariable; push 1, "a"; getVariable; push "sort"; callMethod; trace)",
                   "1,2,30"},
        ScriptCase{"SortOnFields", 7,
                   R"(push "n", "b", "v", 2, 2; initObject; push "n", "a", "v", 2, 2; initObject;
                      push "n", "c", "v", 1, 2; initObject; push 3; initArray; storeRegister 1; pop
                      push "n", "v", 2; initArray; push 1; push r1; push "sortOn"; callMethod; pop
                      push r1, 0; getMember; push "n"; getMember; push r1, 1; getMember; push "n"; getMember; add2;
                      push r1, 2; getMember; push "n"; getMember; add2; trace
                      push 2, "v", 2, r1; push "sortOn"; callMethod; pop
                      push r1, 0; getMember; push "n"; getMember; trace)",
                   "cab\na"}),
    caseName);

// --- strings
INSTANTIATE_TEST_SUITE_P(
    Strings, ScriptTraceTest,
    testing::Values(
        ScriptCase{"SearchAndCut", 7,
                   R"(push "s", "hello world"; setVariable
                      push "o", 1, "s"; getVariable; push "indexOf"; callMethod; trace
                      push "o", 1, "s"; getVariable; push "lastIndexOf"; callMethod; trace
                      push 1, 3, 2, "s"; getVariable; push "substring"; callMethod; trace
                      push 3, -5, 2, "s"; getVariable; push "substr"; callMethod; trace
                      push -1, 6, 2, "s"; getVariable; push "slice"; callMethod; trace
                      push 1, 1, "s"; getVariable; push "charAt"; callMethod; trace
                      push 99, 1, "s"; getVariable; push "charCodeAt"; callMethod; trace)",
                   "4\n7\nel\nwor\nworl\ne\nNaN"},
        ScriptCase{"SplitAndCase", 7,
                   R"(push ",", 1, "a,,b"; push "split"; callMethod; push "length"; getMember; trace
                      push "", 1, "abc"; push "split"; callMethod; trace
                      push 0, "Grüße"; push "toUpperCase"; callMethod; trace
                      push 0, "Grüße"; push "length"; getMember; trace
                      push 98, 97, 2, "String"; getVariable; push "fromCharCode"; callMethod; trace)",
                   "3\na,b,c\nGRÜßE\n5\nab"},
        // Character codes and radixes far outside their ranges wrap as 32-bit integers.
        ScriptCase{"OutOfRangeCodesAndRadixesWrap", 7,
                   R"(push 4294967361.0; mbAsciiToChar; trace
                      push -65471.0; asciiToChar; trace
                      push 1e300; mbAsciiToChar; push "length"; getMember; trace
                      push 4294967306.0, 1, 255; push "toString"; callMethod; trace
                      push 4294967312.0, "ff", 2, "parseInt"; callFunction; trace)",
                   "A\nA\n0\n255\n255"},
        ScriptCase{"MethodNamesIgnoreCaseBeforeSeven", 6, "push 0, \"abc\", \"TOUPPERCASE\"; callMethod; trace", "ABC"}),
    caseName);

// --- XML and URL-encoded variables
INSTANTIATE_TEST_SUITE_P(
    Xml, ScriptTraceTest,
    testing::Values(
        ScriptCase{"ParseAndWalk", 7,
                   R"(push "<?xml version=\"1.0\"?><a x=\"1&amp;2\"><b>t&lt;</b><c/></a>", 1, "XML"; newObject; storeRegister 1; pop
                      push r1, "status"; getMember; trace
                      push r1, "firstChild"; getMember; push "nodeName"; getMember; trace
                      push r1, "firstChild"; getMember; push "attributes"; getMember; push "x"; getMember; trace
                      push r1, "firstChild"; getMember; push "firstChild"; getMember; push "firstChild"; getMember;
                      push "nodeValue"; getMember; trace
                      push r1, "firstChild"; getMember; push "lastChild"; getMember; push "previousSibling"; getMember;
                      push "nodeName"; getMember; trace
                      push r1; trace)",
                   "0\na\n1&2\nt<\nb\n<?xml version=\"1.0\"?><a x=\"1&amp;2\"><b>t&lt;</b><c /></a>"},
        ScriptCase{"BuildTree", 7,
                   R"(push 0, "XML"; newObject; storeRegister 1; pop
                      push "item", 1, r1, "createElement"; callMethod; storeRegister 2; pop
                      push "hi", 1, r1, "createTextNode"; callMethod; push 1, r2, "appendChild"; callMethod; pop
                      push r2, 1, r1, "appendChild"; callMethod; pop
                      push r2, "attributes"; getMember; push "k", "v"; setMember
                      push r1; trace; push 0, r1, "hasChildNodes"; callMethod; trace
                      push 0, r2, "removeNode"; callMethod; pop; push r1; trace)",
                   "<item k=\"v\">hi</item>\ntrue\n"},
        ScriptCase{"StatusOfBrokenDocuments", 7,
                   R"(push "<a><b></a>", 1, "XML"; newObject; push "status"; getMember; trace
                      push "<a>", 1, "XML"; newObject; push "status"; getMember; trace
                      push "<!-- x", 1, "XML"; newObject; push "status"; getMember; trace
                      push "</a>", 1, "XML"; newObject; push "status"; getMember; trace)",
                   "-10\n-9\n-5\n-10"},
        ScriptCase{"IgnoreWhite", 7,
                   R"(push "XML"; getVariable; push "prototype"; getMember; push "ignoreWhite", true; setMember
                      push "<a> <b/> </a>", 1, "XML"; newObject; push "firstChild"; getMember; push "childNodes"; getMember;
                      push "length"; getMember; trace)",
                   "1"},
        ScriptCase{"LoadVarsDecodeAndEncode", 7,
                   R"(push 0, "LoadVars"; newObject; storeRegister 1; pop
                      push "a=1&b=x+y%21&a=2", 1, r1, "decode"; callMethod; pop
                      push r1, "a"; getMember; trace; push r1, "b"; getMember; trace
                      push r1, "a"; getMember; typeOf; trace; push r1; trace)",
                   "2\nx y!\nstring\nb=x%20y%21&a=2"}),
    caseName);

// --- exceptions
INSTANTIATE_TEST_SUITE_P(
    Exceptions, ScriptTraceTest,
    testing::Values(
        ScriptCase{"CatchAndFinally", 7,
                   R"(try e { push "in try"; trace; push "oops"; throw; push "not here"; trace }
                      catch { push "caught "; push "e"; getVariable; add2; trace }
                      finally { push "finally"; trace }
                      push "after"; trace)",
                   "in try\ncaught oops\nfinally\nafter"},
        ScriptCase{"FinallyRunsWithoutThrow", 7,
                   "try e { push 1; trace } catch { push 2; trace } finally { push 3; trace }", "1\n3"},
        ScriptCase{"ThrowFromFunctionIntoRegister", 7,
                   R"(function f() { push 42; throw }
                      try r2 { push 0, "f"; callFunction; pop } catch { push r2; trace })",
                   "42"},
        ScriptCase{"RethrowReachesOuterTry", 7,
                   R"(try a { try b { push "x"; throw } finally { push "inner finally"; trace } }
                      catch { push "outer "; push "a"; getVariable; add2; trace })",
                   "inner finally\nouter x"},
        ScriptCase{"ReturnInsideTryRunsFinally", 7,
                   R"(function f() { try e { push "r"; return } finally { push "cleanup"; trace } }
                      push 0, "f"; callFunction; trace)",
                   "cleanup\nr"},
        ScriptCase{"UncaughtThrowEndsTheList", 7, "push 1; trace; push \"e\"; throw; push 2; trace", "1"},
        ScriptCase{"BreakOutOfTryLoop", 7,
                   R"(push "i", 0; setVariable
                      top: try e { push "i"; getVariable; push 2; equals2; if out; push "i"; getVariable; trace;
                                   push "i", "i"; getVariable; increment; setVariable }
                      jump top
                      out: push "done"; trace)",
                   "0\n1\ndone"}),
    caseName);

// --- timeline actions and outside calls
INSTANTIATE_TEST_SUITE_P(
    Version, ScriptTraceTest,
    testing::Values(
        ScriptCase{"IfComparesNumericallyInSwfFour", 4, "push \"abc\"; if skip; push \"ran\"; trace; skip: push \"end\"; trace",
                   "ran\nend"},
        ScriptCase{"ObjectConstructorRecordsConstructorBeforeSix", 5,
                   R"(function F() { }
                      push 0, "F"; newObject; push "__constructor__"; getMember; typeOf; trace)",
                   "undefined"},
        ScriptCase{"IsNaNOfUndefinedDependsOnVersion", 6, "push undefined, 1, \"isNaN\"; callFunction; trace", "false"},
        ScriptCase{"IsNaNOfUndefinedFromSeven", 7, "push undefined, 1, \"isNaN\"; callFunction; trace", "true"}),
    caseName);

} // namespace

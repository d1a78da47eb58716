// Expressions evaluated end to end: lexer, parser, compiler and machine, through a fresh isolate
// per row, through one isolate reused for every row of a group, and compiled once into a Program
// that two isolates run again and again.

#include <gtest/gtest.h>

#include <string>

#include "core/expression/isolate/entry_points.h"
#include "core/expression/isolate/isolate.h"
#include "core/types/variable/test_values.h"

namespace qel::expression {
namespace {

using types::testing::value_of;

// A row without a third value runs against an empty object, where an unknown name gives null.
struct Row {
  std::string_view source;
  std::string_view result;  // display text, or "error: " and the error's display text
  std::string_view context = "{}";
};

// Gives values and errors one common text form. A text value is displayed in quotes, so it cannot
// be mistaken for the unquoted "error: " of a failure.
std::string shown(const std::expected<types::Variable, IsolateError>& result) {
  return result ? types::variable_display_text(*result) : "error: " + isolate_error_text(result.error());
}

// Lives until its thread ends, so it also carries over from one group to the next. Anything left
// behind by an earlier row, including one that failed midway, would show up in a later row.
Isolate& shared_isolate() {
  static thread_local Isolate isolate;
  return isolate;
}

class EvaluationTest : public ::testing::TestWithParam<Row> {};

// The fresh isolate runs first, so if only the "(reused)" check fails, the fault lies in state
// kept between runs and not in the evaluation itself.
TEST_P(EvaluationTest, GivesTheResult) {
  const Row& row = GetParam();
  EXPECT_EQ(shown(evaluate_expression(row.source, value_of(row.context))), row.result) << row.source;
  Isolate& isolate = shared_isolate();
  isolate.set_environment(value_of(row.context));
  EXPECT_EQ(shown(isolate.run_standard(row.source)), row.result) << row.source << " (reused)";
}

// A kept Program gives what compiling afresh gives: compile errors from `compile`, everything
// else from each run, on every run and on every isolate (the second one used here only).
TEST_P(EvaluationTest, GivesTheResultFromAKeptProgram) {
  // Rows that fail in the lexer, parser or compiler end at the first check, since there is no
  // program to run.
  const Row& row = GetParam();
  const auto program = compile(row.source, ParseFlavour::Standard);
  if (!program) {
    EXPECT_EQ("error: " + isolate_error_text(program.error()), row.result) << row.source;
    return;
  }
  EXPECT_EQ(program->source(), row.source);
  Isolate second;
  for (Isolate* isolate : {&shared_isolate(), &second}) {
    for (int run = 0; run < 2; ++run) {
      // Set again before every run, because a row such as `a = 1` changes the environment it runs
      // in and the second run must start from the same context.
      isolate->set_environment(value_of(row.context));
      EXPECT_EQ(shown(isolate->run(*program)), row.result) << row.source << " (run " << run << ")";
    }
  }
}

// Numbers are equal by value, whatever their trailing zeros. Values of different types are unequal
// without an error, so `1 == '1'` is just false. Arrays and objects are not equal even to
// themselves: `a == a` is false when a is [1].
INSTANTIATE_TEST_SUITE_P(
    Equality, EvaluationTest,
    ::testing::Values(Row{"1 == 1.00", "true"}, Row{"0 == -0", "true"}, Row{"1 == '1'", "false"},
                      Row{"[1] == [1]", "false"}, Row{"a == a", "false", R"({"a": [1]})"},
                      Row{"o == o", "false", R"({"o": {}})"}, Row{"null == null", "true"},
                      Row{"null == 0", "false"}, Row{"null != 0", "true"},
                      Row{"'ab' == 'ab'", "true"}, Row{"'ab' != 'aB'", "true"},
                      Row{"true == true", "true"}, Row{"true == 1", "false"}));

// Unlike equality, ordering fails on types it does not support, and text is one of them although
// `==` accepts it. Chains group from the left: `1 < 2 < 3` becomes `true < 3`, which compares a
// boolean with a number and fails.
INSTANTIATE_TEST_SUITE_P(
    Ordering, EvaluationTest,
    ::testing::Values(Row{"1 < 2", "true"}, Row{"2 <= 2.0", "true"}, Row{"3 > 2", "true"},
                      Row{"-1 >= 0", "false"}, Row{"1 < 2 < 3", "error: VM error: Opcode Compare: Unsupported type"},
                      Row{"1 < 'a'", "error: VM error: Opcode Compare: Unsupported type"},
                      Row{"'a' < 'b'", "error: VM error: Opcode Compare: Unsupported type"},
                      Row{"null > 1", "error: VM error: Opcode Compare: Unsupported type"}));

// Arithmetic is decimal and keeps trailing zeros, so 0.1 + 0.2 is exactly 0.3 and 1.50 + 1 shows
// as 2.50. Division gives null both for a zero divisor and for a quotient that is too large,
// whereas `%` by zero and overflow in `+`, `-` and `*` are errors. A remainder takes the sign of
// its left operand: -7 % 3 is -1 and 7 % -3 is 1. Unary plus returns its operand unchanged, even a
// text.
INSTANTIATE_TEST_SUITE_P(
    Arithmetic, EvaluationTest,
    ::testing::Values(
        Row{"1 + 2", "3"}, Row{"1 - 2 - 3", "-4"}, Row{"0.1 + 0.2", "0.3"}, Row{"1.50 + 1", "2.50"},
        Row{"2 * 3.5", "7.0"}, Row{"10 / 4", "2.50"}, Row{"1 / 8", "0.125"}, Row{"10 / 0", "null"},
        Row{"79228162514264337593543950335 / 0.1", "null"},
        Row{"10 % 0", "error: VM error: Opcode Modulo: Division by zero"}, Row{"-7 % 3", "-1"},
        Row{"7 % -3", "1"}, Row{"0 % 5", "0"}, Row{"'a' + 'b'", "\"ab\""},
        Row{"'a' + 1", "error: VM error: Opcode Add: Unsupported type"},
        Row{"1 - 'a'", "error: VM error: Opcode Subtract: Unsupported type"},
        Row{"[1] * 2", "error: VM error: Opcode Multiply: Unsupported type"},
        Row{"null / 2", "error: VM error: Opcode Divide: Unsupported type"},
        Row{"true % 2", "error: VM error: Opcode Modulo: Unsupported type"},
        Row{"79228162514264337593543950335 + 1", "error: VM error: Opcode Add: Addition overflowed"},
        Row{"-79228162514264337593543950335 - 1",
            "error: VM error: Opcode Subtract: Subtraction overflowed"},
        Row{"79228162514264337593543950335 * 2",
            "error: VM error: Opcode Multiply: Multiplication overflowed"},
        Row{"-5", "-5"}, Row{"-0", "-0"}, Row{"-0 == 0", "true"}, Row{"--5", "5"}, Row{"+'a'", "\"a\""},
        Row{"-'a'", "error: VM error: Opcode Negate: Unsupported type"}));

// Powers group from the right: `2 ^ 3 ^ 2` is 2 ^ 9 = 512. Unary minus binds more tightly, so `-2
// ^ 2` is (-2) ^ 2 = 4. The root of 4 is checked against a narrow range instead of an exact text.
// A result that is too large, such as 10 ^ 29, is an error here and not null.
INSTANTIATE_TEST_SUITE_P(
    Exponent, EvaluationTest,
    ::testing::Values(
        Row{"2 ^ 10", "1024"}, Row{"2 ^ -1 == 0.5", "true"}, Row{"0 ^ 0", "1"}, Row{"0 ^ 2", "0"},
        Row{"1 ^ 0.5", "1"}, Row{"7 ^ 1", "7"}, Row{"2 ^ 3 ^ 2", "512"}, Row{"-2 ^ 2", "4"},
        Row{"(-2) ^ 3", "-8"}, Row{"(-2) ^ 2.0", "4"}, Row{"4 ^ 0.5 > 1.9999999 and 4 ^ 0.5 < 2.0000001", "true"},
        Row{"2 ^ 4294967296", "error: VM error: Opcode Exponent: Failed to calculate exponent"},
        Row{"10 ^ 29", "error: VM error: Opcode Exponent: Failed to calculate exponent"},
        Row{"'a' ^ 2", "error: VM error: Opcode Exponent: Unsupported type"},
        // Zero to a negative power, and a negative base with a fraction: no real result.
        Row{"0 ^ -1", "error: VM error: Opcode Exponent: Failed to calculate exponent"},
        Row{"0 ^ -0.5", "error: VM error: Opcode Exponent: Failed to calculate exponent"},
        Row{"(-4) ^ 0.5", "error: VM error: Opcode Exponent: Failed to calculate exponent"},
        Row{"(-8) ^ (1 / 3)", "error: VM error: Opcode Exponent: Failed to calculate exponent"}));

INSTANTIATE_TEST_SUITE_P(
    Logic, EvaluationTest,
    ::testing::Values(
        Row{"not true", "false"}, Row{"!false", "true"},
        Row{"not 1", "error: VM error: Opcode Not: Unsupported type"},
        Row{"true and 5", "5"}, Row{"false and x", "false"}, Row{"false and 1 / 0 > 1", "false"},
        Row{"true or x", "true"}, Row{"false or 'b'", "\"b\""},
        Row{"1 and true", "error: VM error: Opcode JumpIfFalse: Unsupported type"},
        Row{"null or true", "error: VM error: Opcode JumpIfTrue: Unsupported type"},
        Row{"a ?? b", "2", R"({"a": null, "b": 2})"}, Row{"a ?? b", "false", R"({"a": false, "b": 2})"},
        Row{"missing ?? 'd'", "\"d\""}, Row{"a ?? b + 1", "3", R"({"a": 2, "b": 5})"},
        Row{"true ? 1 : 2", "1"}, Row{"false ? 1 : 2", "2"},
        Row{"false ? 1 : true ? 2 : 3", "2"},
        Row{"1 ? 2 : 3", "error: VM error: Opcode JumpIfFalse: Unsupported type"}));

// List elements are compared by value, and nested arrays or objects in the list are passed over,
// but an array on the left is an error. For an object the key is looked up, so a member holding
// null still counts. Round brackets exclude their end: 5 is in [1..5] but not in [1..5). With the
// outward brackets of `]5..1[` 3 is a member, though [5..1] holds nothing. An opening `{` is
// refused only when membership is tested.
INSTANTIATE_TEST_SUITE_P(
    Membership, EvaluationTest,
    ::testing::Values(
        Row{"3 in [1, 2, 3.0]", "true"}, Row{"4 in [1, 2, 3]", "false"},
        Row{"'b' in ['a', 'b']", "true"}, Row{"null in [1, null]", "true"},
        Row{"true in [false, 1]", "false"}, Row{"'b' in o", "true", R"({"o": {"b": null}})"},
        Row{"'c' not in o", "true", R"({"o": {"b": null}})"},
        Row{"1 in o", "error: VM error: Opcode In: Unsupported type", R"({"o": {"1": 1}})"},
        Row{"'a' in 'abc'", "error: VM error: Opcode In: Unsupported type"},
        Row{"[1] in [[1]]", "error: VM error: Opcode In: Unsupported type"},
        Row{"1 in [[1], {}]", "false"}, Row{"5 in [1..5]", "true"}, Row{"5 in [1..5)", "false"},
        Row{"1 in (1..5]", "false"}, Row{"4.5 in (1..5)", "true"}, Row{"3 in [5..1]", "false"},
        Row{"3 in ]5..1[", "true"}, Row{"'a' in [1..5]", "error: VM error: Opcode In: Unsupported type"},
        Row{"1 in {1..5]", "error: VM error: Opcode In: Unsupported bracket"},
        Row{"[1..5)", "[1..5)"}, Row{"[1.50..2)", "[1.50..2)"},
        Row{"[1..'a']", "error: VM error: Opcode Interval: Unsupported type"}));

// Reading a missing member, or a member of a number, gives null. A fractional index is cut down,
// so a[1.9] reads element 1; an index past the end gives null, but a negative one is an error.
// Text is indexed by byte: in "héllo" byte 1 is only the first half of é, so the result is null. A
// number used on an object is not turned into the key "0".
INSTANTIATE_TEST_SUITE_P(
    Members, EvaluationTest,
    ::testing::Values(
        Row{"a", "1", R"({"a": 1})"}, Row{"missing", "null"}, Row{"$", "3", R"({"$": 3})"},
        Row{"$root", R"({"a":1})", R"({"a": 1})"}, Row{"$root.a", "1", R"({"a": 1})"},
        Row{"a.b[0]", "5", R"({"a": {"b": [5]}})"}, Row{"a.b[0]", "null", R"({"a": {"b": {"0": 5}}})"},
        Row{"a[1.9]", "2", R"({"a": [1, 2, 3]})"}, Row{"a[5000000000]", "null", R"({"a": [1]})"},
        Row{"a[-1]", "error: VM error: Opcode Fetch: Failed to convert to usize", R"({"a": [1]})"},
        Row{"a[i]", "2", R"({"a": [1, 2], "i": 1})"}, Row{"a[k]", "7", R"({"a": {"x": 7}, "k": "x"})"},
        Row{"a.b.c", "null", R"({"a": 1})"}, Row{"a['b c']", "1", R"({"a": {"b c": 1}})"},
        Row{"name[0]", "\"A\"", R"({"name": "Ana"})"}, Row{"name[i]", "\"n\"", R"({"name": "Ana", "i": 1})"},
        Row{"name[1]", "null", R"({"name": "héllo"})"},
        Row{"[10, 20][1]", "20"}, Row{"(a).b", "2", R"({"a": {"b": 2}})"},
        Row{"a[i].b", "3", R"({"a": [{"b": 3}], "i": 0})"}));

// Both bounds are included, so xs[1:2] gives two elements. An end just before the start gives an
// empty result, as in [1:0], but [3:1] is out of range. A left-out end means the last index, which
// an empty array or text does not have, so `[:]` fails on them. Finding that end needs the length
// first, which is why a boolean fails in Len and not in Slice. The bound -0.5 is refused, not cut
// to 0.
INSTANTIATE_TEST_SUITE_P(
    Slices, EvaluationTest,
    ::testing::Values(
        Row{"xs[1:2]", "[20,30]", R"({"xs": [10, 20, 30, 40]})"},
        Row{"xs[2:]", "[30,40]", R"({"xs": [10, 20, 30, 40]})"},
        Row{"xs[1:0]", "[]", R"({"xs": [10, 20, 30, 40]})"},
        Row{"xs[1:4]", "error: VM error: Opcode Slice: Index out of range", R"({"xs": [10, 20, 30, 40]})"},
        Row{"xs[3:1]", "error: VM error: Opcode Slice: Index out of range", R"({"xs": [10, 20, 30, 40]})"},
        Row{"xs[:]", "[10,20,30,40]", R"({"xs": [10, 20, 30, 40]})"},
        Row{"s[1:3]", "\"bcd\"", R"({"s": "abcdef"})"}, Row{"s[:0]", "\"a\"", R"({"s": "abcdef"})"},
        Row{"s[2.9:3]", "\"cd\"", R"({"s": "abcdef"})"},
        Row{"s[-0.5:3]", "error: VM error: Opcode Slice: Failed to get range from", R"({"s": "abcdef"})"},
        Row{"xs[:]", "error: VM error: Opcode Slice: Failed to get range to", R"({"xs": []})"},
        Row{"s[:]", "error: VM error: Opcode Slice: Failed to get range to", R"({"s": ""})"},
        Row{"s[0:1]", "error: VM error: Opcode Slice: Index out of range", R"({"s": "héllo"})"},
        Row{"b[:]", "error: VM error: Opcode Len: Cannot determine len of type bool", R"({"b": true})"}));

// When a key is repeated the first value stays: `{a: 1, a: 2}` gives 1. A key in square brackets
// is evaluated, so `{[k]: 1}` uses the value of k. Templates insert text without quotes, null as
// the word null, and numbers with their trailing zeros; the outer quotes in the expected texts
// come from the display form.
INSTANTIATE_TEST_SUITE_P(
    Collections, EvaluationTest,
    ::testing::Values(
        Row{"[1, 2, 3]", "[1,2,3]"}, Row{"[]", "[]"}, Row{"[1, [2, [3]]]", "[1,[2,[3]]]"},
        Row{"{a: 1, a: 2}", R"({"a":1})", "{}"},
        Row{"{a: 1, 'b': [x]}", R"({"a":1,"b":[5]})", R"({"x": 5})"},
        Row{"{[k]: 1}", R"({"key":1})", R"({"k": "key"})"},
        Row{"{}", "{}"},
        Row{"``", "\"\""},
        Row{"`a${1 + 1}b`", "\"a2b\"", "{}"},
        Row{"`${x}`", "\"null\"", "{}"},
        Row{"`n=${n}, s=${s}`", "\"n=1.50, s=x\"", R"({"n": 1.50, "s": "x"})"}));

// On an empty list `all` and `none` are true while `some` and `one` are false. `all` stops at the
// first false: [0, 'x'] gives false without looking at 'x', but [1, 'x'] reaches it and fails.
// Interval ends are cut to whole numbers, so [1.9..3.2] counts 3 elements, as 1..3 does. One
// million elements are still allowed. After an inner closure ends, `#` is the outer element again:
// the inner count of 2 plus 1 and 2 gives [3,4].
INSTANTIATE_TEST_SUITE_P(
    Closures, EvaluationTest,
    ::testing::Values(
        Row{"map([1, 2, 3], # * 2)", "[2,4,6]"}, Row{"map([], # * 2)", "[]"},
        Row{"filter([1, 2, 3, 4], # > 2)", "[3,4]"}, Row{"filter([], true)", "[]"},
        Row{"count([1, 2, 3], # > 1)", "2"}, Row{"count([], true)", "0"},
        Row{"one([1, 2, 3], # == 2)", "true"}, Row{"one([1, 2, 2], # == 2)", "false"},
        Row{"one([], true)", "false"}, Row{"all([], # > 1)", "true"}, Row{"some([], true)", "false"},
        Row{"none([], true)", "true"}, Row{"all([1, 2], # > 0)", "true"},
        Row{"all([1, 2], # > 1)", "false"}, Row{"all([0, 'x'], # > 0)", "false"},
        Row{"some([1, 2], # > 1)", "true"}, Row{"none([1, 2], # > 1)", "false"},
        Row{"none([1, 2], # > 5)", "true"},
        Row{"flatMap([[1, [2]], 3], #)", "[1,[2],3]"}, Row{"flatMap([1, 2], [#, # * 10])", "[1,10,2,20]"},
        Row{"map([1..3], #)", "[1,2,3]"}, Row{"map((1..3), #)", "[2]"}, Row{"map((1..2), #)", "[]"},
        Row{"count([1.9..3.2], true)", "3"}, Row{"count([1..1000000], true)", "1000000"},
        Row{"map([0..1e15], #)",
            "error: VM error: Opcode Begin: Interval holds more than 1000000 elements to iterate"},
        Row{"filter(xs, #.a == 1)", R"([{"a":1}])", R"({"xs": [{"a": 1}, {"a": 2}]})"},
        Row{"map([[1, 2], [3]], map(#, # * 10))", "[[10,20],[30]]"},
        Row{"map([1, 2], count([1, 2, 3], # > 1) + #)", "[3,4]"},
        Row{"map(xs, # * k)", "[3,6]", R"({"xs": [1, 2], "k": 3})"},
        Row{"all([1, 'x'], # > 0)", "error: VM error: Opcode Compare: Unsupported type"},
        Row{"filter([1, 2], 1)", "error: VM error: Opcode JumpIfFalse: Unsupported type"},
        Row{"map(5, #)", "error: VM error: Opcode Begin: Unsupported type"},
        Row{"map(null, #)", "error: VM error: Opcode Begin: Unsupported type"},
        Row{"map({1..3], #)", "error: VM error: Opcode Begin: Unsupported type"}));

// A source that ends in an assignment returns an object of the assigned members, with or without a
// final semicolon; a closing expression returns its own value. Assigning `a.b` when a is a number
// replaces a for later reads, yet the returned object keeps the number. After `y = 5`, `$root`
// shows 5 while `$root.y` still reads 2. A null context cannot be assigned into, and the chained
// `b = c = 2` compiles but fails when run.
INSTANTIATE_TEST_SUITE_P(
    Assignments, EvaluationTest,
    ::testing::Values(
        Row{"a = 1; b = a + 1", R"({"a":1,"b":2})"}, Row{"a = 1; b = a + 1; a + b", "3"},
        Row{"a = 1; b = a + 1;", R"({"a":1,"b":2})"},
        Row{"a.b = 1", R"({"a":{"b":1}})"}, Row{"a.b = 1; a", R"({"b":1})"},
        Row{"a = 1; a.b = 2", R"({"a":1})"}, Row{"a = 1; a.b = 2; a", R"({"b":2})"},
        Row{"x = y + 1; x", "3", R"({"y": 2})"}, Row{"y = 5; $root.y", "2", R"({"y": 2})"},
        Row{"y = 5; $root", R"({"y":5})", R"({"y": 2})"},
        Row{"a = 1", "error: VM error: Opcode AssignedObjectStep: Failed to mutate existing env", "null"},
        Row{"a = 1; b = c = 2",
            "error: VM error: Opcode AssignedObjectStep: Assigned object scope must be set"},
        Row{"a = 1; b = c = 2; a",
            "error: VM error: Opcode AssignedObjectStep: Assigned object scope must be set"}));

// Every `d` call names its zone, so no result depends on the machine's own zone. `==` is false for
// one instant held in two zones. A number tested against a date interval is simply not a member,
// whereas a text tested against a number interval is an error. Date intervals support membership
// but not iteration, and both ends must be dates.
INSTANTIATE_TEST_SUITE_P(
    Dates, EvaluationTest,
    ::testing::Values(
        Row{"d('2024-01-01', 'UTC') < d('2024-01-02', 'UTC')", "true", "{}"},
        Row{"d('2024-01-01T12:00:00Z', 'Europe/Berlin') == d('2024-01-01T12:00:00Z', 'UTC')", "false", "{}"},
        Row{"[d('2024-01-01', 'UTC')..d('2024-12-31', 'UTC')]",
            "[2024-01-01T00:00:00Z..2024-12-31T00:00:00Z]", "{}"},
        Row{"d('2024-06-01', 'UTC') in [d('2024-01-01', 'UTC')..d('2024-12-31', 'UTC')]", "true", "{}"},
        Row{"3 in [d('2024-01-01', 'UTC')..d('2024-12-31', 'UTC')]", "false", "{}"},
        Row{"map([d('2024-01-01', 'UTC')..d('2024-01-02', 'UTC')], #)",
            "error: VM error: Opcode Begin: Unsupported type", "{}"},
        Row{"[d('2024-01-01', 'UTC')..1]", "error: VM error: Opcode Interval: Unsupported type", "{}"},
        Row{"d('2024-01-01', 'UTC') + 1", "error: VM error: Opcode Add: Unsupported type", "{}"}));

// Shows which stage reports which mistake. Lexer positions count from 0, so the second `&` of `a
// && b` is not the one named; the first, at 2, is. An unknown function is stopped by the parser
// and a wrong argument count by the compiler. Only `len(true)` gets as far as a run, because its
// count is right and the type is checked inside the call. Texts must match exactly, including the
// two spaces in the method call error.
INSTANTIATE_TEST_SUITE_P(
    StageErrors, EvaluationTest,
    ::testing::Values(
        Row{"a && b", "error: Lexer error: Unmatched symbol: & at 2"},
        Row{"'abc", "error: Lexer error: Unexpected EOF: c at 3"},
        Row{"1 +", "error: Parser error: Unexpected end of unary expression at (3, 3)"},
        Row{"foo(1)", "error: Parser error: Incomplete parser output"},
        Row{"1 2", "error: Parser error: Incomplete parser output"},
        Row{"len()", "error: Compiler error: Invalid function call `len`: Invalid number of arguments"},
        Row{"d(x).isLeapYear(1)",
            "error: Compiler error: Invalid  method call `isLeapYear`: Invalid number of arguments"},
        Row{"len(true)", "error: VM error: Opcode CallFunction: Function `len` failed: Cannot determine len of type bool", "{}"}));

}  // namespace
}  // namespace qel::expression

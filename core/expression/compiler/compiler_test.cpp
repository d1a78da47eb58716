/*
 * Checks the compiler by running source text through lexer, parser and compile_tree and comparing
 * the bytecode's debug text, or the error text, with an exact expected string. Parameterised
 * tables cover the listings and the argument count errors. Trees built by hand reach errors that
 * source text cannot trigger, and very deep sources check the number of opcodes instead of their
 * listing. A change to the emitted opcodes, their order or their debug text therefore shows up
 * here as a string mismatch.
 */
#include "core/expression/compiler/compiler.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/expression/lexer/lexer.h"
#include "core/expression/parser/parse.h"

namespace qel::expression {
namespace {

struct Compiled {
  std::string listing;  // the bytecode's debug text, or the failure
  // False by default, so the failure returns below can give the listing alone.
  bool ok = false;
};

// Runs the three stages in order and stops at the first failure. Lexer and parser failures get a
// prefix while compiler errors stay bare, so a source that fails to parse cannot pass for one with
// the expected compiler error.
Compiled compile_source(std::string_view source, ParseFlavour flavour = ParseFlavour::Standard) {
  std::vector<Token> tokens;
  if (auto lexed = lex_source(source, tokens); !lexed) {
    return {"lexer: " + lexer_error_text(lexed.error())};
  }
  // The tree and the FetchFast paths live in this arena, and the opcodes borrow from it. The arena
  // ends with this function, which is why the result carries finished text and not the bytecode
  // itself.
  Arena arena;
  auto root = parse_tokens(tokens, arena, flavour);
  if (!root) return {"parser: " + parser_error_text(root.error())};
  std::vector<Opcode> bytecode;
  if (auto compiled = compile_tree(*root, bytecode, arena); !compiled) {
    return {compiler_error_text(compiled.error())};
  }
  return {bytecode_debug_text(bytecode), true};
}

// One source with its exact listing; cases that leave out the flavour are parsed as standard
// expressions.
struct ListingCase {
  std::string_view source;
  std::string_view listing;
  ParseFlavour flavour = ParseFlavour::Standard;
};

class CompilerListingTest : public ::testing::TestWithParam<ListingCase> {};

TEST_P(CompilerListingTest, EmitsTheOpcodes) {
  const ListingCase& c = GetParam();
  const Compiled compiled = compile_source(c.source, c.flavour);
  // On a failure the listing holds the error text, so printing it here tells which stage failed
  // and why.
  EXPECT_TRUE(compiled.ok) << compiled.listing;
  EXPECT_EQ(compiled.listing, c.listing) << c.source;
}

// Containers push their contents first and then a count: [1, 2] pushes 1, 2 and the count 2 before
// Array, and [] pushes just 0. For an object the count is of pairs, and a duplicate key is not
// merged at compile time, so {a: 1, a: 2} still emits both pairs and the count 2. A template
// string is an array of parts joined with an empty separator, its parts passing through the String
// function. The literal 1.50 keeps its trailing zero.
INSTANTIATE_TEST_SUITE_P(
    Literals, CompilerListingTest,
    ::testing::Values(
        ListingCase{"null", "[PushNull]"}, ListingCase{"true", "[PushBool(true)]"},
        ListingCase{"1.50", "[PushNumber(1.50)]"}, ListingCase{"'a'", R"([PushString("a")])"},
        ListingCase{"[1, 2]", "[PushNumber(1), PushNumber(2), PushNumber(2), Array]"},
        ListingCase{"[]", "[PushNumber(0), Array]"},
        ListingCase{"{a: 1, a: 2}",
                    R"([PushString("a"), CallFunction { kind: Internal(String), arg_count: 1 }, )"
                    R"(PushNumber(1), PushString("a"), CallFunction { kind: Internal(String), )"
                    R"(arg_count: 1 }, PushNumber(2), PushNumber(2), Object])"},
        ListingCase{"``", R"([PushNumber(0), Array, PushString(""), Join])"},
        ListingCase{"`a${b}`",
                    R"([PushString("a"), CallFunction { kind: Internal(String), arg_count: 1 }, )"
                    R"(FetchEnv("b"), CallFunction { kind: Internal(String), arg_count: 1 }, )"
                    R"(PushNumber(2), Array, PushString(""), Join])"},
        ListingCase{"[1..5)",
                    "[PushNumber(1), PushNumber(5), Interval { left_bracket: LeftSquareBracket, "
                    "right_bracket: RightParenthesis }]"}));

INSTANTIATE_TEST_SUITE_P(
    Operators, CompilerListingTest,
    ::testing::Values(
        ListingCase{"1 + 2", "[PushNumber(1), PushNumber(2), Add]"},
        ListingCase{"+x", R"([FetchEnv("x")])"},
        ListingCase{"-x", R"([FetchEnv("x"), Negate])"},
        ListingCase{"not x", R"([FetchEnv("x"), Not])"},
        ListingCase{"a != b", R"([FetchEnv("a"), FetchEnv("b"), Equal, Not])"},
        ListingCase{"a not in b", R"([FetchEnv("a"), FetchEnv("b"), In, Not])"},
        ListingCase{"a < b", R"([FetchEnv("a"), FetchEnv("b"), Compare(Less)])"},
        ListingCase{"a >= b", R"([FetchEnv("a"), FetchEnv("b"), Compare(MoreOrEqual)])"},
        ListingCase{"2 ^ 3 % 4", "[PushNumber(2), PushNumber(3), Exponent, PushNumber(4), Modulo]"},
        ListingCase{"a and b", R"([FetchEnv("a"), Jump(IfFalse, 2), Pop, FetchEnv("b")])"},
        ListingCase{"a or b", R"([FetchEnv("a"), Jump(IfTrue, 2), Pop, FetchEnv("b")])"},
        ListingCase{"a ?? b + 1",
                    R"([FetchEnv("a"), Jump(IfNotNull, 2), Pop, FetchEnv("b"), PushNumber(1), Add])"},
        ListingCase{"a ? 1 : 2",
                    R"([FetchEnv("a"), Jump(IfFalse, 3), Pop, PushNumber(1), Jump(Forward, 2), )"
                    R"(Pop, PushNumber(2)])"}));

// The boundary cases of the fast path: 1.9 loses its fraction and becomes element 1, 5000000000
// exceeds the 32-bit limit of 4294967295 and falls back to Fetch, and -1 is a negation applied to
// 1, not a number literal. In a.b[i].c[0] the part below the computed key is still one FetchFast,
// while the accesses above it each push a key and Fetch. Parentheses around the base also end the
// fast path. Slices push the upper bound before the lower one; a missing upper bound becomes
// length minus 1 and a missing lower bound 0.
INSTANTIATE_TEST_SUITE_P(
    Members, CompilerListingTest,
    ::testing::Values(
        ListingCase{"a", R"([FetchEnv("a")])"}, ListingCase{"$", R"([FetchEnv("$")])"},
        ListingCase{"$root", "[FetchRootEnv]"},
        ListingCase{"a.b.c", R"([FetchFast([Begin, String("a"), String("b"), String("c")])])"},
        ListingCase{"a.b[0]", R"([FetchFast([Begin, String("a"), String("b"), Number(0)])])"},
        ListingCase{"a[1.9]", R"([FetchFast([Begin, String("a"), Number(1)])])"},
        ListingCase{"a['k']", R"([FetchFast([Begin, String("a"), String("k")])])"},
        ListingCase{"$root.x", R"([FetchFast([Root, String("x")])])"},
        ListingCase{"a[i]", R"([FetchEnv("a"), FetchEnv("i"), Fetch])"},
        ListingCase{"a.b[i]", R"([FetchFast([Begin, String("a"), String("b")]), FetchEnv("i"), Fetch])"},
        ListingCase{"a[5000000000]", R"([FetchEnv("a"), PushNumber(5000000000), Fetch])"},
        ListingCase{"a[-1]", R"([FetchEnv("a"), PushNumber(1), Negate, Fetch])"},
        ListingCase{"a[i].b.c",
                    R"([FetchEnv("a"), FetchEnv("i"), Fetch, PushString("b"), Fetch, )"
                    R"(PushString("c"), Fetch])"},
        ListingCase{"a.b[i].c[0]",
                    R"([FetchFast([Begin, String("a"), String("b")]), FetchEnv("i"), Fetch, )"
                    R"(PushString("c"), Fetch, PushNumber(0), Fetch])"},
        ListingCase{"(a).b", R"([FetchEnv("a"), PushString("b"), Fetch])"},
        ListingCase{"len(x).y",
                    R"([FetchEnv("x"), CallFunction { kind: Internal(Len), arg_count: 1 }, )"
                    R"(PushString("y"), Fetch])"},
        ListingCase{"a[:]",
                    R"([FetchEnv("a"), Len, PushNumber(1), Subtract, PushNumber(0), Slice])"},
        ListingCase{"a[1:2]", R"([FetchEnv("a"), PushNumber(2), PushNumber(1), Slice])"},
        ListingCase{"a[1:]",
                    R"([FetchEnv("a"), Len, PushNumber(1), Subtract, PushNumber(1), Slice])"}));

// The receiver of a method is pushed before the arguments but not counted, so add(1, 'day') has an
// arg_count of 2. The names d and date both show Date, but the first is an internal function and
// the second a deprecated one. An assignment pushes its whole target path as one text, "a.b", then
// the value, then a step; with_return is true when an expression follows the assignments.
INSTANTIATE_TEST_SUITE_P(
    CallsAndAssignments, CompilerListingTest,
    ::testing::Values(
        ListingCase{"d(x).add(1, 'day')",
                    R"([FetchEnv("x"), CallFunction { kind: Internal(Date), arg_count: 1 }, )"
                    R"(PushNumber(1), PushString("day"), CallMethod { kind: DateMethod(Add), )"
                    R"(arg_count: 2 }])"},
        ListingCase{"date(x)", R"([FetchEnv("x"), CallFunction { kind: Deprecated(Date), arg_count: 1 }])"},
        ListingCase{"a = 1; a",
                    R"([AssignedObjectBegin, PushString("a"), PushNumber(1), AssignedObjectStep, )"
                    R"(FetchEnv("a"), AssignedObjectEnd { with_return: true }])"},
        ListingCase{"a.b = 1",
                    R"([AssignedObjectBegin, PushString("a.b"), PushNumber(1), AssignedObjectStep, )"
                    R"(AssignedObjectEnd { with_return: false }])"}));

// A backward offset is counted from the opcode after the jump: in map the Jump(Backward, 6) at
// index 7 returns to 7 + 1 - 6 = 2, the IfEnd test. In all, the Jump(IfFalse, 4) at index 4 lands
// on End at index 9 and skips PushBool(true), so the false already on the stack is the result, and
// an empty collection gives true. In filter a rejected element skips IncrementCount and the second
// Pointer, so GetCount matches the number of elements left for Array. The jump lengths change with
// any opcode added to a loop body.
INSTANTIATE_TEST_SUITE_P(
    Closures, CompilerListingTest,
    ::testing::Values(
        ListingCase{"map(xs, # * 2)",
                    R"([FetchEnv("xs"), Begin, Jump(IfEnd, 5), Pointer, PushNumber(2), Multiply, )"
                    R"(IncrementIt, Jump(Backward, 6), GetLen, End, Array])"},
        ListingCase{"flatMap(xs, #)",
                    R"([FetchEnv("xs"), Begin, Jump(IfEnd, 3), Pointer, IncrementIt, )"
                    R"(Jump(Backward, 4), GetLen, End, Array, Flatten])"},
        ListingCase{"all(xs, #)",
                    R"([FetchEnv("xs"), Begin, Jump(IfEnd, 5), Pointer, Jump(IfFalse, 4), Pop, )"
                    R"(IncrementIt, Jump(Backward, 6), PushBool(true), End])"},
        ListingCase{"none(xs, #)",
                    R"([FetchEnv("xs"), Begin, Jump(IfEnd, 6), Pointer, Not, Jump(IfFalse, 4), )"
                    R"(Pop, IncrementIt, Jump(Backward, 7), PushBool(true), End])"},
        ListingCase{"some(xs, #)",
                    R"([FetchEnv("xs"), Begin, Jump(IfEnd, 5), Pointer, Jump(IfTrue, 4), Pop, )"
                    R"(IncrementIt, Jump(Backward, 6), PushBool(false), End])"},
        ListingCase{"count(xs, #)",
                    R"([FetchEnv("xs"), Begin, Jump(IfEnd, 8), Pointer, Jump(IfFalse, 3), Pop, )"
                    R"(IncrementCount, Jump(Forward, 1), Pop, IncrementIt, Jump(Backward, 9), )"
                    R"(GetCount, End])"},
        ListingCase{"one(xs, #)",
                    R"([FetchEnv("xs"), Begin, Jump(IfEnd, 8), Pointer, Jump(IfFalse, 3), Pop, )"
                    R"(IncrementCount, Jump(Forward, 1), Pop, IncrementIt, Jump(Backward, 9), )"
                    R"(GetCount, PushNumber(1), Equal, End])"},
        ListingCase{"filter(xs, #)",
                    R"([FetchEnv("xs"), Begin, Jump(IfEnd, 9), Pointer, Jump(IfFalse, 4), Pop, )"
                    R"(IncrementCount, Pointer, Jump(Forward, 1), Pop, IncrementIt, )"
                    R"(Jump(Backward, 10), GetCount, End, Array])"}));

// In the unary flavour a test without a subject is applied to $, and a bare value is compared with
// it by Equal. Tests separated by commas are joined like or: the Jump(IfTrue, 4) at index 3 lands
// on 8, past the last opcode, so a match on 'a' skips the test for 'b'.
INSTANTIATE_TEST_SUITE_P(
    UnaryTests, CompilerListingTest,
    ::testing::Values(
        ListingCase{"> 5", R"([FetchEnv("$"), PushNumber(5), Compare(More)])", ParseFlavour::Unary},
        ListingCase{"'a', 'b'",
                    R"([FetchEnv("$"), PushString("a"), Equal, Jump(IfTrue, 4), Pop, )"
                    R"(FetchEnv("$"), PushString("b"), Equal])",
                    ParseFlavour::Unary}));

// A source that must lex and parse but fail to compile, with the complete error text; the flavour
// is always standard.
struct ErrorCase {
  std::string_view source;
  std::string_view error;
};

class CompilerErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(CompilerErrorTest, FailsWithTheText) {
  const Compiled compiled = compile_source(GetParam().source);
  EXPECT_FALSE(compiled.ok);
  // For a failed compilation the listing field holds the error text.
  EXPECT_EQ(compiled.listing, GetParam().error);
}

// Covers counts below and above what a call accepts: len fails with none and with two arguments.
// The receiver does not count as an argument, so d(x).add() has none. The last case checks that an
// error inside an array element comes out unchanged, without any text about the array around it.
INSTANTIATE_TEST_SUITE_P(
    Arity, CompilerErrorTest,
    ::testing::Values(
        ErrorCase{"len()", "Invalid function call `len`: Invalid number of arguments"},
        ErrorCase{"len(1, 2)", "Invalid function call `len`: Invalid number of arguments"},
        ErrorCase{"d(1, 'UTC', 3)", "Invalid function call `d`: Invalid number of arguments"},
        ErrorCase{"d(x).isLeapYear(1)",
                  "Invalid  method call `isLeapYear`: Invalid number of arguments"},
        ErrorCase{"d(x).add()", "Invalid  method call `add`: Invalid number of arguments"},
        ErrorCase{"[1, len()]", "Invalid function call `len`: Invalid number of arguments"}));

// Trees the parser never builds: the compiler's defensive errors.
class HandBuiltTreeTest : public ::testing::Test {
 protected:
  const Node* node(NodePayload payload) { return make_node(arena_, payload); }

  // Returns the error text, or the word compiled on success, so a tree that unexpectedly compiles
  // shows up as a readable mismatch.
  std::string compile_error(const Node* root) {
    std::vector<Opcode> bytecode;
    auto compiled = compile_tree(root, bytecode, arena_);
    return compiled ? "compiled" : compiler_error_text(compiled.error());
  }

  // Holds both the nodes and whatever compile_tree allocates; the test framework builds a new
  // fixture, and so a new arena, for each test.
  Arena arena_;
};

// The index is the position of the first missing argument, counted from 0: without arguments the
// collection is missing at 0, and with a collection alone the closure body is missing at 1.
TEST_F(HandBuiltTreeTest, ReportsClosuresWithoutTheirArguments) {
  const Node* xs = node(IdentifierNode{"xs"});
  const Node* only_collection[] = {xs};
  EXPECT_EQ(compile_error(node(FunctionCallNode{ClosureFunction::All, {}})),
            "Argument not found for function all at index 0");
  EXPECT_EQ(compile_error(node(FunctionCallNode{ClosureFunction::Map, only_collection})),
            "Argument not found for function map at index 1");
}

// These operators exist in the language but sit in a node of the wrong shape, such as a
// multiplication with one operand or a not with two. The error names the operator by its source
// spelling.
TEST_F(HandBuiltTreeTest, ReportsOperatorsWithoutAnInstruction) {
  const Node* x = node(IdentifierNode{"x"});
  EXPECT_EQ(compile_error(node(UnaryNode{x, Operator::arithmetic(ArithmeticOperator::Multiply)})),
            "Unknown unary operator: *");
  EXPECT_EQ(compile_error(node(BinaryNode{x, x, Operator::logical(LogicalOperator::Not)})),
            "Unknown binary operator: not");
  EXPECT_EQ(compile_error(node(BinaryNode{x, x, Operator::of_class(OperatorClass::Range)})),
            "Unknown binary operator: ..");
  // The message and the span of the node are dropped: the compiler error has a fixed text, so
  // "bad" must not appear in it.
  EXPECT_EQ(compile_error(make_error_node(arena_, AstNodeError::custom("bad", {0, 1}))),
            "Unexpected error node");
}

// Calls the factories directly, which also covers kinds no compilation here produces. The debug
// form quotes texts but leaves the index bare, and a kind without fields has no braces.
TEST(CompilerErrorTextTest, WritesDebugForms) {
  EXPECT_EQ(compiler_error_debug_text(CompilerError::invalid_function_call("len", "m")),
            R"(InvalidFunctionCall { name: "len", message: "m" })");
  EXPECT_EQ(compiler_error_debug_text(CompilerError::argument_not_found("all", 1)),
            R"(ArgumentNotFound { function: "all", index: 1 })");
  EXPECT_EQ(compiler_error_debug_text(CompilerError::unknown_binary_operator("..")),
            R"(UnknownBinaryOperator { operator: ".." })");
  EXPECT_EQ(compiler_error_debug_text(CompilerError::unexpected_error_node()), "UnexpectedErrorNode");
  EXPECT_EQ(compiler_error_text(CompilerError::unexpected_assigned_object()),
            "Unexpected assigned object");
  EXPECT_EQ(compiler_error_text(CompilerError::unknown_function("x")), "Unknown function `x`");
}

// Deep trees compile on grown stacks instead of overflowing the thread's stack.
TEST(CompilerDepthTest, CompilesVeryDeepTrees) {
  // Each source nests or chains this many times, so recursion on the ordinary stack alone would
  // need thousands of frames.
  const std::size_t depth = 20000;
  struct Shape {
    std::string source;
    std::size_t opcodes;
  };
  std::string parentheses = std::string(depth, '(') + "1" + std::string(depth, ')');
  std::string arrays = std::string(depth, '[') + "1" + std::string(depth, ']');
  std::string sums = "1";
  std::string chain = "a";
  std::string computed_chain = "a[i]";
  for (std::size_t i = 0; i < depth; ++i) {
    sums += "+1";
    chain += ".b";
    computed_chain += ".b";
  }
  // One opcode remains for the parentheses, which add none, and for the literal chain, whose
  // single FetchFast holds 20002 steps: Begin, a and the 20000 members. Each array level adds a
  // count and Array, and each +1 adds a push and Add, giving 40001 opcodes. The computed chain
  // starts with three opcodes for a[i], then adds a key push and a Fetch per member, giving 40003.
  const Shape shapes[] = {
      {parentheses, 1},
      {arrays, 1 + 2 * depth},
      {sums, 1 + 2 * depth},
      {chain, 1},
      {computed_chain, 3 + 2 * depth},
  };
  for (const Shape& shape : shapes) {
    std::vector<Token> tokens;
    ASSERT_TRUE(lex_source(shape.source, tokens));
    Arena arena;
    auto root = parse_tokens(tokens, arena, ParseFlavour::Standard);
    // The sources are tens of thousands of characters long, so a failure prints just the first 20,
    // enough to tell the shapes apart.
    ASSERT_TRUE(root) << shape.source.substr(0, 20);
    std::vector<Opcode> bytecode;
    ASSERT_TRUE(compile_tree(*root, bytecode, arena)) << shape.source.substr(0, 20);
    EXPECT_EQ(bytecode.size(), shape.opcodes) << shape.source.substr(0, 20);
  }
}

}  // namespace
}  // namespace qel::expression

/*
 * Exercises the syntax tree's helpers on hand-built trees, without running the parser. The
 * ErrorSearch fixture builds nodes in its own arena through make_node, so holds_error is worked
 * out as it is for parsed trees, and found() reduces a search to the message it returned. The
 * tests cover the order of find_parser_error, the flag, node_error_span and the error texts, the
 * last of which need no arena.
 */
#include "core/expression/parser/node.h"

#include <gtest/gtest.h>

#include <string>

namespace qel::expression {
namespace {

class ErrorSearch : public testing::Test {
 protected:
  // The message doubles as the node's label in the expectations; the span stays (0, 0) because
  // search results are compared by text alone.
  const Node* error(std::string_view message, const Node* holding = nullptr) {
    return make_error_node(arena_, AstNodeError::custom(message, Span{0, 0}), holding);
  }
  const Node* leaf() { return make_node(arena_, NullNode{}); }
  // A node keeps only a span of its children, and the initializer list's backing array dies with
  // the full expression that made it, so the pointers are copied into the arena first.
  NodeList list(std::initializer_list<const Node*> nodes) {
    std::span<const Node*> stored = arena_.make_array<const Node*>(nodes.size());
    std::copy(nodes.begin(), nodes.end(), stored.begin());
    return stored;
  }
  NodePairList pairs(std::initializer_list<NodePair> items) {
    std::span<NodePair> stored = arena_.make_array<NodePair>(items.size());
    std::copy(items.begin(), items.end(), stored.begin());
    return stored;
  }
  std::string found(const Node* root) {
    const AstNodeError* error = find_parser_error(root);
    return error == nullptr ? "none" : std::string(error->text);
  }

  Arena arena_;
};

// Errors within one tree carry different labels, so the label found tells which node the walk
// reached last. With both slice bounds failing the answer is "A", the `from` bound, so `to` is
// visited before `from`. An assignment list visits its output after its pairs, and a method call
// its receiver before its arguments.
TEST_F(ErrorSearch, ReportsTheLastErrorInPreOrder) {
  const Operator plus = Operator::arithmetic(ArithmeticOperator::Add);
  struct Case {
    const Node* root;
    std::string_view expected;
  };
  const Case cases[] = {
      {leaf(), "none"},
      {make_node(arena_, BinaryNode{leaf(), leaf(), plus}), "none"},
      {make_node(arena_, BinaryNode{error("A"), error("B"), plus}), "B"},
      {make_node(arena_, BinaryNode{error("A"), leaf(), plus}), "A"},
      {error("A", error("B")), "B"},
      {error("A", leaf()), "A"},
      {error("A", make_node(arena_, BinaryNode{error("B"), error("C"), plus})), "C"},
      {make_node(arena_, SliceNode{leaf(), error("A"), error("B")}), "A"},
      {make_node(arena_, SliceNode{leaf(), nullptr, error("B")}), "B"},
      {make_node(arena_, SliceNode{error("N"), nullptr, nullptr}), "N"},
      {make_node(arena_, AssignmentsNode{pairs({{error("K"), leaf()}}), error("O")}), "O"},
      {make_node(arena_, AssignmentsNode{pairs({{error("K"), leaf()}}), nullptr}), "K"},
      {make_node(arena_, ObjectNode{pairs({{error("K1"), error("V1")}, {error("K2"), leaf()}})}),
       "K2"},
      {make_node(arena_, ArrayNode{list({error("A"), leaf(), error("B"), leaf()})}), "B"},
      {make_node(arena_, TemplateStringNode{list({error("A"), leaf()})}), "A"},
      {make_node(arena_, MethodCallNode{DateMethod::Add, error("R"), list({leaf()})}), "R"},
      {make_node(arena_, MethodCallNode{DateMethod::Add, error("R"), list({error("A")})}), "A"},
      {make_node(arena_, FunctionCallNode{InternalFunction::Len, list({error("A"), error("B")})}),
       "B"},
      {make_node(arena_, ConditionalNode{error("C"), error("T"), leaf()}), "T"},
      {make_node(arena_, MemberNode{error("N"), error("P")}), "P"},
      {make_node(arena_, IntervalNode{error("L"), leaf(), Bracket::LeftSquareBracket,
                                      Bracket::RightSquareBracket}),
       "L"},
      {make_node(arena_, UnaryNode{make_node(arena_, ParenthesizedNode{make_node(
                                       arena_, ClosureNode{error("D")})}),
                                   plus}),
       "D"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(found(c.root), c.expected);
  }
}

TEST_F(ErrorSearch, ErrorFlagsFollowTheChildren) {
  EXPECT_FALSE(leaf()->holds_error);
  EXPECT_TRUE(error("A")->holds_error);
  const Node* member = make_node(arena_, MemberNode{leaf(), error("A")});
  // The flag has to climb two levels: from the property to the member node, then to the
  // parentheses around it.
  EXPECT_TRUE(member->holds_error);
  EXPECT_TRUE(make_node(arena_, ParenthesizedNode{member})->holds_error);
  // A set flag here would spread to each tree that uses this node as an operand.
  EXPECT_FALSE(context_reference_node()->holds_error);
  EXPECT_EQ(context_reference_node()->as<IdentifierNode>()->name, "$");
}

TEST_F(ErrorSearch, ErrorSpanOfANode) {
  EXPECT_EQ(node_error_span(leaf()), (Span{0, 0}));
  const Node* failed = make_error_node(arena_, AstNodeError::custom("x", Span{3, 7}));
  EXPECT_EQ(node_error_span(failed), (Span{3, 7}));
}

TEST(AstNodeErrorText, EveryKind) {
  const Span span{2, 5};
  struct Case {
    AstNodeError error;
    std::string_view text;
  };
  // In the last row 4294967295, the largest 32-bit unsigned value, would come out negative if
  // positions were printed as signed 32-bit numbers.
  const Case cases[] = {
      {AstNodeError::unknown_built_in("foo", span), "Unknown function `foo` at (2, 5)"},
      {AstNodeError::unknown_method("nope", span), "Unknown method `nope` at (2, 5)"},
      {AstNodeError::unexpected_token("Literal", "Operator", span),
       "Unexpected token: Literal at (2, 5); Expected Operator."},
      {AstNodeError::invalid_number("1e100", span), "Invalid number: 1e100 at (2, 5)"},
      {AstNodeError::invalid_property("+", span), "Invalid property: + at (2, 5)"},
      {AstNodeError::custom("Invalid syntax", span), "Invalid syntax at (2, 5)"},
      {AstNodeError::custom("x", Span{4294967295u, 0}), "x at (4294967295, 0)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ast_node_error_text(c.error), c.text);
  }
}

}  // namespace
}  // namespace qel::expression

#pragma once

// The syntax tree. Nodes live in the arena of the evaluation environment, never change after they
// are built, and are dropped all at once when the arena is reset. Children are pointers into the
// same arena; an absent optional child is a null pointer.
//
// Every node records whether an error node lies in or below it. The parser asks that question on
// every interval attempt and the error search would otherwise walk whole subtrees each time, which
// turns deep nesting quadratic.

#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

#include "core/expression/arena/arena.h"
#include "core/expression/functions/function_kind.h"
#include "core/expression/functions/method_kind.h"
#include "core/expression/lexer/operator.h"
#include "core/expression/lexer/token.h"
#include "core/expression/parser/ast_node_error.h"
#include "core/types/decimal/decimal.h"

namespace qel::expression {

struct Node;

using NodeList = std::span<const Node* const>;

struct NodePair {
  const Node* key;
  const Node* value;
};

using NodePairList = std::span<const NodePair>;

struct NullNode {};
struct BoolNode {
  bool value;
};
struct NumberNode {
  types::Decimal value;
};
// A quoted string, a template's text segment, a property name after ".", an object key, or an
// assignment's joined path.
struct StringNode {
  std::string_view text;
};
struct TemplateStringNode {
  NodeList parts;
};
// "#" inside a closure body: the current element.
struct PointerNode {};
struct ArrayNode {
  NodeList elements;
};
struct ObjectNode {
  NodePairList pairs;
};
struct AssignmentsNode {
  NodePairList pairs;
  const Node* output;  // optional
};
// A name, "$", or "#" outside a closure body.
struct IdentifierNode {
  std::string_view name;
};
struct ClosureNode {
  const Node* body;
};
struct ParenthesizedNode {
  const Node* inner;
};
struct RootNode {};
struct MemberNode {
  const Node* node;
  const Node* property;
};
struct SliceNode {
  const Node* node;
  const Node* from;  // optional
  const Node* to;    // optional
};
struct IntervalNode {
  const Node* left;
  const Node* right;
  Bracket left_bracket;
  Bracket right_bracket;
};
struct ConditionalNode {
  const Node* condition;
  const Node* on_true;
  const Node* on_false;
};
struct UnaryNode {
  const Node* node;
  Operator op;
};
struct BinaryNode {
  const Node* left;
  const Node* right;
  Operator op;
};
struct FunctionCallNode {
  FunctionKind kind;
  NodeList arguments;
};
struct MethodCallNode {
  MethodKind kind;
  const Node* receiver;  // `this`
  NodeList arguments;
};
struct ErrorNode {
  AstNodeError error;
  const Node* node;  // optional: what was being built when the error arose
};

// Alternatives in the order of the node kinds.
using NodePayload =
    std::variant<NullNode, BoolNode, NumberNode, StringNode, TemplateStringNode, PointerNode,
                 ArrayNode, ObjectNode, AssignmentsNode, IdentifierNode, ClosureNode,
                 ParenthesizedNode, RootNode, MemberNode, SliceNode, IntervalNode, ConditionalNode,
                 UnaryNode, BinaryNode, FunctionCallNode, MethodCallNode, ErrorNode>;

enum class NodeKind : std::uint8_t {
  Null,
  Bool,
  Number,
  String,
  TemplateString,
  Pointer,
  Array,
  Object,
  Assignments,
  Identifier,
  Closure,
  Parenthesized,
  Root,
  Member,
  Slice,
  Interval,
  Conditional,
  Unary,
  Binary,
  FunctionCall,
  MethodCall,
  Error,
};

struct Node {
  NodePayload payload;
  bool holds_error;  // this node or a node below it is an error node

  NodeKind kind() const noexcept { return static_cast<NodeKind>(payload.index()); }

  template <class Payload>
  const Payload* as() const noexcept {
    return std::get_if<Payload>(&payload);
  }
};

static_assert(std::is_trivially_destructible_v<Node>);

// Builds a node in the arena, working out whether it holds an error from its children.
const Node* make_node(Arena& arena, NodePayload payload);

inline const Node* make_error_node(Arena& arena, const AstNodeError& error,
                                   const Node* node = nullptr) {
  return make_node(arena, ErrorNode{error, node});
}

// The implicit operand of unary tests: one constant Identifier named "$", shared by all trees.
const Node* context_reference_node() noexcept;

// The error of the last error node met in a depth-first walk that visits a node before its
// children; null when the tree holds no error node.
const AstNodeError* find_parser_error(const Node* root) noexcept;

// An error node's span; (0, 0) for every other node.
Span node_error_span(const Node* node) noexcept;

}  // namespace qel::expression

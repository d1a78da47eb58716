/*
 * Builds syntax tree nodes and finds the last error in a tree. make_node records in each node
 * whether it or anything below it is an error, reading only the flags of its direct children,
 * which must therefore be finished first. find_parser_error follows those flags down one child at
 * a time, skipping error-free subtrees and using a loop, so a deep tree does not use up the stack.
 * ErrorProbe and LastErrorChild have to agree on which children a node kind has.
 */
#include "core/expression/parser/node.h"

#include <algorithm>

namespace qel::expression {

namespace {

// A null child counts as holding no error, so the code below can pass children on without checking
// them.
bool holds_error(const Node* node) noexcept { return node != nullptr && node->holds_error; }

bool any_holds_error(NodeList nodes) noexcept {
  return std::ranges::any_of(nodes, [](const Node* node) { return holds_error(node); });
}

bool any_holds_error(NodePairList pairs) noexcept {
  return std::ranges::any_of(
      pairs, [](const NodePair& pair) { return holds_error(pair.key) || holds_error(pair.value); });
}

// There is no generic overload here, so a new node kind does not compile until someone has decided
// which of its children to probe.
struct ErrorProbe {
  bool operator()(const NullNode&) const noexcept { return false; }
  bool operator()(const BoolNode&) const noexcept { return false; }
  bool operator()(const NumberNode&) const noexcept { return false; }
  bool operator()(const StringNode&) const noexcept { return false; }
  bool operator()(const TemplateStringNode& n) const noexcept { return any_holds_error(n.parts); }
  bool operator()(const PointerNode&) const noexcept { return false; }
  bool operator()(const ArrayNode& n) const noexcept { return any_holds_error(n.elements); }
  bool operator()(const ObjectNode& n) const noexcept { return any_holds_error(n.pairs); }
  bool operator()(const AssignmentsNode& n) const noexcept {
    return any_holds_error(n.pairs) || holds_error(n.output);
  }
  bool operator()(const IdentifierNode&) const noexcept { return false; }
  bool operator()(const ClosureNode& n) const noexcept { return holds_error(n.body); }
  bool operator()(const ParenthesizedNode& n) const noexcept { return holds_error(n.inner); }
  bool operator()(const RootNode&) const noexcept { return false; }
  bool operator()(const MemberNode& n) const noexcept {
    return holds_error(n.node) || holds_error(n.property);
  }
  bool operator()(const SliceNode& n) const noexcept {
    return holds_error(n.node) || holds_error(n.from) || holds_error(n.to);
  }
  bool operator()(const IntervalNode& n) const noexcept {
    return holds_error(n.left) || holds_error(n.right);
  }
  bool operator()(const ConditionalNode& n) const noexcept {
    return holds_error(n.condition) || holds_error(n.on_true) || holds_error(n.on_false);
  }
  bool operator()(const UnaryNode& n) const noexcept { return holds_error(n.node); }
  bool operator()(const BinaryNode& n) const noexcept {
    return holds_error(n.left) || holds_error(n.right);
  }
  bool operator()(const FunctionCallNode& n) const noexcept { return any_holds_error(n.arguments); }
  bool operator()(const MethodCallNode& n) const noexcept {
    return holds_error(n.receiver) || any_holds_error(n.arguments);
  }
  bool operator()(const ErrorNode&) const noexcept { return true; }
};

const Node* last_holding_error(NodeList nodes) noexcept {
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    if (holds_error(*it)) {
      return *it;
    }
  }
  return nullptr;
}

const Node* last_holding_error(NodePairList pairs) noexcept {
  for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) {
    // Within a pair the key is visited before the value, so walking backwards has to check the
    // value first.
    if (holds_error(it->value)) {
      return it->value;
    }
    if (holds_error(it->key)) {
      return it->key;
    }
  }
  return nullptr;
}

// Of the given children, in visiting order, the last one holding an error.
template <class... Children>
const Node* last_of(Children... children) noexcept {
  // Later children overwrite earlier ones: with errors in both, last_of(left, right) gives right;
  // with one in left only, it gives left; with none, null.
  const Node* found = nullptr;
  ((found = holds_error(children) ? children : found), ...);
  return found;
}

// The child to descend into: the last child, in visiting order, that holds an error. The last
// error met in a pre-order walk lies there, because everything visited after the node itself is
// in its children.
struct LastErrorChild {
  const Node* operator()(const TemplateStringNode& n) const noexcept {
    return last_holding_error(n.parts);
  }
  const Node* operator()(const ArrayNode& n) const noexcept {
    return last_holding_error(n.elements);
  }
  const Node* operator()(const ObjectNode& n) const noexcept { return last_holding_error(n.pairs); }
  const Node* operator()(const AssignmentsNode& n) const noexcept {
    // The output is visited after the pairs, so an error in it wins over one in them.
    return holds_error(n.output) ? n.output : last_holding_error(n.pairs);
  }
  const Node* operator()(const ClosureNode& n) const noexcept { return last_of(n.body); }
  const Node* operator()(const ParenthesizedNode& n) const noexcept { return last_of(n.inner); }
  const Node* operator()(const MemberNode& n) const noexcept { return last_of(n.node, n.property); }
  // The "to" part is visited before the "from" part.
  const Node* operator()(const SliceNode& n) const noexcept { return last_of(n.node, n.to, n.from); }
  const Node* operator()(const IntervalNode& n) const noexcept { return last_of(n.left, n.right); }
  const Node* operator()(const ConditionalNode& n) const noexcept {
    return last_of(n.condition, n.on_true, n.on_false);
  }
  const Node* operator()(const UnaryNode& n) const noexcept { return last_of(n.node); }
  const Node* operator()(const BinaryNode& n) const noexcept { return last_of(n.left, n.right); }
  const Node* operator()(const FunctionCallNode& n) const noexcept {
    return last_holding_error(n.arguments);
  }
  const Node* operator()(const MethodCallNode& n) const noexcept {
    const Node* in_arguments = last_holding_error(n.arguments);
    return in_arguments != nullptr ? in_arguments : last_of(n.receiver);
  }
  // An error node can itself have a child. An error in that child is met after this one and is
  // therefore preferred.
  const Node* operator()(const ErrorNode& n) const noexcept { return last_of(n.node); }
  // Meant for kinds without children. A kind whose children are probed by ErrorProbe but not
  // listed above would also land here, and find_parser_error would then take it for the error
  // node: std::get would throw inside a noexcept function and end the program.
  template <class Leaf>
  const Node* operator()(const Leaf&) const noexcept {
    return nullptr;
  }
};

// Constant-initialised and immutable, so it can be shared between trees and used while other
// static objects are still being set up. It belongs to no arena, and its flag is written by hand
// because it does not pass through make_node.
constinit const Node dollar_node{IdentifierNode{"$"}, false};

}  // namespace

const Node* make_node(Arena& arena, NodePayload payload) {
  // Computed only here, so changing a payload afterwards would leave the flags of this node and
  // its ancestors stale.
  const bool error_inside = std::visit(ErrorProbe{}, payload);
  return arena.make<Node>(Node{payload, error_inside});
}

const Node* context_reference_node() noexcept { return &dollar_node; }

const AstNodeError* find_parser_error(const Node* root) noexcept {
  const Node* at = root;
  if (!holds_error(at)) {
    return nullptr;
  }
  // For a binary node with one error on the left and a parenthesised error on the right, the walk
  // goes right, then to the inner node, and returns that second error.
  while (true) {
    const Node* next = std::visit(LastErrorChild{}, at->payload);
    if (next == nullptr) {
      // Nothing below holds an error, so this node is the error node.
      return &std::get<ErrorNode>(at->payload).error;
    }
    at = next;
  }
}

// Looks at this node alone, not at its children, and needs a non-null pointer, unlike
// find_parser_error. Any kind other than an error node gives (0, 0).
Span node_error_span(const Node* node) noexcept {
  if (const ErrorNode* error = node->as<ErrorNode>()) {
    return error->error.span;
  }
  return Span{0, 0};
}

}  // namespace qel::expression

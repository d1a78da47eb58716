/*
 * Parses unary tests, conditions that are checked against the context reference and may leave it
 * out. A part that starts with a comparison operator gets the reference as its left side;
 * otherwise node_result_kind judges the parsed operand by its shape alone, and that kind decides
 * between a bool call, `in` and `==`. parse_unary_test then joins the completed parts with `and`
 * or `or`.
 */
#include "core/expression/parser/parser.h"
#include "core/types/support/stack_growth.h"

namespace qel::expression {

namespace {

// Two operands keep a kind only when they agree on it; a mix falls back to Value. So [1] + [2]
// stays a Collection and is tested with `in`, while [1] + 2 is a Value and is tested with `==`.
ResultKind combine(ResultKind a, ResultKind b) noexcept {
  const bool a_boolean = a == ResultKind::Boolean;
  const bool b_boolean = b == ResultKind::Boolean;
  if (a_boolean && b_boolean) {
    return ResultKind::Boolean;
  }
  if (a_boolean || b_boolean) {
    return ResultKind::Value;
  }
  return a == b ? a : ResultKind::Value;
}

ResultKind internal_function_result(InternalFunction function) noexcept {
  switch (function) {
    case InternalFunction::Contains:
    case InternalFunction::StartsWith:
    case InternalFunction::EndsWith:
    case InternalFunction::Matches:
    case InternalFunction::IsNumeric: return ResultKind::Boolean;
    case InternalFunction::Flatten:
    case InternalFunction::Extract:
    case InternalFunction::Split:
    case InternalFunction::Keys:
    case InternalFunction::Values: return ResultKind::Collection;
    // Functions not listed count as Value, Bool among them, so bool(x) written in the source
    // becomes $ == bool(x).
    default: return ResultKind::Value;
  }
}

ResultKind closure_function_result(ClosureFunction function) noexcept {
  switch (function) {
    case ClosureFunction::All:
    case ClosureFunction::None:
    case ClosureFunction::Some:
    case ClosureFunction::One: return ResultKind::Boolean;
    case ClosureFunction::Filter:
    case ClosureFunction::Map:
    case ClosureFunction::FlatMap: return ResultKind::Collection;
    // Count takes a closure like the others but falls through to Value, so its result is compared
    // with the reference by `==`.
    case ClosureFunction::Count: break;
  }
  return ResultKind::Value;
}

ResultKind date_method_result(DateMethod method) noexcept {
  switch (method) {
    case DateMethod::IsSame:
    case DateMethod::IsBefore:
    case DateMethod::IsAfter:
    case DateMethod::IsSameOrBefore:
    case DateMethod::IsSameOrAfter:
    case DateMethod::IsValid:
    case DateMethod::IsYesterday:
    case DateMethod::IsToday:
    case DateMethod::IsTomorrow:
    case DateMethod::IsLeapYear: return ResultKind::Boolean;
    default: return ResultKind::Value;
  }
}

// Visitor for the function kind variant. std::visit needs an overload for every alternative, so a
// new kind of function will not compile until it is given a result here.
struct FunctionResult {
  ResultKind operator()(InternalFunction f) const noexcept { return internal_function_result(f); }
  ResultKind operator()(DeprecatedFunction) const noexcept { return ResultKind::Value; }
  ResultKind operator()(ClosureFunction f) const noexcept { return closure_function_result(f); }
};

}  // namespace

ResultKind node_result_kind(const Node* node) {
  return types::with_stack_growth([node] {
    switch (node->kind()) {
      case NodeKind::Array:
      case NodeKind::Slice:
      case NodeKind::Interval: return ResultKind::Collection;
      case NodeKind::Pointer:
      case NodeKind::Closure:
      // An error counts as Boolean, so it ends up wrapped in a bool call: an empty source gives
      // bool(Error<...>).
      case NodeKind::Error: return ResultKind::Boolean;
      case NodeKind::Parenthesized: return node_result_kind(node->as<ParenthesizedNode>()->inner);
      // The operator itself is ignored and the operand decides: `not x` is a Value because x is
      // one, while `not contains($, 'a')` is Boolean.
      case NodeKind::Unary: return node_result_kind(node->as<UnaryNode>()->node);
      case NodeKind::Conditional: {
        const ConditionalNode& conditional = *node->as<ConditionalNode>();
        return combine(node_result_kind(conditional.on_true),
                       node_result_kind(conditional.on_false));
      }
      case NodeKind::Binary: {
        const BinaryNode& binary = *node->as<BinaryNode>();
        if (binary.op.operator_class() != OperatorClass::Arithmetic) {
          return ResultKind::Boolean;
        }
        return combine(node_result_kind(binary.left), node_result_kind(binary.right));
      }
      case NodeKind::FunctionCall:
        return std::visit(FunctionResult{}, node->as<FunctionCallNode>()->kind);
      case NodeKind::MethodCall:
        // std::get throws if the method kind holds anything other than a DateMethod.
        return date_method_result(std::get<DateMethod>(node->as<MethodCallNode>()->kind));
      default: return ResultKind::Value;
    }
  });
}

// The flag is inverted on its way to expression. Both callers pass false, which leaves a top-level
// `and` or `or` unread for parse_unary_test to join on.
const Node* Parser::parse_unary_operand(std::uint8_t minimum_precedence, bool allow_logical) {
  return expression(minimum_precedence, !allow_logical);
}

const Node* Parser::parse_unary_expression() {
  const Token* token = current();
  if (token != nullptr && token->is_operator_class(OperatorClass::Comparison)) {
    const Operator comparison = *token->as_operator();
    advance();
    // Precedence 0 lets the right side take in further comparisons: `> 1 < 2` becomes $ > (1 < 2),
    // not a chain of two tests.
    const Node* right = parse_unary_operand(0, false);
    return node(BinaryNode{context_reference_node(), right, comparison});
  }
  const Node* test = parse_unary_operand(0, false);
  switch (node_result_kind(test)) {
    case ResultKind::Boolean: {
      ArenaVector<const Node*> arguments(arena_);
      arguments.push_back(test);
      return node(FunctionCallNode{InternalFunction::Bool, arguments.finish()});
    }
    case ResultKind::Collection:
      return node(BinaryNode{context_reference_node(), test,
                             Operator::comparison(ComparisonOperator::In)});
    case ResultKind::Value: break;
  }
  return node(
      BinaryNode{context_reference_node(), test, Operator::comparison(ComparisonOperator::Equal)});
}

// Joins from left to right with equal weight for `and`, `or` and the comma, so `a, b and c` groups
// as (a or b) and c. A joiner must be followed by another part; in `1,` the missing one becomes an
// error node.
const Node* Parser::parse_unary_test() {
  const Node* tree = parse_unary_expression();
  while (const Token* token = current()) {
    LogicalOperator joiner{};
    if (token->is_operator(Operator::logical(LogicalOperator::And))) {
      joiner = LogicalOperator::And;
    } else if (token->is_operator(Operator::logical(LogicalOperator::Or)) ||
               token->is_operator_class(OperatorClass::Comma)) {
      joiner = LogicalOperator::Or;
    } else {
      // Any other token ends the test and stays unread, so the caller has to check that all tokens
      // were consumed; `1 2` stops before the 2.
      break;
    }
    advance();
    const Node* next = parse_unary_expression();
    tree = node(BinaryNode{tree, next, Operator::logical(joiner)});
  }
  return tree;
}

}  // namespace qel::expression

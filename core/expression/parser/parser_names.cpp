/*
 * Parses what starts with a name: a plain name with its postfix chain, a built-in function call,
 * or a run of assignments. parse_name consumes the name and lets the next token pick the route.
 * Chains go through parse_postfix, whose assignable flag decides whether an "=" may follow.
 * Failures become error nodes in the tree, and tokens left unread make the parse as a whole
 * Incomplete.
 */
#include "core/expression/parser/parser.h"

namespace qel::expression {

const Node* Parser::parse_name() {
  const Token& name = *current();
  advance();
  if (current() != nullptr && current()->is_bracket(Bracket::LeftParenthesis)) {
    return parse_function_call(name);
  }
  const Node* subject = name.kind == TokenKind(IdentifierKind::RootReference)
                            ? node(RootNode{})
                            : node(IdentifierNode{name.text});
  const PostfixResult chain = parse_postfix(subject);
  if (current() != nullptr && current()->is_operator_class(OperatorClass::Assign)) {
    return parse_assignments(chain);
  }
  return chain.node;
}

const Node* Parser::parse_function_call(const Token& name) {
  const std::optional<FunctionKind> kind = resolve_function_name(name.text);
  if (!kind) {
    // The "(" is not consumed, so "foo(1)" ends with tokens left over and the parse reports
    // Incomplete rather than this node.
    return error_node(AstNodeError::unknown_built_in(name.text, name.span));
  }
  advance();  // "("
  NodeList arguments;
  if (std::holds_alternative<ClosureFunction>(*kind)) {
    ArenaVector<const Node*> collected(arena_);
    collected.push_back(nested(0));
    // A missing token is kept as one more argument and parsing goes on, so "map(xs)" still gets a
    // closure argument after the error.
    if (const Node* missing = expect_token(Operator::of_class(OperatorClass::Comma))) {
      collected.push_back(missing);
    }
    collected.push_back(parse_closure());
    if (const Node* missing = expect_token(Bracket::RightParenthesis)) {
      collected.push_back(missing);
    }
    arguments = collected.finish();
  } else {
    arguments = parse_call_arguments();
  }
  return parse_postfix(node(FunctionCallNode{*kind, arguments})).node;
}

// After "(": expressions separated by commas, a trailing comma allowed, then ")".
NodeList Parser::parse_call_arguments() {
  ArenaVector<const Node*> arguments(arena_);
  // With no token left the body still runs, so "len(" gets an error node for the absent argument
  // before the one for the absent ")".
  while (current() == nullptr || !current()->is_bracket(Bracket::RightParenthesis)) {
    arguments.push_back(nested(0));
    if (current() == nullptr || !current()->is_operator_class(OperatorClass::Comma)) {
      break;
    }
    advance();
  }
  if (const Node* missing = expect_token(Bracket::RightParenthesis)) {
    arguments.push_back(missing);
  }
  return arguments.finish();
}

// The name was consumed and "(" is current. An unknown name ends the chain (not assignable) and
// leaves the "(" in place; a known one gives the call, and the chain goes on after it.
Parser::PostfixResult Parser::parse_method_call(const Node* receiver, const Token& name) {
  const std::optional<DateMethod> method = resolve_method_name(name.text);
  if (!method) {
    return {error_node(AstNodeError::unknown_method(name.text, name.span)), false};
  }
  advance();  // "("
  const NodeList arguments = parse_call_arguments();
  return {node(MethodCallNode{MethodKind(*method), receiver, arguments}), true};
}

const Node* Parser::parse_closure() {
  // A counter rather than a flag, so that leaving the inner closure of "map(xs, map(#, # + 1))"
  // keeps the outer one open.
  ++closure_depth_;
  const Node* body = expression(0, false);
  --closure_depth_;
  return node(ClosureNode{body});
}

const Node* Parser::assignment_target_error(const Node* target) {
  return error_node(AstNodeError::custom("Only property access is allowed during assignment",
                                         node_error_span(target)),
                    target);
}

const Node* Parser::parse_assignments(PostfixResult first_target) {
  if (!first_target.assignable) {
    // The "=" stays unread here, so "a[0] = 1" is reported as Incomplete.
    return assignment_target_error(first_target.node);
  }
  advance();  // "="
  ArenaVector<NodePair> pairs(arena_);
  {
    const Node* value = nested(0);
    pairs.push_back(NodePair{assignment_key(first_target.node), value});
  }
  const Node* output = nullptr;
  while (current() != nullptr) {
    if (const Node* missing = expect_token(Operator::of_class(OperatorClass::Semi))) {
      return missing;
    }
    const Token* name = current();
    // A trailing ";" is allowed and leaves the output null.
    if (name == nullptr) {
      break;
    }
    // Whether this is another assignment or the final output is known only once the whole target
    // has been read, so the position is kept to read the same tokens again. In "a = 1; 1 + 2" the
    // second "1" is tried as a name, "+" follows instead of "=", and parsing returns to that "1".
    const std::size_t remembered = position_;
    advance();
    const PostfixResult target = parse_postfix(node(IdentifierNode{name->text}));
    if (current() == nullptr || !current()->is_operator_class(OperatorClass::Assign)) {
      restore(remembered);
      output = nested(0);
      break;
    }
    advance();  // "="
    if (!target.assignable) {
      return assignment_target_error(target.node);
    }
    const Node* value = nested(0);
    pairs.push_back(NodePair{assignment_key(target.node), value});
  }
  return node(AssignmentsNode{pairs.finish(), output});
}

// The dotted path of a target made of names and "." properties.
const Node* Parser::assignment_key(const Node* target) {
  ArenaVector<std::string_view> segments(arena_);  // innermost last
  const Node* at = target;
  // The tree holds the last property outermost, so a.b.c yields the segments c, b, a. A base that
  // is neither a name nor the root, such as the method call in "d.add(1) = 2", has no path, and
  // the key becomes an error node.
  while (const MemberNode* member = at->as<MemberNode>()) {
    if (const StringNode* property = member->property->as<StringNode>()) {
      segments.push_back(property->text);
    } else if (member->property->kind() == NodeKind::Root) {
      segments.push_back("$root");
    } else {
      return error_node(AstNodeError::custom("Failed to resolve", node_error_span(target)), target);
    }
    at = member->node;
  }
  if (const IdentifierNode* identifier = at->as<IdentifierNode>()) {
    segments.push_back(identifier->name);
  } else if (at->kind() == NodeKind::Root) {
    segments.push_back("$root");
  } else {
    return error_node(AstNodeError::custom("Failed to resolve", node_error_span(target)), target);
  }
  if (segments.size() == 1) {
    return node(StringNode{segments[0]});
  }
  // Counts the dots first: for a.b.c that is 2, and the three names bring the length to 5.
  std::size_t length = segments.size() - 1;
  for (const std::string_view segment : segments.finish()) {
    length += segment.size();
  }
  // The joined text lives in the arena because the StringNode returned below is built on a view of
  // it.
  char* joined = static_cast<char*>(arena_.allocate_bytes(length, 1));
  std::size_t written = 0;
  // Walks backwards to restore the source order; the first segment written gets no dot before it.
  for (std::size_t i = segments.size(); i-- > 0;) {
    if (i + 1 != segments.size()) {
      joined[written++] = '.';
    }
    segments[i].copy(joined + written, segments[i].size());
    written += segments[i].size();
  }
  return node(StringNode{std::string_view(joined, length)});
}

}  // namespace qel::expression

/*
 * Writes a syntax tree as one line of text by walking it recursively. print_tree owns the string,
 * and a Printer holding a reference to it visits the payload of the node it is given. The
 * overloads append their own punctuation and come back through print, list or optional for child
 * nodes, so the text grows strictly from left to right and nothing already written is changed.
 */
#include "core/expression/parser/tree_printer.h"

#include "core/types/support/stack_growth.h"

namespace qel::expression {

namespace {

// The enumerator's value is the index, so the characters must stay in the order in which Bracket
// declares its values. Closing brackets come from here too: the interval [1..5) takes both its '['
// and its ')' from this string.
char opening(Bracket bracket) {
  static constexpr std::string_view bytes = "()[]{}";
  return bytes[static_cast<std::size_t>(bracket)];
}

class Printer {
 public:
  explicit Printer(std::string& out) : out_(out) {}

  // The node must not be null, as its payload is read at once; children that may be absent go
  // through optional instead. Nested nodes come back here, so the stack growth wrapper surrounds
  // each level of a deep tree.
  void print(const Node* node) {
    types::with_stack_growth([&] { std::visit(*this, node->payload); });
  }

  void optional(const Node* node) {
    if (node == nullptr) {
      out_ += '_';
    } else {
      print(node);
    }
  }

  void list(NodeList nodes) {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      if (i != 0) {
        out_ += ", ";
      }
      print(nodes[i]);
    }
  }

  void operator()(const NullNode&) { out_ += "null"; }
  void operator()(const BoolNode& n) { out_ += n.value ? "true" : "false"; }
  void operator()(const NumberNode& n) { n.value.append_display_text(out_); }
  // The text is not escaped, so a quote inside it looks the same as the closing one.
  void operator()(const StringNode& n) {
    out_ += '\'';
    out_ += n.text;
    out_ += '\'';
  }
  void operator()(const TemplateStringNode& n) {
    out_ += "Template(";
    list(n.parts);
    out_ += ')';
  }
  void operator()(const PointerNode&) { out_ += "Pointer"; }
  void operator()(const ArrayNode& n) {
    out_ += '[';
    list(n.elements);
    out_ += ']';
  }
  void operator()(const ObjectNode& n) {
    out_ += '{';
    for (std::size_t i = 0; i < n.pairs.size(); ++i) {
      if (i != 0) {
        out_ += ", ";
      }
      print(n.pairs[i].key);
      out_ += ": ";
      print(n.pairs[i].value);
    }
    out_ += '}';
  }
  void operator()(const AssignmentsNode& n) {
    out_ += "Assign(";
    for (std::size_t i = 0; i < n.pairs.size(); ++i) {
      if (i != 0) {
        out_ += "; ";
      }
      print(n.pairs[i].key);
      out_ += " = ";
      print(n.pairs[i].value);
    }
    // The separator is written only together with an output, so an assignment list without one
    // ends right after its last pair.
    if (n.output != nullptr) {
      out_ += "; ";
      print(n.output);
    }
    out_ += ')';
  }
  void operator()(const IdentifierNode& n) { out_ += n.name; }
  void operator()(const ClosureNode& n) {
    out_ += "Closure(";
    print(n.body);
    out_ += ')';
  }
  // The word Paren sets parentheses from the source apart from the plain ones that unary and
  // binary nodes put around themselves: (1 > 2) prints as Paren((1 > 2)).
  void operator()(const ParenthesizedNode& n) {
    out_ += "Paren(";
    print(n.inner);
    out_ += ')';
  }
  void operator()(const RootNode&) { out_ += "$root"; }
  void operator()(const MemberNode& n) {
    out_ += "Member(";
    print(n.node);
    out_ += ", ";
    print(n.property);
    out_ += ')';
  }
  void operator()(const SliceNode& n) {
    out_ += "Slice(";
    print(n.node);
    out_ += ", ";
    optional(n.from);
    out_ += ", ";
    optional(n.to);
    out_ += ')';
  }
  void operator()(const IntervalNode& n) {
    out_ += "Interval";
    out_ += opening(n.left_bracket);
    print(n.left);
    out_ += ", ";
    print(n.right);
    out_ += opening(n.right_bracket);
  }
  void operator()(const ConditionalNode& n) {
    out_ += "Cond(";
    print(n.condition);
    out_ += ", ";
    print(n.on_true);
    out_ += ", ";
    print(n.on_false);
    out_ += ')';
  }
  void operator()(const UnaryNode& n) {
    out_ += '(';
    out_ += operator_text(n.op);
    // A logical operator is a word and needs the space, as in (not x), while a sign stays
    // attached, as in (-1).
    if (n.op.operator_class() == OperatorClass::Logical) {
      out_ += ' ';
    }
    print(n.node);
    out_ += ')';
  }
  void operator()(const BinaryNode& n) {
    out_ += '(';
    print(n.left);
    out_ += ' ';
    out_ += operator_text(n.op);
    out_ += ' ';
    print(n.right);
    out_ += ')';
  }
  void operator()(const FunctionCallNode& n) {
    out_ += function_kind_name(n.kind);
    out_ += '(';
    list(n.arguments);
    out_ += ')';
  }
  void operator()(const MethodCallNode& n) {
    print(n.receiver);
    out_ += "->";
    out_ += method_kind_name(n.kind);
    out_ += '(';
    list(n.arguments);
    out_ += ')';
  }
  void operator()(const ErrorNode& n) {
    out_ += "Error<";
    append_ast_node_error_text(out_, n.error);
    out_ += '>';
    // The held node is optional; without one the output ends at the closing angle bracket.
    if (n.node != nullptr) {
      out_ += '(';
      print(n.node);
      out_ += ')';
    }
  }

 private:
  std::string& out_;
};

}  // namespace

std::string print_tree(const Node* node) {
  std::string out;
  Printer(out).print(node);
  return out;
}

}  // namespace qel::expression

/*
 * Turns a CompilerError into text in two independent ways: a sentence for users, and a debug form
 * that shows the variant name with its fields between braces. Both functions switch on the kind
 * and read just the fields that kind fills, so an unused message or index never shows up in the
 * result.
 */
#include "core/expression/compiler/compiler_error.h"

#include "core/types/json/json_writer.h"

namespace qel::expression {

std::string compiler_error_text(const CompilerError& error) {
  using Kind = CompilerError::Kind;
  switch (error.kind) {
    case Kind::UnknownUnaryOperator: return "Unknown unary operator: " + error.text;
    case Kind::UnknownBinaryOperator: return "Unknown binary operator: " + error.text;
    case Kind::ArgumentNotFound:
      return "Argument not found for function " + error.text + " at index " +
             std::to_string(error.index);
    case Kind::UnexpectedErrorNode: return "Unexpected error node";
    case Kind::UnknownFunction: return "Unknown function `" + error.text + "`";
    case Kind::InvalidFunctionCall:
      return "Invalid function call `" + error.text + "`: " + error.message;
    case Kind::InvalidMethodCall:
      return "Invalid  method call `" + error.text + "`: " + error.message;
    case Kind::UnexpectedAssignedObject: return "Unexpected assigned object";
  }
  // The switch has no default, so a compiler can warn when a new kind lacks a case; a value
  // outside the enumerators ends here as an empty text.
  return {};
}

namespace {

// The name is written bare and the text as a JSON string, so name and len give name: "len" with
// the quotes included.
void append_field(std::string& out, std::string_view name, std::string_view text) {
  out += name;
  out += ": ";
  types::append_json_string(out, text);
}

}  // namespace

std::string compiler_error_debug_text(const CompilerError& error) {
  using Kind = CompilerError::Kind;
  std::string out;
  switch (error.kind) {
    case Kind::UnknownUnaryOperator:
      out = "UnknownUnaryOperator { ";
      append_field(out, "operator", error.text);
      break;
    case Kind::UnknownBinaryOperator:
      out = "UnknownBinaryOperator { ";
      append_field(out, "operator", error.text);
      break;
    case Kind::ArgumentNotFound:
      out = "ArgumentNotFound { ";
      append_field(out, "function", error.text);
      out += ", index: " + std::to_string(error.index);
      break;
    // A kind without fields returns at once, because breaking out would add the closing brace
    // below to a text that never opened one.
    case Kind::UnexpectedErrorNode: return "UnexpectedErrorNode";
    case Kind::UnknownFunction:
      out = "UnknownFunction { ";
      append_field(out, "name", error.text);
      break;
    case Kind::InvalidFunctionCall:
    case Kind::InvalidMethodCall:
      // Both kinds carry a name and a message, so they differ in the opening word alone.
      out = error.kind == Kind::InvalidFunctionCall ? "InvalidFunctionCall { "
                                                    : "InvalidMethodCall { ";
      append_field(out, "name", error.text);
      out += ", ";
      append_field(out, "message", error.message);
      break;
    case Kind::UnexpectedAssignedObject: return "UnexpectedAssignedObject";
  }
  out += " }";
  return out;
}

}  // namespace qel::expression

#pragma once

// The static errors of the expression language: unknown built-ins, wrong argument counts and
// constructs the instruction set has no code for. None carries a source position.

#include <cstdint>
#include <string>

namespace qel::expression {

struct CompilerError {
  enum class Kind : std::uint8_t {
    UnknownUnaryOperator,      // text: the operator
    UnknownBinaryOperator,     // text: the operator
    ArgumentNotFound,          // text: the function; index
    UnexpectedErrorNode,
    UnknownFunction,           // text: the name
    InvalidFunctionCall,       // text: the name; message
    InvalidMethodCall,         // text: the name; message
    UnexpectedAssignedObject,  // kept for its texts; this compiler never produces it
  };

  Kind kind;
  std::string text;
  std::string message;
  std::uint32_t index = 0;

  static CompilerError unknown_unary_operator(std::string op) {
    return {Kind::UnknownUnaryOperator, std::move(op), {}, 0};
  }
  static CompilerError unknown_binary_operator(std::string op) {
    return {Kind::UnknownBinaryOperator, std::move(op), {}, 0};
  }
  static CompilerError argument_not_found(std::string function, std::uint32_t index) {
    return {Kind::ArgumentNotFound, std::move(function), {}, index};
  }
  static CompilerError unexpected_error_node() { return {Kind::UnexpectedErrorNode, {}, {}, 0}; }
  static CompilerError unknown_function(std::string name) {
    return {Kind::UnknownFunction, std::move(name), {}, 0};
  }
  static CompilerError invalid_function_call(std::string name, std::string message) {
    return {Kind::InvalidFunctionCall, std::move(name), std::move(message), 0};
  }
  static CompilerError invalid_method_call(std::string name, std::string message) {
    return {Kind::InvalidMethodCall, std::move(name), std::move(message), 0};
  }
  static CompilerError unexpected_assigned_object() {
    return {Kind::UnexpectedAssignedObject, {}, {}, 0};
  }

  friend bool operator==(const CompilerError&, const CompilerError&) = default;
};

// "Unknown unary operator: {operator}", "Argument not found for function {function} at index
// {index}", "Invalid  method call `{name}`: {message}" (two blanks, as users have always seen it).
std::string compiler_error_text(const CompilerError& error);

// The variant name with its fields: InvalidFunctionCall { name: "len", message: "..." }.
std::string compiler_error_debug_text(const CompilerError& error);

}  // namespace qel::expression

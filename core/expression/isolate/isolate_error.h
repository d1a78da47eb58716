#pragma once

// IsolateError: the one error type of expression evaluation. It wraps the error of the stage
// that failed (lexer, parser, compiler, machine) or names a failure of the isolate itself, and
// has a display text, a debug text and a JSON form that callers put into their own messages.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "core/expression/compiler/compiler_error.h"
#include "core/expression/lexer/lexer_error.h"
#include "core/expression/parser/parser_error.h"
#include "core/expression/vm/vm_error.h"
#include "core/types/json/json_value.h"

namespace qel::expression {

class IsolateError {
 public:
  enum class Kind : std::uint8_t {
    LexerError,
    ParserError,
    CompilerError,
    VMError,
    ValueCastError,           // a unary evaluation whose value is not a boolean
    ReferenceError,           // a reference that cannot become the environment's "$"
    MissingContextReference,  // a unary context that is not an object holding "$"
    ResultTooLarge,           // a result that would expand past the conversion budget
  };

  using Source =
      std::variant<std::monostate, LexerError, ParserError, CompilerError, VMError>;

  static IsolateError lexer(LexerError error) { return {Kind::LexerError, std::move(error)}; }
  static IsolateError parser(ParserError error) { return {Kind::ParserError, std::move(error)}; }
  static IsolateError compiler(CompilerError error) {
    return {Kind::CompilerError, std::move(error)};
  }
  static IsolateError vm(VMError error) { return {Kind::VMError, std::move(error)}; }
  static IsolateError value_cast() { return {Kind::ValueCastError, {}}; }
  static IsolateError reference() { return {Kind::ReferenceError, {}}; }
  static IsolateError missing_context_reference() { return {Kind::MissingContextReference, {}}; }
  static IsolateError result_too_large() { return {Kind::ResultTooLarge, {}}; }

  Kind kind() const noexcept { return kind_; }
  // The wrapped error; monostate for the three failures of the isolate itself.
  const Source& source() const noexcept { return source_; }

  friend bool operator==(const IsolateError&, const IsolateError&) = default;

 private:
  IsolateError(Kind kind, Source source) noexcept : kind_(kind), source_(std::move(source)) {}

  Kind kind_;
  Source source_;
};

// "Lexer error: {source}", ..., "Value cast error", "Failed to compute reference", "Missing
// context reference", "Result too large to convert".
std::string isolate_error_text(const IsolateError& error);

// The wrapped error's own display text, without the stage prefix; empty for the variants that
// wrap nothing.
std::string isolate_error_source_text(const IsolateError& error);

// The JSON "type" tag: "lexerError", "parserError", ..., "missingContextReference",
// "resultTooLarge".
std::string_view isolate_error_type(const IsolateError& error) noexcept;

// LexerError { source: UnmatchedSymbol { symbol: '&', position: 2 } }, or the bare variant name.
std::string isolate_error_debug_text(const IsolateError& error);

// The compact JSON text, "type" first, then "source" for the wrapping variants:
// {"type":"parserError","source":"Incomplete parser output"}.
void serialize_isolate_error(const IsolateError& error, std::string& out);
std::string serialize_isolate_error(const IsolateError& error);

// The same members as a JSON value (whose keys, like every JSON value's, are kept in byte order).
types::JsonValue isolate_error_to_json(const IsolateError& error);

}  // namespace qel::expression

#include "core/expression/isolate/isolate_error.h"

#include "core/types/json/json_writer.h"
#include "core/types/support/expected.h"

namespace qel::expression {

namespace {

using support::Overloaded;

bool wraps_a_source(const IsolateError& error) noexcept {
  return !std::holds_alternative<std::monostate>(error.source());
}

std::string_view variant_name(IsolateError::Kind kind) noexcept {
  using Kind = IsolateError::Kind;
  switch (kind) {
    case Kind::LexerError: return "LexerError";
    case Kind::ParserError: return "ParserError";
    case Kind::CompilerError: return "CompilerError";
    case Kind::VMError: return "VMError";
    case Kind::ValueCastError: return "ValueCastError";
    case Kind::ReferenceError: return "ReferenceError";
    case Kind::MissingContextReference: return "MissingContextReference";
    case Kind::ResultTooLarge: return "ResultTooLarge";
  }
  return "";
}

}  // namespace

std::string isolate_error_source_text(const IsolateError& error) {
  return std::visit(Overloaded{
                        [](std::monostate) { return std::string(); },
                        [](const LexerError& e) { return lexer_error_text(e); },
                        [](const ParserError& e) { return parser_error_text(e); },
                        [](const CompilerError& e) { return compiler_error_text(e); },
                        [](const VMError& e) { return vm_error_text(e); },
                    },
                    error.source());
}

std::string isolate_error_text(const IsolateError& error) {
  using Kind = IsolateError::Kind;
  switch (error.kind()) {
    case Kind::LexerError: return "Lexer error: " + isolate_error_source_text(error);
    case Kind::ParserError: return "Parser error: " + isolate_error_source_text(error);
    case Kind::CompilerError: return "Compiler error: " + isolate_error_source_text(error);
    case Kind::VMError: return "VM error: " + isolate_error_source_text(error);
    case Kind::ValueCastError: return "Value cast error";
    case Kind::ReferenceError: return "Failed to compute reference";
    case Kind::MissingContextReference: return "Missing context reference";
    case Kind::ResultTooLarge: return "Result too large to convert";
  }
  return {};
}

std::string_view isolate_error_type(const IsolateError& error) noexcept {
  using Kind = IsolateError::Kind;
  switch (error.kind()) {
    case Kind::LexerError: return "lexerError";
    case Kind::ParserError: return "parserError";
    case Kind::CompilerError: return "compilerError";
    case Kind::VMError: return "vmError";
    case Kind::ValueCastError: return "valueCastError";
    case Kind::ReferenceError: return "referenceError";
    case Kind::MissingContextReference: return "missingContextReference";
    case Kind::ResultTooLarge: return "resultTooLarge";
  }
  return "";
}

std::string isolate_error_debug_text(const IsolateError& error) {
  std::string out(variant_name(error.kind()));
  if (!wraps_a_source(error)) return out;
  out += " { source: ";
  out += std::visit(Overloaded{
                        [](std::monostate) { return std::string(); },
                        [](const LexerError& e) { return lexer_error_debug_text(e); },
                        [](const ParserError& e) { return parser_error_debug_text(e); },
                        [](const CompilerError& e) { return compiler_error_debug_text(e); },
                        [](const VMError& e) { return vm_error_debug_text(e); },
                    },
                    error.source());
  out += " }";
  return out;
}

void serialize_isolate_error(const IsolateError& error, std::string& out) {
  out += "{\"type\":";
  types::append_json_string(out, isolate_error_type(error));
  if (wraps_a_source(error)) {
    out += ",\"source\":";
    types::append_json_string(out, isolate_error_source_text(error));
  }
  out += '}';
}

std::string serialize_isolate_error(const IsolateError& error) {
  std::string out;
  serialize_isolate_error(error, out);
  return out;
}

types::JsonValue isolate_error_to_json(const IsolateError& error) {
  types::JsonObject members;
  members.insert("type", types::JsonValue(std::string(isolate_error_type(error))));
  if (wraps_a_source(error)) {
    members.insert("source", types::JsonValue(isolate_error_source_text(error)));
  }
  return types::JsonValue(std::move(members));
}

}  // namespace qel::expression

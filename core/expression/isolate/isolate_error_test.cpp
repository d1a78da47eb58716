/*
 * Pins the exact texts an IsolateError turns into: a display line, a JSON text and a debug text.
 * An error is built through one of its factory functions, in four cases around the error of a
 * stage, and then handed to the free functions that write it. The JSON form is reached by two
 * paths, written directly as text or built as a JSON value and then written, and the two differ in
 * the order of their members.
 */
#include "core/expression/isolate/isolate_error.h"

#include <gtest/gtest.h>

#include "core/types/json/json_writer.h"

namespace qel::expression {
namespace {

// The views refer to string literals, which live as long as the program, so the rows own no text.
struct ErrorCase {
  IsolateError error;
  std::string_view display;
  std::string_view json;
  std::string_view debug;
};

TEST(IsolateErrorTest, WritesDisplayJsonAndDebugTexts) {
  // An error that wraps a stage's error shows that error's text after its own prefix and repeats
  // it, without the prefix, as "source" in the JSON. The last four rows wrap nothing, so their
  // JSON has "type" alone.
  const ErrorCase cases[] = {
      {IsolateError::lexer(UnmatchedSymbol{U'&', 2}), "Lexer error: Unmatched symbol: & at 2",
       R"({"type":"lexerError","source":"Unmatched symbol: & at 2"})",
       "LexerError { source: UnmatchedSymbol { symbol: '&', position: 2 } }"},
      {IsolateError::parser(ParserError::incomplete()), "Parser error: Incomplete parser output",
       R"({"type":"parserError","source":"Incomplete parser output"})",
       "ParserError { source: Incomplete }"},
      {IsolateError::parser(ParserError::node_error("Expected a literal at (0, 0)")),
       "Parser error: Expected a literal at (0, 0)",
       R"x({"type":"parserError","source":"Expected a literal at (0, 0)"})x",
       R"x(ParserError { source: NodeError("Expected a literal at (0, 0)") })x"},
      {IsolateError::compiler(CompilerError::unknown_function("f")),
       "Compiler error: Unknown function `f`",
       R"({"type":"compilerError","source":"Unknown function `f`"})",
       R"(CompilerError { source: UnknownFunction { name: "f" } })"},
      {IsolateError::vm(opcode_error("Compare", "Unsupported type")),
       "VM error: Opcode Compare: Unsupported type",
       R"({"type":"vmError","source":"Opcode Compare: Unsupported type"})",
       R"(VMError { source: OpcodeErr { opcode: "Compare", message: "Unsupported type" } })"},
      {IsolateError::vm(StackOutOfBounds{"[]"}), "VM error: Stack out of bounds",
       R"({"type":"vmError","source":"Stack out of bounds"})",
       R"(VMError { source: StackOutOfBounds { stack: "[]" } })"},
      {IsolateError::value_cast(), "Value cast error", R"({"type":"valueCastError"})",
       "ValueCastError"},
      {IsolateError::reference(), "Failed to compute reference", R"({"type":"referenceError"})",
       "ReferenceError"},
      {IsolateError::missing_context_reference(), "Missing context reference",
       R"({"type":"missingContextReference"})", "MissingContextReference"},
      {IsolateError::result_too_large(), "Result too large to convert",
       R"({"type":"resultTooLarge"})", "ResultTooLarge"},
  };
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(isolate_error_text(c.error), c.display);
    EXPECT_EQ(serialize_isolate_error(c.error), c.json);
    EXPECT_EQ(isolate_error_debug_text(c.error), c.debug);
  }
}

TEST(IsolateErrorTest, EscapesTheSourceAsAJsonString) {
  const IsolateError error = IsolateError::vm(opcode_error("CallFunction", "say \"hi\"\\\n\x01"));
  EXPECT_EQ(serialize_isolate_error(error),
            R"({"type":"vmError","source":"Opcode CallFunction: say \"hi\"\\\n\u0001"})");
}

TEST(IsolateErrorTest, GivesTheSameMembersAsAJsonValue) {
  std::string text;
  types::write_json_text(isolate_error_to_json(IsolateError::parser(ParserError::incomplete())), text);
  // JSON values keep their keys in byte order.
  EXPECT_EQ(text, R"({"source":"Incomplete parser output","type":"parserError"})");
  // Both halves share this buffer, so it is emptied to keep the first text out of the second
  // comparison.
  text.clear();
  types::write_json_text(isolate_error_to_json(IsolateError::value_cast()), text);
  EXPECT_EQ(text, R"({"type":"valueCastError"})");
}

}  // namespace
}  // namespace qel::expression

/*
 * Pins the lexer's output down to kinds, spans and error texts. Successful sources are lexed and
 * the whole token list is flattened by describe() into one string, which is compared with the
 * expected one; failing sources are compared by their plain and, where given, debug error text.
 * Separate tests cover what stays in the list after an error, range detection, every single byte
 * value and inputs of about a million bytes.
 */
#include "core/expression/lexer/lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace qel::expression {
namespace {

// One token as Kind"text"start-end, with the payload where the kind has one.
std::string describe(const Token& token) {
  std::string out(token_kind_name(token.kind));
  // Number and literal tokens match no branch and add nothing: for them the kind name and the text
  // say it all.
  std::visit(
      [&](const auto& payload) {
        using T = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<T, IdentifierKind>) {
          out += ':';
          out += identifier_kind_name(payload);
        } else if constexpr (std::is_same_v<T, bool>) {
          out += payload ? ":true" : ":false";
        } else if constexpr (std::is_same_v<T, QuotationMark>) {
          out += ':';
          out += quotation_mark_name(payload);
        } else if constexpr (std::is_same_v<T, Operator>) {
          // Prints the operator's own text, which may differ from the source: "!" and the word
          // "not" both show as Operator:not, and only the quoted token text after it tells them
          // apart.
          out += ':';
          out += operator_text(payload);
        } else if constexpr (std::is_same_v<T, Bracket>) {
          out += ':';
          out += bracket_name(payload);
        } else if constexpr (std::is_same_v<T, TemplateStringPart>) {
          out += ':';
          out += template_string_part_name(payload);
        }
      },
      token.kind);
  // The text is not escaped, so a double quote token reads as three quotes in a row in the
  // expected strings.
  out += '"';
  out += token.text;
  out += '"';
  out += std::to_string(token.span.start);
  out += '-';
  out += std::to_string(token.span.end);
  return out;
}

// Joins with one blank and no blank at either end, so an empty list gives an empty string, which
// is what blank sources expect.
std::string describe(const std::vector<Token>& tokens) {
  std::string out;
  for (const Token& token : tokens) {
    if (!out.empty()) {
      out += ' ';
    }
    out += describe(token);
  }
  return out;
}

// One source that must lex without error.
struct LexCase {
  std::string_view source;
  std::string_view tokens;  // describe() of the full list
};

class LexesTo : public testing::TestWithParam<LexCase> {};

TEST_P(LexesTo, Tokens) {
  std::vector<Token> tokens;
  const auto lexed = lex_source(GetParam().source, tokens);
  // Stops the test here on failure, and the message is built only then, since error() may be
  // called only on a result that holds an error.
  ASSERT_TRUE(lexed.has_value()) << lexer_error_text(lexed.error());
  // Comparing the whole list as one string also catches missing, extra and reordered tokens.
  EXPECT_EQ(describe(tokens), GetParam().tokens);
  for (const Token& token : tokens) {
    // The text lies exactly within the span, except for the constant texts that equal it.
    EXPECT_EQ(token.text, GetParam().source.substr(token.span.start, token.span.end - token.span.start));
  }
}

// Spans are byte offsets with an exclusive end, so in "'\xC3\xA9&\x01'" the two-byte character
// makes the literal 1-5. The "not in" cases vary one blank at a time: a missing, doubled or tab
// blank leaves two separate operators. In "`${a}${b}`" the text after the first "}" starts at 5,
// where the next "${" also starts, which gives the empty literal 5-5; after the second "}" it
// starts at 9, where the closing backtick is, and an empty text there adds no token.
INSTANTIATE_TEST_SUITE_P(
    Lexer, LexesTo,
    testing::Values(
        LexCase{"", ""}, LexCase{" \t\n  ", ""},
        LexCase{"1..5", "Number\"1\"0-1 Operator:..\"..\"1-3 Number\"5\"3-4"},
        LexCase{"1.5.2", "Number\"1.5\"0-3 Operator:.\".\"3-4 Number\"2\"4-5"},
        LexCase{"1.", "Number\"1.\"0-2"},
        LexCase{"1e5", "Number\"1e5\"0-3"},
        LexCase{"2e-3", "Number\"2e-3\"0-4"},
        LexCase{"2e+3", "Number\"2e+3\"0-4"},
        LexCase{"1E5", "Number\"1\"0-1 Literal\"E5\"1-3"},
        LexCase{"1e", "Number\"1\"0-1 Literal\"e\"1-2"},
        LexCase{"1e+", "Number\"1\"0-1 Literal\"e\"1-2 Operator:+\"+\"2-3"},
        LexCase{"1e_5", "Number\"1\"0-1 Literal\"e_5\"1-4"},
        LexCase{"1_000", "Number\"1_000\"0-5"},
        LexCase{"1_000.5_0e3", "Number\"1_000.5_0e3\"0-11"},
        LexCase{"x not in y",
                "Literal\"x\"0-1 Operator:not in\"not in\"2-8 Literal\"y\"9-10"},
        LexCase{"x not in", "Literal\"x\"0-1 Operator:not\"not\"2-5 Operator:in\"in\"6-8"},
        LexCase{"not  in x",
                "Operator:not\"not\"0-3 Operator:in\"in\"5-7 Literal\"x\"8-9"},
        LexCase{"not in\tx",
                "Operator:not\"not\"0-3 Operator:in\"in\"4-6 Literal\"x\"7-8"},
        LexCase{"not inx", "Operator:not\"not\"0-3 Literal\"inx\"4-7"},
        LexCase{"notin", "Literal\"notin\"0-5"},
        LexCase{"!x", "Operator:not\"!\"0-1 Literal\"x\"1-2"},
        LexCase{"a!=b", "Literal\"a\"0-1 Operator:!=\"!=\"1-3 Literal\"b\"3-4"},
        LexCase{"a<=b>=c<d>e", "Literal\"a\"0-1 Operator:<=\"<=\"1-3 Literal\"b\"3-4 "
                               "Operator:>=\">=\"4-6 Literal\"c\"6-7 Operator:<\"<\"7-8 "
                               "Literal\"d\"8-9 Operator:>\">\"9-10 Literal\"e\"10-11"},
        LexCase{"a==b=c", "Literal\"a\"0-1 Operator:==\"==\"1-3 Literal\"b\"3-4 "
                          "Operator:=\"=\"4-5 Literal\"c\"5-6"},
        LexCase{"a??b?c;", "Literal\"a\"0-1 Operator:??\"??\"1-3 Literal\"b\"3-4 "
                           "Operator:?\"?\"4-5 Literal\"c\"5-6 Operator:;\";\"6-7"},
        LexCase{"+-*/%^,:", "Operator:+\"+\"0-1 Operator:-\"-\"1-2 Operator:*\"*\"2-3 "
                            "Operator:/\"/\"3-4 Operator:%\"%\"4-5 Operator:^\"^\"5-6 "
                            "Operator:,\",\"6-7 Operator::\":\"7-8"},
        LexCase{"([{}])", "Bracket:LeftParenthesis\"(\"0-1 Bracket:LeftSquareBracket\"[\"1-2 "
                          "Bracket:LeftCurlyBracket\"{\"2-3 Bracket:RightCurlyBracket\"}\"3-4 "
                          "Bracket:RightSquareBracket\"]\"4-5 Bracket:RightParenthesis\")\"5-6"},
        LexCase{"a and b or c in d",
                "Literal\"a\"0-1 Operator:and\"and\"2-5 Literal\"b\"6-7 Operator:or\"or\"8-10 "
                "Literal\"c\"11-12 Operator:in\"in\"13-15 Literal\"d\"16-17"},
        LexCase{"$root.a", "Identifier:RootReference\"$root\"0-5 Operator:.\".\"5-6 Literal\"a\"6-7"},
        LexCase{"$rootx a#b a$ _x1", "Literal\"$rootx\"0-6 Literal\"a#b\"7-10 Literal\"a$\"11-13 "
                                     "Literal\"_x1\"14-17"},
        LexCase{"# $ null", "Identifier:CallbackReference\"#\"0-1 "
                            "Identifier:ContextReference\"$\"2-3 Identifier:Null\"null\"4-8"},
        LexCase{"true false True NULL", "Boolean:true\"true\"0-4 Boolean:false\"false\"5-10 "
                                        "Literal\"True\"11-15 Literal\"NULL\"16-20"},
        LexCase{"'it''s'", "QuotationMark:SingleQuote\"'\"0-1 Literal\"it\"1-3 "
                           "QuotationMark:SingleQuote\"'\"3-4 QuotationMark:SingleQuote\"'\"4-5 "
                           "Literal\"s\"5-6 QuotationMark:SingleQuote\"'\"6-7"},
        LexCase{"\"a'b\"", "QuotationMark:DoubleQuote\"\"\"0-1 Literal\"a'b\"1-4 "
                           "QuotationMark:DoubleQuote\"\"\"4-5"},
        LexCase{"'\xC3\xA9&\x01'", "QuotationMark:SingleQuote\"'\"0-1 Literal\"\xC3\xA9&\x01\"1-5 "
                                   "QuotationMark:SingleQuote\"'\"5-6"},
        LexCase{"''", "QuotationMark:SingleQuote\"'\"0-1 Literal\"\"1-1 "
                      "QuotationMark:SingleQuote\"'\"1-2"},
        LexCase{"`a${b}c`", "QuotationMark:Backtick\"`\"0-1 Literal\"a\"1-2 "
                            "TemplateString:ExpressionStart\"${\"2-4 Literal\"b\"4-5 "
                            "TemplateString:ExpressionEnd\"}\"5-6 Literal\"c\"6-7 "
                            "QuotationMark:Backtick\"`\"7-8"},
        LexCase{"`${x}`", "QuotationMark:Backtick\"`\"0-1 Literal\"\"1-1 "
                          "TemplateString:ExpressionStart\"${\"1-3 Literal\"x\"3-4 "
                          "TemplateString:ExpressionEnd\"}\"4-5 QuotationMark:Backtick\"`\"5-6"},
        LexCase{"`a}b`", "QuotationMark:Backtick\"`\"0-1 Literal\"a}b\"1-4 "
                         "QuotationMark:Backtick\"`\"4-5"},
        LexCase{"``", "QuotationMark:Backtick\"`\"0-1 QuotationMark:Backtick\"`\"1-2"},
        LexCase{"`$x$`", "QuotationMark:Backtick\"`\"0-1 Literal\"$x$\"1-4 "
                         "QuotationMark:Backtick\"`\"4-5"},
        LexCase{"`${ \"}\" }`",
                "QuotationMark:Backtick\"`\"0-1 Literal\"\"1-1 "
                "TemplateString:ExpressionStart\"${\"1-3 QuotationMark:DoubleQuote\"\"\"4-5 "
                "Literal\"}\"5-6 QuotationMark:DoubleQuote\"\"\"6-7 "
                "TemplateString:ExpressionEnd\"}\"8-9 QuotationMark:Backtick\"`\"9-10"},
        // A backtick inside an unfinished expression ends the template; the literal then runs
        // from the segment start before the "${".
        LexCase{"`a${b`", "QuotationMark:Backtick\"`\"0-1 Literal\"a\"1-2 "
                          "TemplateString:ExpressionStart\"${\"2-4 Literal\"b\"4-5 "
                          "Literal\"a${b\"1-5 QuotationMark:Backtick\"`\"5-6"},
        LexCase{"`${'`'}`", "QuotationMark:Backtick\"`\"0-1 Literal\"\"1-1 "
                            "TemplateString:ExpressionStart\"${\"1-3 "
                            "QuotationMark:SingleQuote\"'\"3-4 Literal\"`\"4-5 "
                            "QuotationMark:SingleQuote\"'\"5-6 "
                            "TemplateString:ExpressionEnd\"}\"6-7 QuotationMark:Backtick\"`\"7-8"},
        LexCase{"`${a}${b}`", "QuotationMark:Backtick\"`\"0-1 Literal\"\"1-1 "
                              "TemplateString:ExpressionStart\"${\"1-3 Literal\"a\"3-4 "
                              "TemplateString:ExpressionEnd\"}\"4-5 Literal\"\"5-5 "
                              "TemplateString:ExpressionStart\"${\"5-7 Literal\"b\"7-8 "
                              "TemplateString:ExpressionEnd\"}\"8-9 "
                              "QuotationMark:Backtick\"`\"9-10"}));

// One source that must fail. An empty `debug` means that only the plain text is checked.
struct LexErrorCase {
  std::string_view source;
  std::string_view text;
  std::string_view debug;
};

class FailsToLex : public testing::TestWithParam<LexErrorCase> {};

TEST_P(FailsToLex, WithPositionedError) {
  std::vector<Token> tokens;
  const auto lexed = lex_source(GetParam().source, tokens);
  // Must hold before error() is read below.
  ASSERT_FALSE(lexed.has_value());
  EXPECT_EQ(lexer_error_text(lexed.error()), GetParam().text);
  // Skips the rows without a debug text; comparing those with an empty string would fail them.
  if (!GetParam().debug.empty()) {
    EXPECT_EQ(lexer_error_debug_text(lexed.error()), GetParam().debug);
  }
}

// Positions are byte offsets and symbols are single bytes shown as code points: an unquoted
// "\xC3\xA9" fails on its first byte, 0xC3, which prints as U+00C3, in UTF-8 "\xC3\x83". Unclosed
// strings and templates name the last byte of the source, so "`${'a}`" reports the backtick at 6,
// because the single quote at 3 finds no partner. The NUL row passes explicit lengths, since a
// view made from a plain literal would stop at the NUL; 24 is 18 bytes of prefix, the NUL and 5
// bytes for " at 2".
INSTANTIATE_TEST_SUITE_P(
    Lexer, FailsToLex,
    testing::Values(
        LexErrorCase{"a\r\nb", "Unmatched symbol: \r at 1",
                     "UnmatchedSymbol { symbol: '\\r', position: 1 }"},
        LexErrorCase{"a && b", "Unmatched symbol: & at 2",
                     "UnmatchedSymbol { symbol: '&', position: 2 }"},
        LexErrorCase{"a || b", "Unmatched symbol: | at 2", ""},
        LexErrorCase{"\xC3\xA9", "Unmatched symbol: \xC3\x83 at 0",
                     "UnmatchedSymbol { symbol: '\xC3\x83', position: 0 }"},
        LexErrorCase{"x @", "Unmatched symbol: @ at 2", ""},
        LexErrorCase{"\\", "Unmatched symbol: \\ at 0",
                     "UnmatchedSymbol { symbol: '\\\\', position: 0 }"},
        LexErrorCase{"~", "Unmatched symbol: ~ at 0", ""},
        LexErrorCase{"\f", "Unmatched symbol: \f at 0",
                     "UnmatchedSymbol { symbol: '\\u{c}', position: 0 }"},
        LexErrorCase{std::string_view("1 \0", 3), std::string_view("Unmatched symbol: \0 at 2", 24),
                     "UnmatchedSymbol { symbol: '\\0', position: 2 }"},
        LexErrorCase{"\x80", "Unmatched symbol: \xC2\x80 at 0",
                     "UnmatchedSymbol { symbol: '\\u{80}', position: 0 }"},
        LexErrorCase{"\xFF", "Unmatched symbol: \xC3\xBF at 0", ""},
        // A backslash escapes nothing: the string ends at the second quote.
        LexErrorCase{"\"a\\\"b\"", "Unexpected EOF: \" at 5",
                     "UnexpectedEof { symbol: '\"', position: 5 }"},
        LexErrorCase{"'abc", "Unexpected EOF: c at 3", ""},
        LexErrorCase{"`abc", "Unexpected EOF: c at 3", ""},
        LexErrorCase{"`${c", "Unexpected EOF: c at 3", ""},
        LexErrorCase{"`${'a}`", "Unexpected EOF: ` at 6", ""},
        LexErrorCase{"`${&}`", "Unmatched symbol: & at 3", ""},
        LexErrorCase{"'", "Unexpected EOF: ' at 0", ""},
        LexErrorCase{"`", "Unexpected EOF: ` at 0", ""},
        LexErrorCase{"'\xC3\xA9", "Unexpected EOF: \xC2\xA9 at 2", ""}));

// The error at offset 4 adds no token, and the two found before it are kept.
TEST(Lexer, KeepsTokensBeforeTheError) {
  std::vector<Token> tokens;
  ASSERT_FALSE(lex_source("a + &", tokens).has_value());
  EXPECT_EQ(describe(tokens), "Literal\"a\"0-1 Operator:+\"+\"2-3");
}

TEST(Lexer, NotesRange) {
  std::vector<Token> tokens;
  ASSERT_TRUE(lex_source("[1, 2]", tokens).has_value());
  EXPECT_FALSE(tokens_have_range(tokens));
  // lex_source appends, so without this the tokens of the first list would still be there.
  tokens.clear();
  ASSERT_TRUE(lex_source("[1..2]", tokens).has_value());
  EXPECT_TRUE(tokens_have_range(tokens));
}

// Built by hand because lexing "&&" does not give this error: '&' starts no token, so lex_token
// reports it as an UnmatchedSymbol before any operator lookup.
TEST(Lexer, UnexpectedSymbolText) {
  const LexerError error = UnexpectedSymbol{"&&", Span{3, 5}};
  EXPECT_EQ(lexer_error_text(error), "Unexpected symbol: && at (3, 5)");
  EXPECT_EQ(lexer_error_debug_text(error), "UnexpectedSymbol { symbol: \"&&\", span: (3, 5) }");
}

// Every byte value alone, and each after a word and a blank: a token list or an error, never a
// crash; bytes that start no token are reported at their own offset.
TEST(Lexer, EveryByteEndsInTokensOrAnError) {
  // Counts in an int, because a char cannot hold 256 and the loop would not end.
  for (int value = 0; value < 256; ++value) {
    const char byte = static_cast<char>(value);
    // The count-and-character constructor keeps a NUL byte as a string of length one. The two
    // sources put the tested byte at offset 0 and at offset 3.
    for (const std::string& source : {std::string(1, byte), std::string("ab ") + byte}) {
      std::vector<Token> tokens;
      const auto lexed = lex_source(source, tokens);
      if (!lexed) {
        const auto* unmatched = std::get_if<UnmatchedSymbol>(&lexed.error());
        const auto* eof = std::get_if<UnexpectedEof>(&lexed.error());
        // Has to come before the next line, which reads `eof` when `unmatched` is null. It also
        // rejects UnexpectedSymbol, so every operator byte must be a known operator when it stands
        // alone.
        ASSERT_TRUE(unmatched != nullptr || eof != nullptr) << value;
        const std::uint32_t position = unmatched ? unmatched->position : eof->position;
        // The tested byte is the last one of the source, so both errors must point at it: an
        // unmatched byte by its own offset, an unclosed quote or backtick because the
        // end-of-source error names the last byte.
        EXPECT_EQ(position, source.size() - 1) << value;
      }
    }
  }
}

// The lexer does not pair brackets, so a run of 1,048,576 opening ones succeeds with one token
// each. The second input is a quote at 0 followed by as many x, whose last offset is therefore
// 1048576, the position in the error.
TEST(Lexer, LongInputsLexInOnePass) {
  std::vector<Token> tokens;
  const std::string parentheses(1 << 20, '(');
  ASSERT_TRUE(lex_source(parentheses, tokens).has_value());
  EXPECT_EQ(tokens.size(), parentheses.size());
  tokens.clear();
  const std::string quoted = "'" + std::string(1 << 20, 'x');
  const auto lexed = lex_source(quoted, tokens);
  ASSERT_FALSE(lexed.has_value());
  EXPECT_EQ(lexer_error_text(lexed.error()), "Unexpected EOF: x at 1048576");
}

}  // namespace
}  // namespace qel::expression

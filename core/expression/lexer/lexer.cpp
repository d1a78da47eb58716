/*
 * Splits expression source into tokens in a single left-to-right pass, choosing what to scan from
 * the first byte of an item. lex_source calls lex_token until the position reaches the end;
 * lex_token wraps the shared LexerState in a Scanner, whose scan functions append tokens and move
 * the position past what they took. A template string calls back into lex_token for the items
 * between "${" and "}", working on the same position and token list. Every successful step has to
 * move the position forward, because the loops end on nothing else.
 */
#include "core/expression/lexer/lexer.h"

#include <algorithm>
#include <cstdint>

#include "core/types/support/expected.h"

namespace qel::expression {

namespace {

// Spans are 32-bit; sources never come near 4 GiB in practice, and a longer one only gets
// wrapped offsets in its error texts, never an out-of-range access.
std::uint32_t offset(std::size_t position) noexcept { return static_cast<std::uint32_t>(position); }

bool is_digit(unsigned char byte) noexcept { return byte >= '0' && byte <= '9'; }

// '$' and '#' count as word bytes, so "$root", "a$" and "a#b" are each one word, and scan_word
// sorts out the special ones afterwards.
bool is_word_start(unsigned char byte) noexcept {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || byte == '_' ||
         byte == '$' || byte == '#';
}

bool is_word_byte(unsigned char byte) noexcept { return is_word_start(byte) || is_digit(byte); }

// Keeps no position of its own: the one in state_ is shared, so a Scanner made by a nested
// lex_token call and the template scan around it stay in step.
class Scanner {
 public:
  explicit Scanner(LexerState& state) : state_(state), source_(state.source) {}

  // The byte at `at`, or 0 past the end; callers that need to tell a NUL byte from the end check
  // the length themselves.
  unsigned char byte_at(std::size_t at) const noexcept {
    return at < source_.size() ? static_cast<unsigned char>(source_[at]) : 0;
  }
  // False past the end, so lookahead at start + 1 needs no length check, and a NUL byte is not
  // mistaken for the end.
  bool has_byte(std::size_t at, char wanted) const noexcept {
    return at < source_.size() && source_[at] == wanted;
  }

  // Leaves the position alone; the caller has to move it. `end` is exclusive, and start == end
  // gives an empty token, as for the text of ''.
  void push(std::size_t start, std::size_t end, TokenKind kind) {
    state_.tokens->push_back(
        Token{source_.substr(start, end - start), Span{offset(start), offset(end)}, kind});
  }

  // Moves the position only if operator_from_text knows the text; on an error the position and the
  // token list stay as they were.
  std::expected<void, LexerError> push_operator(std::size_t start, std::size_t end) {
    const std::string_view text = source_.substr(start, end - start);
    const std::optional<Operator> op = operator_from_text(text);
    if (!op) {
      return std::unexpected(
          LexerError(UnexpectedSymbol{std::string(text), Span{offset(start), offset(end)}}));
    }
    push(start, end, *op);
    state_.position = end;
    return {};
  }

  // Reports the last byte of the source, not the opening quote: 'abc gives c at 3. The source must
  // not be empty, or size() - 1 wraps; callers have already seen an opening quote.
  LexerError end_of_source_error() const {
    const std::size_t last = source_.size() - 1;
    return UnexpectedEof{static_cast<char32_t>(byte_at(last)), offset(last)};
  }

  // Expects a digit at `start`. Only the extent is found here, no value is computed, and
  // underscores stay in the text.
  void scan_number(std::size_t start) {
    std::size_t at = start + 1;
    bool point_taken = false;
    while (at < source_.size()) {
      const unsigned char byte = byte_at(at);
      if (is_digit(byte) || byte == '_') {
        ++at;
      } else if (byte == '.' && !point_taken && !has_byte(at + 1, '.')) {
        // A point followed by another belongs to the range operator, so "1..5" stops after 1. A
        // second single point ends the number too: "1.5.2" gives 1.5, "." and 2.
        point_taken = true;
        ++at;
      } else {
        break;
      }
    }
    // The exponent is taken only when a digit follows the optional sign. Otherwise `at` still
    // stands on the 'e', and "1e+" becomes 1, e and +.
    if (has_byte(at, 'e')) {
      std::size_t digits = at + 1;
      if (has_byte(digits, '+') || has_byte(digits, '-')) {
        ++digits;
      }
      if (digits < source_.size() && is_digit(byte_at(digits))) {
        at = digits;
        while (at < source_.size() && is_digit(byte_at(at))) {
          ++at;
        }
      }
    }
    push(start, at, NumberToken{});
    state_.position = at;
  }

  // Takes the longest word before comparing it with the keywords, so "notin" stays a single
  // literal. The comparison is case-sensitive.
  void scan_word(std::size_t start) {
    std::size_t end = start + 1;
    while (end < source_.size() && is_word_byte(byte_at(end))) {
      ++end;
    }
    const std::string_view word = source_.substr(start, end - start);
    state_.position = end;
    if (word == "and") {
      push(start, end, Operator::logical(LogicalOperator::And));
    } else if (word == "or") {
      push(start, end, Operator::logical(LogicalOperator::Or));
    } else if (word == "in") {
      push(start, end, Operator::comparison(ComparisonOperator::In));
    } else if (word == "not") {
      // Joined only when exactly one blank stands on either side of "in"; the second blank keeps
      // "not inx" apart. In "x not in y" the token spans 2-8 and scanning resumes at 9, past that
      // blank.
      if (source_.substr(end, 4) == " in ") {
        push(start, start + 6, Operator::comparison(ComparisonOperator::NotIn));
        state_.position = start + 7;
      } else {
        push(start, end, Operator::logical(LogicalOperator::Not));
      }
    } else if (word == "true") {
      push(start, end, true);
    } else if (word == "false") {
      push(start, end, false);
    } else if (word == "null") {
      push(start, end, IdentifierKind::Null);
    } else if (word == "$") {
      push(start, end, IdentifierKind::ContextReference);
    } else if (word == "$root") {
      push(start, end, IdentifierKind::RootReference);
    } else if (word == "#") {
      push(start, end, IdentifierKind::CallbackReference);
    } else {
      // Text between quotes gets this same kind, so the QuotationMark tokens around it are what
      // tell a string from a name.
      push(start, end, LiteralToken{});
    }
  }

  // Ends at the next byte equal to the opening one, with no escapes. The search comes before the
  // first push, so an unclosed string adds no tokens.
  std::expected<void, LexerError> scan_quoted(std::size_t start, QuotationMark mark) {
    const std::size_t closing = source_.find(source_[start], start + 1);
    if (closing == std::string_view::npos) {
      return std::unexpected(end_of_source_error());
    }
    push(start, start + 1, mark);
    push(start + 1, closing, LiteralToken{});
    push(closing, closing + 1, mark);
    state_.position = closing + 1;
    return {};
  }

  std::expected<void, LexerError> scan_template(std::size_t start) {
    push(start, start + 1, QuotationMark::Backtick);
    bool in_expression = false;
    std::size_t segment_start = start + 1;
    // Must step past the opening backtick first, or the loop would take it for the closing one.
    state_.position = start + 1;
    while (state_.position < source_.size()) {
      const std::size_t at = state_.position;
      const unsigned char byte = byte_at(at);
      // Tested before the mode, so lex_token is not called with a backtick from here and templates
      // do not nest. One inside quotes is consumed by scan_quoted and does not reach this test.
      if (byte == '`') {
        if (segment_start < at) {
          push(segment_start, at, LiteralToken{});
        }
        push(at, at + 1, QuotationMark::Backtick);
        state_.position = at + 1;
        return {};
      }
      if (!in_expression) {
        if (byte == '$' && has_byte(at + 1, '{')) {
          // Pushed even when empty, unlike the text before the closing backtick, so a literal
          // precedes each ExpressionStart.
          push(segment_start, at, LiteralToken{});
          push(at, at + 2, TemplateStringPart::ExpressionStart);
          in_expression = true;
          state_.position = at + 2;
        } else {
          state_.position = at + 1;
        }
      } else if (byte == '}') {
        push(at, at + 1, TemplateStringPart::ExpressionEnd);
        in_expression = false;
        segment_start = at + 1;
        state_.position = at + 1;
      } else {
        QEL_TRY(lex_token(state_, byte));
      }
    }
    return std::unexpected(end_of_source_error());
  }

 private:
  LexerState& state_;
  std::string_view source_;
};

}  // namespace

std::expected<void, LexerError> lex_token(LexerState& state, unsigned char byte) {
  Scanner scanner(state);
  const std::size_t start = state.position;
  switch (byte) {
    case '\t':
    case '\n':
    case ' ':
      state.position = start + 1;
      return {};
    case '"': return scanner.scan_quoted(start, QuotationMark::DoubleQuote);
    case '\'': return scanner.scan_quoted(start, QuotationMark::SingleQuote);
    case '`': return scanner.scan_template(start);
    case '(':
    case ')':
    case '[':
    case ']':
    case '{':
    case '}': {
      // The index in this string is cast to Bracket, so its order must match the enumerators.
      static constexpr std::string_view bracket_bytes = "()[]{}";
      scanner.push(start, start + 1, static_cast<Bracket>(bracket_bytes.find(static_cast<char>(byte))));
      state.position = start + 1;
      return {};
    }
    case '+':
    case '-':
    case '*':
    case '/':
    case '%':
    case '^':
    case ',':
    case ':': return scanner.push_operator(start, start + 1);
    case '!':
    case '<':
    case '>':
      return scanner.push_operator(start, scanner.has_byte(start + 1, '=') ? start + 2 : start + 1);
    case '.': return scanner.push_operator(start, scanner.has_byte(start + 1, '.') ? start + 2 : start + 1);
    case '?': return scanner.push_operator(start, scanner.has_byte(start + 1, '?') ? start + 2 : start + 1);
    case '=':
      if (scanner.has_byte(start + 1, '=')) {
        return scanner.push_operator(start, start + 2);
      }
      scanner.push(start, start + 1, Operator::of_class(OperatorClass::Assign));
      state.position = start + 1;
      return {};
    case ';':
      scanner.push(start, start + 1, Operator::of_class(OperatorClass::Semi));
      state.position = start + 1;
      return {};
    default: break;
  }
  if (is_digit(byte)) {
    scanner.scan_number(start);
    return {};
  }
  if (is_word_start(byte)) {
    scanner.scan_word(start);
    return {};
  }
  // Bytes that start no item end here, among them '\r', '&' and anything from 0x80 up outside
  // quotes and template text.
  return std::unexpected(
      LexerError(UnmatchedSymbol{static_cast<char32_t>(byte), static_cast<std::uint32_t>(start)}));
}

std::expected<void, LexerError> lex_source(std::string_view source, std::vector<Token>& tokens) {
  LexerState state{source, 0, &tokens};
  while (state.position < source.size()) {
    QEL_TRY(lex_token(state, static_cast<unsigned char>(source[state.position])));
  }
  return {};
}

// Looks at token kinds, so ".." inside a quoted string does not count.
bool tokens_have_range(const std::vector<Token>& tokens) noexcept {
  return std::ranges::any_of(
      tokens, [](const Token& token) { return token.is_operator_class(OperatorClass::Range); });
}

}  // namespace qel::expression

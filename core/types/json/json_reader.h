#pragma once

// Our JSON reader: one parsing core, generic over a builder, so the same code builds a JsonValue
// or a Variable straight from the text with no tree in between.
//
// Why our own: numbers must reach the builder as their exact text (or as an exact 64-bit integer),
// never through a double, and every error must carry the position where reading stopped.
//
// Builder contract (checked by the JsonBuilder concept):
//
//   using Value, Array, Object;
//   Value null_value();
//   Value bool_value(bool);
//   std::expected<Value, std::string_view> number_value(const ParsedNumber&);
//   Value string_value(std::string_view);                  // view valid during the call only
//   Array begin_array();
//   void push(Array&, Value&&);
//   Value finish_array(Array&&);
//   Object begin_object();
//   void insert(Object&, std::string_view key, Value&&);   // key valid during the call only
//   Value finish_object(Object&&);
//
// A builder refuses a number by returning its message; the message must stay valid until the
// read returns (a string literal is the usual choice). The reader reports it with the position
// of the number's first byte, like its own errors. Keys may repeat: what a repeated key means is
// the builder's decision (our builders keep the last one).
//
// Positions: lines are counted from 1 and end at each line feed; the column is the 1-based byte
// column of the byte at which reading stopped (the offending byte, or one past the last byte when
// the input ended too early). They are computed only when an error is reported.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "core/types/json/json_value.h"
#include "core/types/limits.h"

namespace qel::types {

struct JsonReadError {
  std::string message;
  // Both 0 when the error was met in an already parsed value rather than in text.
  std::uint32_t line = 0;
  std::uint32_t column = 0;

  bool has_position() const noexcept { return line != 0; }

  // message + " at line " + line + " column " + column; just the message without a position.
  std::string display() const;

  friend bool operator==(const JsonReadError&, const JsonReadError&) = default;
};

// A number as the reader hands it over. `text` is always the number exactly as written; the
// integer fields are filled for integers (no fraction, no exponent) that fit 64 bits: without a
// sign as Unsigned, with a "-" as Signed ("-0" is Signed with the value 0). Everything else,
// 12345678901234567890 below zero or 1e400 alike, is Text.
struct ParsedNumber {
  enum class Kind : std::uint8_t { Unsigned, Signed, Text };

  Kind kind = Kind::Text;
  std::uint64_t unsigned_value = 0;
  std::int64_t signed_value = 0;
  std::string_view text;
};

template <class B>
concept JsonBuilder = requires(B& builder, bool flag, const ParsedNumber& number,
                               std::string_view text, typename B::Value&& value,
                               typename B::Array& array, typename B::Object& object) {
  { builder.null_value() } -> std::same_as<typename B::Value>;
  { builder.bool_value(flag) } -> std::same_as<typename B::Value>;
  {
    builder.number_value(number)
  } -> std::same_as<std::expected<typename B::Value, std::string_view>>;
  { builder.string_value(text) } -> std::same_as<typename B::Value>;
  { builder.begin_array() } -> std::same_as<typename B::Array>;
  builder.push(array, std::move(value));
  { builder.finish_array(std::move(array)) } -> std::same_as<typename B::Value>;
  { builder.begin_object() } -> std::same_as<typename B::Object>;
  builder.insert(object, text, std::move(value));
  { builder.finish_object(std::move(object)) } -> std::same_as<typename B::Value>;
};

// Reader over a text or a byte range (the two behave the same; strings are checked to be UTF-8
// in both). It is positioned before a value and moves past each value it reads.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) noexcept
      : begin_(text.data()), cursor_(text.data()), end_(text.data() + text.size()) {}
  explicit JsonReader(std::span<const std::byte> bytes) noexcept
      : JsonReader(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())) {}
  // For text that will end up nested inside a larger document: only the budget left at its
  // place there, so that the document as a whole stays readable.
  JsonReader(std::string_view text, std::uint32_t nesting_budget) noexcept : JsonReader(text) {
    budget_ = nesting_budget;
  }

  // One value, after optional whitespace; the reader is left just after it and what follows is
  // the caller's business. After an error the reader stays where reading stopped.
  template <JsonBuilder B>
  std::expected<typename B::Value, JsonReadError> read_value(B& builder);

  // One value followed by nothing but whitespace (space, tab, line feed, carriage return).
  template <JsonBuilder B>
  std::expected<typename B::Value, JsonReadError> read_document(B& builder);

  // Byte offset of the next unread byte.
  std::size_t offset() const noexcept { return static_cast<std::size_t>(cursor_ - begin_); }

  // A positioned error for `offset`, for callers that read more of the input around our values.
  JsonReadError error_at(std::size_t offset, std::string_view message) const;

 private:
  // The pull-style reader walks the structure itself and hands values back to us.
  friend class JsonCursor;

  struct Failed {};
  template <class Value>
  using Step = std::expected<Value, Failed>;

  template <class B>
  Step<typename B::Value> parse_value(B& builder);
  template <class B>
  Step<typename B::Value> parse_literal(B& builder);
  template <class B>
  Step<typename B::Value> parse_number(B& builder);
  template <class B>
  Step<typename B::Value> parse_string(B& builder);
  template <class B>
  Step<typename B::Value> parse_array(B& builder);
  template <class B>
  Step<typename B::Value> parse_object(B& builder);

  std::unexpected<Failed> fail(const char* at, std::string_view message) noexcept {
    failure_at_ = at;
    failure_ = message;
    return std::unexpected(Failed{});
  }
  JsonReadError take_failure();

  bool enter_container() noexcept;
  void leave_container() noexcept { ++budget_; }

  void skip_whitespace() noexcept;
  bool scan_number(ParsedNumber& number);
  // At the opening quote. On success the reader is past the closing quote and `text` views the
  // input itself or, when escapes had to be decoded, the end of the scratch buffer.
  bool scan_string(std::string_view& text, bool& in_scratch);
  bool scan_escaped_string(const char* start, const char* at, std::string_view& text);
  const char* skip_utf8_sequence(const char* at);

  const char* begin_;
  const char* cursor_;
  const char* end_;
  std::uint32_t budget_ = limits::json_nesting_budget;
  // Decoded strings with escapes; keys waiting for their value stay below the strings read
  // after them, so one buffer serves every level without allocating per string.
  std::string scratch_;
  const char* failure_at_ = nullptr;
  std::string_view failure_;
};

// JsonValue forms. Numbers keep the text as written ("-0" stays "-0", "1E+3" stays "1E+3");
// repeated keys keep the last value.
std::expected<JsonValue, JsonReadError> read_json_value(JsonReader& reader);
// The value at the start of `text`; whatever follows it is not looked at.
std::expected<JsonValue, JsonReadError> read_json_value(std::string_view text);
std::expected<JsonValue, JsonReadError> read_json_document(std::string_view text);

// ---------------------------------------------------------------------------------------------
// The parsing core. Recursion depth is bounded by the nesting budget.

namespace json_detail {

inline bool is_digit(char c) noexcept { return static_cast<unsigned char>(c - '0') < 10; }

inline bool is_whitespace(char c) noexcept {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Eight bytes at a time: true when none of them ends a plain run of string bytes (a quote, a
// backslash, a control character or a byte of a multi-byte UTF-8 sequence).
inline bool all_plain(std::uint64_t bytes) noexcept {
  constexpr std::uint64_t ones = 0x0101010101010101ull;
  constexpr std::uint64_t highs = 0x8080808080808080ull;
  const std::uint64_t quote = bytes ^ (ones * '"');
  const std::uint64_t backslash = bytes ^ (ones * '\\');
  const std::uint64_t special = ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) |
                                ((bytes - ones * 0x20) & ~bytes) | bytes;
  return (special & highs) == 0;
}

inline bool is_plain(char c) noexcept {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\';
}

}  // namespace json_detail

inline void JsonReader::skip_whitespace() noexcept {
  while (cursor_ != end_ && json_detail::is_whitespace(*cursor_)) {
    ++cursor_;
  }
}

inline bool JsonReader::enter_container() noexcept {
  if (budget_ <= 1) {
    return false;
  }
  --budget_;
  return true;
}

inline bool JsonReader::scan_string(std::string_view& text, bool& in_scratch) {
  const char* const start = cursor_ + 1;
  const char* at = start;
  for (;;) {
    while (end_ - at >= 8) {
      std::uint64_t bytes;
      std::memcpy(&bytes, at, sizeof bytes);
      if (!json_detail::all_plain(bytes)) {
        break;
      }
      at += 8;
    }
    while (at != end_ && json_detail::is_plain(*at)) {
      ++at;
    }
    if (at == end_) {
      fail(at, "EOF while parsing a string");
      return false;
    }
    const auto byte = static_cast<unsigned char>(*at);
    if (byte == '"') {
      text = std::string_view(start, static_cast<std::size_t>(at - start));
      in_scratch = false;
      cursor_ = at + 1;
      return true;
    }
    if (byte == '\\') {
      in_scratch = true;
      return scan_escaped_string(start, at, text);
    }
    if (byte < 0x20) {
      fail(at, "control character in string");
      return false;
    }
    at = skip_utf8_sequence(at);
    if (at == nullptr) {
      return false;
    }
  }
}

inline bool JsonReader::scan_number(ParsedNumber& number) {
  using json_detail::is_digit;
  const char* const start = cursor_;
  const char* at = cursor_;
  const bool negative = *at == '-';
  if (negative) {
    ++at;
  }
  if (at == end_ || !is_digit(*at)) {
    fail(at, "invalid number");
    return false;
  }
  std::uint64_t magnitude = 0;
  bool fits = true;
  if (*at == '0') {
    ++at;
    if (at != end_ && is_digit(*at)) {
      fail(at, "invalid number");
      return false;
    }
  } else {
    const char* const digits = at;
    // Nineteen digits never overflow 64 bits; only longer runs need the checked steps.
    while (at != end_ && is_digit(*at) && at - digits < 19) {
      magnitude = magnitude * 10 + static_cast<std::uint64_t>(*at - '0');
      ++at;
    }
    while (at != end_ && is_digit(*at)) {
      fits = fits && !__builtin_mul_overflow(magnitude, 10u, &magnitude) &&
             !__builtin_add_overflow(magnitude, static_cast<std::uint64_t>(*at - '0'), &magnitude);
      ++at;
    }
  }
  bool integer = true;
  if (at != end_ && *at == '.') {
    integer = false;
    ++at;
    if (at == end_ || !is_digit(*at)) {
      fail(at, "invalid number");
      return false;
    }
    while (at != end_ && is_digit(*at)) {
      ++at;
    }
  }
  if (at != end_ && (*at == 'e' || *at == 'E')) {
    integer = false;
    ++at;
    if (at != end_ && (*at == '+' || *at == '-')) {
      ++at;
    }
    if (at == end_ || !is_digit(*at)) {
      fail(at, "invalid number");
      return false;
    }
    while (at != end_ && is_digit(*at)) {
      ++at;
    }
  }
  cursor_ = at;
  number.text = std::string_view(start, static_cast<std::size_t>(at - start));
  constexpr std::uint64_t lowest_magnitude = std::uint64_t{1} << 63;
  if (!integer || !fits) {
    number.kind = ParsedNumber::Kind::Text;
  } else if (!negative) {
    number.kind = ParsedNumber::Kind::Unsigned;
    number.unsigned_value = magnitude;
  } else if (magnitude <= lowest_magnitude) {
    number.kind = ParsedNumber::Kind::Signed;
    // Negating in unsigned arithmetic reaches the lowest 64-bit value without overflow.
    number.signed_value = static_cast<std::int64_t>(std::uint64_t{0} - magnitude);
  } else {
    number.kind = ParsedNumber::Kind::Text;
  }
  return true;
}

template <class B>
auto JsonReader::parse_value(B& builder) -> Step<typename B::Value> {
  skip_whitespace();
  if (cursor_ == end_) {
    return fail(cursor_, "EOF while parsing a value");
  }
  switch (*cursor_) {
    case '"':
      return parse_string(builder);
    case '{':
      return parse_object(builder);
    case '[':
      return parse_array(builder);
    case 'n':
    case 't':
    case 'f':
      return parse_literal(builder);
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
      return parse_number(builder);
    default:
      return fail(cursor_, "expected value");
  }
}

template <class B>
auto JsonReader::parse_literal(B& builder) -> Step<typename B::Value> {
  std::string_view word;
  switch (*cursor_) {
    case 'n':
      word = "null";
      break;
    case 't':
      word = "true";
      break;
    default:
      word = "false";
      break;
  }
  for (char expected : word) {
    if (cursor_ == end_) {
      return fail(cursor_, "EOF while parsing a value");
    }
    if (*cursor_ != expected) {
      return fail(cursor_, "expected ident");
    }
    ++cursor_;
  }
  switch (word[0]) {
    case 'n':
      return builder.null_value();
    case 't':
      return builder.bool_value(true);
    default:
      return builder.bool_value(false);
  }
}

template <class B>
auto JsonReader::parse_number(B& builder) -> Step<typename B::Value> {
  const char* const start = cursor_;
  ParsedNumber number;
  if (!scan_number(number)) {
    return std::unexpected(Failed{});
  }
  auto value = builder.number_value(number);
  if (!value) {
    return fail(start, value.error());
  }
  return std::move(*value);
}

template <class B>
auto JsonReader::parse_string(B& builder) -> Step<typename B::Value> {
  const std::size_t mark = scratch_.size();
  std::string_view text;
  bool in_scratch = false;
  if (!scan_string(text, in_scratch)) {
    return std::unexpected(Failed{});
  }
  auto value = builder.string_value(text);
  scratch_.resize(mark);
  return value;
}

template <class B>
auto JsonReader::parse_array(B& builder) -> Step<typename B::Value> {
  if (!enter_container()) {
    return fail(cursor_, "recursion limit exceeded");
  }
  ++cursor_;
  auto array = builder.begin_array();
  skip_whitespace();
  if (cursor_ == end_) {
    return fail(cursor_, "EOF while parsing a list");
  }
  if (*cursor_ != ']') {
    for (;;) {
      auto element = parse_value(builder);
      if (!element) {
        return std::unexpected(Failed{});
      }
      builder.push(array, std::move(*element));
      skip_whitespace();
      if (cursor_ == end_) {
        return fail(cursor_, "EOF while parsing a list");
      }
      if (*cursor_ == ']') {
        break;
      }
      if (*cursor_ != ',') {
        return fail(cursor_, "expected `,` or `]`");
      }
      ++cursor_;
      skip_whitespace();
      if (cursor_ != end_ && *cursor_ == ']') {
        return fail(cursor_, "trailing comma");
      }
    }
  }
  ++cursor_;
  leave_container();
  return builder.finish_array(std::move(array));
}

template <class B>
auto JsonReader::parse_object(B& builder) -> Step<typename B::Value> {
  if (!enter_container()) {
    return fail(cursor_, "recursion limit exceeded");
  }
  ++cursor_;
  auto object = builder.begin_object();
  skip_whitespace();
  if (cursor_ == end_) {
    return fail(cursor_, "EOF while parsing an object");
  }
  if (*cursor_ != '}') {
    for (;;) {
      if (*cursor_ != '"') {
        return fail(cursor_, "key must be a string");
      }
      const std::size_t mark = scratch_.size();
      std::string_view key;
      bool key_in_scratch = false;
      if (!scan_string(key, key_in_scratch)) {
        return std::unexpected(Failed{});
      }
      skip_whitespace();
      if (cursor_ == end_) {
        return fail(cursor_, "EOF while parsing an object");
      }
      if (*cursor_ != ':') {
        return fail(cursor_, "expected `:`");
      }
      ++cursor_;
      auto value = parse_value(builder);
      if (!value) {
        return std::unexpected(Failed{});
      }
      if (key_in_scratch) {
        // Strings read inside the value may have grown (and moved) the scratch buffer.
        key = std::string_view(scratch_.data() + mark, key.size());
      }
      builder.insert(object, key, std::move(*value));
      scratch_.resize(mark);
      skip_whitespace();
      if (cursor_ == end_) {
        return fail(cursor_, "EOF while parsing an object");
      }
      if (*cursor_ == '}') {
        break;
      }
      if (*cursor_ != ',') {
        return fail(cursor_, "expected `,` or `}`");
      }
      ++cursor_;
      skip_whitespace();
      if (cursor_ == end_) {
        return fail(cursor_, "EOF while parsing an object");
      }
      if (*cursor_ == '}') {
        return fail(cursor_, "trailing comma");
      }
    }
  }
  ++cursor_;
  leave_container();
  return builder.finish_object(std::move(object));
}

template <JsonBuilder B>
std::expected<typename B::Value, JsonReadError> JsonReader::read_value(B& builder) {
  const std::uint32_t budget = budget_;
  auto value = parse_value(builder);
  if (!value) {
    budget_ = budget;
    return std::unexpected(take_failure());
  }
  return std::move(*value);
}

template <JsonBuilder B>
std::expected<typename B::Value, JsonReadError> JsonReader::read_document(B& builder) {
  auto value = read_value(builder);
  if (!value) {
    return value;
  }
  skip_whitespace();
  if (cursor_ != end_) {
    fail(cursor_, "trailing characters");
    return std::unexpected(take_failure());
  }
  return value;
}

}  // namespace qel::types

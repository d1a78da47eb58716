/*
 * Walks JSON text step by step on top of a JsonReader, which does the scanning and counts the
 * nesting. Entering a container pushes a flag onto first_ and closing it pops the flag, so
 * first_.back() belongs to the innermost open container and tells whether a comma is due. The
 * caller asks next_element or next_key, then reads, enters or skips one value before asking again.
 * Whole values go to the reader with a small builder that either drops them or keeps the words for
 * an error message.
 */
#include "core/types/json/json_cursor.h"

#include <utility>

#include "core/types/json/json_data_errors.h"
#include "core/types/support/expected.h"

namespace qel::types {

namespace {

// Reads past a value and keeps nothing.
struct SkipBuilder {
  struct Value {};
  struct Array {};
  struct Object {};

  Value null_value() { return {}; }
  Value bool_value(bool) { return {}; }
  // The return type lets a builder refuse a number; this one accepts whatever the reader has
  // scanned.
  std::expected<Value, std::string_view> number_value(const ParsedNumber&) { return Value{}; }
  Value string_value(std::string_view) { return {}; }
  Array begin_array() { return {}; }
  void push(Array&, Value&&) {}
  Value finish_array(Array&&) { return {}; }
  Object begin_object() { return {}; }
  void insert(Object&, std::string_view, Value&&) {}
  Value finish_object(Object&&) { return {}; }
};

// Keeps only what an error message says of a value: its kind, and the literal of a scalar.
struct FoundBuilder {
  using Value = std::string;
  struct Array {};
  struct Object {};

  Value null_value() { return json_found_text(JsonKind::Null); }
  Value bool_value(bool value) { return json_found_text(JsonKind::Bool, value ? "true" : "false"); }
  std::expected<Value, std::string_view> number_value(const ParsedNumber& number) {
    return json_found_text(JsonKind::Number, number.text);
  }
  Value string_value(std::string_view) { return json_found_text(JsonKind::String); }
  Array begin_array() { return {}; }
  // Nested values are described too, but their texts are dropped here, so `[1,{}]` ends up as
  // plain "array".
  void push(Array&, Value&&) {}
  Value finish_array(Array&&) { return json_found_text(JsonKind::Array); }
  Object begin_object() { return {}; }
  void insert(Object&, std::string_view, Value&&) {}
  Value finish_object(Object&&) { return json_found_text(JsonKind::Object); }
};

static_assert(JsonBuilder<SkipBuilder>);
static_assert(JsonBuilder<FoundBuilder>);

}  // namespace

std::expected<JsonKind, JsonReadError> JsonCursor::peek_kind() {
  reader_.skip_whitespace();
  if (reader_.cursor_ == reader_.end_) {
    return fail_here("EOF while parsing a value");
  }
  // One byte decides the kind and nothing is checked beyond it: `tru` still reports Bool, and its
  // error comes when the value is read.
  switch (*reader_.cursor_) {
    case '"':
      return JsonKind::String;
    case '{':
      return JsonKind::Object;
    case '[':
      return JsonKind::Array;
    case 'n':
      return JsonKind::Null;
    case 't':
    case 'f':
      return JsonKind::Bool;
    case '-':
      return JsonKind::Number;
    default:
      if (json_detail::is_digit(*reader_.cursor_)) {
        return JsonKind::Number;
      }
      return fail_here("expected value");
  }
}

std::expected<void, JsonReadError> JsonCursor::enter_array() { return enter_container('['); }

std::expected<void, JsonReadError> JsonCursor::enter_object() { return enter_container('{'); }

std::expected<void, JsonReadError> JsonCursor::enter_container(char opening) {
  reader_.skip_whitespace();
  if (reader_.cursor_ == reader_.end_ || *reader_.cursor_ != opening) {
    return fail_here("expected value");
  }
  // The budget is spent before the bracket is consumed, so the error points at the bracket that
  // would go too deep.
  if (!reader_.enter_container()) {
    return fail_here("recursion limit exceeded");
  }
  ++reader_.cursor_;
  first_.push_back(true);
  return {};
}

void JsonCursor::close_container() {
  // Must be taken before the step past the bracket. The budget unit and the first_ entry are given
  // back together, which leaves first_.back() describing the enclosing container again.
  closing_offset_ = offset();
  ++reader_.cursor_;
  reader_.leave_container();
  first_.pop_back();
}

std::expected<bool, JsonReadError> JsonCursor::next_element() {
  reader_.skip_whitespace();
  if (reader_.cursor_ == reader_.end_) {
    return fail_here("EOF while parsing a list");
  }
  if (*reader_.cursor_ == ']') {
    close_container();
    return false;
  }
  // No comma is due before the first element. For `[,` this also returns true, and reading the
  // element then fails on the comma.
  if (first_.back()) {
    first_.back() = false;
    return true;
  }
  if (*reader_.cursor_ != ',') {
    return fail_here("expected `,` or `]`");
  }
  ++reader_.cursor_;
  reader_.skip_whitespace();
  // Only a "]" is refused here. If the input ends after the comma the result is true, and reading
  // the absent element reports the end of input.
  if (reader_.cursor_ != reader_.end_ && *reader_.cursor_ == ']') {
    return fail_here("trailing comma");
  }
  return true;
}

std::expected<void, JsonReadError> JsonCursor::leave_array() {
  reader_.skip_whitespace();
  if (reader_.cursor_ == reader_.end_) {
    return fail_here("EOF while parsing a list");
  }
  if (*reader_.cursor_ == ']') {
    close_container();
    return {};
  }
  if (*reader_.cursor_ != ',') {
    return fail_here("expected `,` or `]`");
  }
  // The array should have ended, so all paths from here fail; looking past the comma only picks
  // the message and its position.
  ++reader_.cursor_;
  reader_.skip_whitespace();
  if (reader_.cursor_ == reader_.end_) {
    return fail_here("EOF while parsing a list");
  }
  if (*reader_.cursor_ == ']') {
    return fail_here("trailing comma");
  }
  return fail_here("trailing characters");
}

std::expected<std::optional<std::string_view>, JsonReadError> JsonCursor::next_key() {
  reader_.skip_whitespace();
  if (reader_.cursor_ == reader_.end_) {
    return fail_here("EOF while parsing an object");
  }
  if (*reader_.cursor_ == '}') {
    close_container();
    return std::optional<std::string_view>();
  }
  // The flag is cleared before the key is checked, which is harmless because a failed key ends the
  // reading.
  if (first_.back()) {
    first_.back() = false;
  } else {
    if (*reader_.cursor_ != ',') {
      return fail_here("expected `,` or `}`");
    }
    ++reader_.cursor_;
    reader_.skip_whitespace();
    if (reader_.cursor_ == reader_.end_) {
      return fail_here("EOF while parsing an object");
    }
    if (*reader_.cursor_ == '}') {
      return fail_here("trailing comma");
    }
  }
  if (*reader_.cursor_ != '"') {
    return fail_here("key must be a string");
  }
  key_offset_ = offset();
  // The scanned key may lie in the reader's scratch buffer, so the buffer's old size is kept and
  // restored once the key has been copied.
  const std::size_t mark = reader_.scratch_.size();
  std::string_view key;
  bool in_scratch = false;
  if (!reader_.scan_string(key, in_scratch)) {
    return std::unexpected(reader_.take_failure());
  }
  // Copy first, then shrink the scratch buffer: the other way round, `key` could refer to
  // characters already given up. key_ is reused, so the next key overwrites the view returned
  // below.
  key_.assign(key);
  reader_.scratch_.resize(mark);
  reader_.skip_whitespace();
  if (reader_.cursor_ == reader_.end_) {
    return fail_here("EOF while parsing an object");
  }
  if (*reader_.cursor_ != ':') {
    return fail_here("expected `:`");
  }
  ++reader_.cursor_;
  return std::optional<std::string_view>(key_);
}

std::expected<std::string, JsonReadError> JsonCursor::read_string() {
  reader_.skip_whitespace();
  if (reader_.cursor_ == reader_.end_ || *reader_.cursor_ != '"') {
    // Empty input also comes this way; refuse_value then returns the reader's end-of-input error
    // instead of a type error.
    return std::unexpected(refuse_value("a string"));
  }
  const std::size_t mark = reader_.scratch_.size();
  std::string_view text;
  bool in_scratch = false;
  if (!reader_.scan_string(text, in_scratch)) {
    return std::unexpected(reader_.take_failure());
  }
  std::string result(text);
  reader_.scratch_.resize(mark);
  return result;
}

std::expected<JsonValue, JsonReadError> JsonCursor::read_json_value() {
  // The qualified name is needed: inside the class, plain read_json_value would find this member
  // and not the free function.
  return qel::types::read_json_value(reader_);
}

std::expected<void, JsonReadError> JsonCursor::skip_value() {
  SkipBuilder builder;
  QEL_TRY(reader_.read_value(builder));
  return {};
}

JsonReadError JsonCursor::refuse_value(std::string_view expectation) {
  reader_.skip_whitespace();
  // Saved before the value is read, because reading moves the cursor to the value's end while the
  // error belongs at its start.
  const std::size_t start = offset();
  FoundBuilder builder;
  auto found = reader_.read_value(builder);
  // A syntax error inside the value wins over the type error, so `[1,2` reports the missing end
  // and not an array.
  if (!found) {
    return std::move(found.error());
  }
  return error_at(start, json_invalid_type_message(*found, expectation));
}

std::expected<void, JsonReadError> JsonCursor::finish() {
  reader_.skip_whitespace();
  if (reader_.cursor_ != reader_.end_) {
    return fail_here("trailing characters");
  }
  return {};
}

}  // namespace qel::types

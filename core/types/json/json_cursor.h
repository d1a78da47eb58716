#pragma once

// A pull-style walk over JSON text for typed readers: the caller steps through arrays and objects
// itself, so it can refuse a value of the wrong kind, a repeated member or a missing one at the
// place where it meets it, and still hand whole values to a builder when it wants them as data.
//
// The cursor shares the scanning, the nesting budget and the syntax error texts of JsonReader:
// whatever it accepts, JsonReader accepts, and malformed text fails with the same message at the
// same place. The typed errors it makes (refuse_value) use the wording of json_data_errors.h.
//
// Every operation skips the whitespace in front of what it reads. After an error the cursor is in
// no defined state: reading is meant to end there.

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/types/json/json_reader.h"
#include "core/types/json/json_value.h"

namespace qel::types {

class JsonCursor {
 public:
  explicit JsonCursor(std::string_view text) noexcept : reader_(text) {}
  explicit JsonCursor(std::span<const std::byte> bytes) noexcept : reader_(bytes) {}

  // The kind of the value that starts at the next byte after whitespace; only the whitespace is
  // consumed. Fails at the end of the input or at a byte that starts no value.
  std::expected<JsonKind, JsonReadError> peek_kind();

  // At "[" (after peek_kind said Array): consumes it and spends one unit of the nesting budget.
  std::expected<void, JsonReadError> enter_array();
  // Inside an array: true when an element follows (the cursor stands before it), false when the
  // array has ended; its "]" is then consumed and the budget unit given back.
  std::expected<bool, JsonReadError> next_element();
  // Ends an array of a fixed number of elements once they are read: a "]" must follow. A further
  // element fails with "trailing characters", a comma right before the "]" with "trailing comma".
  std::expected<void, JsonReadError> leave_array();

  // At "{" (after peek_kind said Object): consumes it and spends one unit of the nesting budget.
  std::expected<void, JsonReadError> enter_object();
  // Inside an object: the next member's key, escapes resolved, with its ":" consumed; none when
  // the object has ended (its "}" consumed, the budget unit given back). The view stays valid
  // until the next call on the cursor.
  std::expected<std::optional<std::string_view>, JsonReadError> next_key();

  // Offset of the opening quote of the key next_key returned last.
  std::size_t key_offset() const noexcept { return key_offset_; }
  // Offset of the "]" or "}" that closed the container that ended last.
  std::size_t closing_offset() const noexcept { return closing_offset_; }
  // Offset of the next unread byte.
  std::size_t offset() const noexcept { return reader_.offset(); }

  // A string value (peek_kind said String), escapes resolved.
  std::expected<std::string, JsonReadError> read_string();
  // Whole values, through a builder or as a JsonValue; nested containers spend the same budget.
  template <JsonBuilder B>
  std::expected<typename B::Value, JsonReadError> read_value(B& builder) {
    return reader_.read_value(builder);
  }
  std::expected<JsonValue, JsonReadError> read_json_value();
  // Reads past one value, which must still be well-formed.
  std::expected<void, JsonReadError> skip_value();

  // The error for a value of the wrong kind at the cursor: reads the value so that malformed
  // text gets its syntax error, and otherwise gives the invalid-type error with `expectation`,
  // positioned at the value's first byte.
  JsonReadError refuse_value(std::string_view expectation);

  // After the top-level value: nothing but whitespace may follow ("trailing characters").
  std::expected<void, JsonReadError> finish();

  JsonReadError error_at(std::size_t offset, std::string_view message) const {
    return reader_.error_at(offset, message);
  }

 private:
  std::unexpected<JsonReadError> fail_here(std::string_view message) const {
    return std::unexpected(error_at(offset(), message));
  }
  // Steps into the container that `opening` begins ('[' or '{'), within the nesting limit.
  std::expected<void, JsonReadError> enter_container(char opening);
  void close_container();

  JsonReader reader_;
  // One entry per container opened through the cursor: true until its first element or member.
  std::vector<bool> first_;
  std::string key_;
  std::size_t key_offset_ = 0;
  std::size_t closing_offset_ = 0;
};

}  // namespace qel::types

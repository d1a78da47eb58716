// JSON text through every reader of the value layer: the JsonValue reader, the pull-style cursor
// and the Variable reader (from text and from bytes). Whatever the bytes, each gives a value or a
// positioned error; the readers agree with each other; and what reads writes back to text that
// reads to an equal value and writes the same text again.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/types/json/json_cursor.h"
#include "core/types/json/json_reader.h"
#include "core/types/json/json_writer.h"
#include "core/types/support/expected.h"
#include "core/types/variable/json_conversion.h"
#include "core/types/variable/trace_mode.h"
#include "core/types/variable/variable_json_reader.h"
#include "fuzz/support/fuzz_check.h"

namespace qel::fuzz {
namespace {

using types::JsonCursor;
using types::JsonKind;
using types::JsonReadError;
using types::JsonValue;
using types::Variable;

std::string json_text(const JsonValue& value) {
  std::string out;
  types::write_json_text(value, out);
  return out;
}

std::string variable_text(const Variable& value) {
  std::string out;
  types::write_variable_json(value, out);
  return out;
}

// An error read from `text` names a place inside it (or just past its end) and says something.
void check_positioned(const JsonReadError& error, std::string_view text) {
  require(!error.message.empty(), "an error has a message");
  require(error.has_position() && error.column != 0, "an error read from text has a position");
  std::size_t line_start = 0;
  for (std::uint32_t line = 1; line < error.line; ++line) {
    line_start = text.find('\n', line_start);
    if (line_start == std::string_view::npos) {
      fail("an error's line exists", error.display());
    }
    ++line_start;
  }
  const std::size_t line_end = std::min(text.find('\n', line_start), text.size());
  if (error.column - 1 > line_end - line_start) {
    fail("an error's column lies within its line", error.display());
  }
}

// The cursor's own walk over a whole document, building the same value the reader builds.
std::expected<JsonValue, JsonReadError> walk(JsonCursor& cursor) {
  QEL_ASSIGN_OR_RETURN(auto kind, cursor.peek_kind());
  if (kind == JsonKind::Array) {
    QEL_TRY(cursor.enter_array());
    types::JsonArray elements;
    for (;;) {
      QEL_ASSIGN_OR_RETURN(auto more, cursor.next_element());
      if (!more) {
        return JsonValue(std::move(elements));
      }
      QEL_ASSIGN_OR_RETURN(auto element, walk(cursor));
      elements.push_back(std::move(element));
    }
  }
  if (kind == JsonKind::Object) {
    QEL_TRY(cursor.enter_object());
    std::vector<types::JsonMember> members;
    for (;;) {
      QEL_ASSIGN_OR_RETURN(auto key, cursor.next_key());
      if (!key) {
        return JsonValue(types::JsonObject(std::move(members)));
      }
      std::string name(*key);
      QEL_ASSIGN_OR_RETURN(auto member, walk(cursor));
      members.push_back({std::move(name), std::move(member)});
    }
  }
  return cursor.read_json_value();
}

std::expected<JsonValue, JsonReadError> walk_document(std::string_view text) {
  JsonCursor cursor(text);
  auto value = walk(cursor);
  if (!value) {
    return value;
  }
  QEL_TRY(cursor.finish());
  return value;
}

void check_json_value(std::string_view text,
                      const std::expected<JsonValue, JsonReadError>& read) {
  const auto walked = walk_document(text);
  if (read.has_value() != walked.has_value() ||
      (read ? !(*read == *walked) : !(read.error() == walked.error()))) {
    fail("the cursor and the reader agree",
         (read ? json_text(*read) : read.error().display()) + " | " +
             (walked ? json_text(*walked) : walked.error().display()));
  }
  if (!read) {
    check_positioned(read.error(), text);
    return;
  }
  const std::string written = json_text(*read);
  const auto again = types::read_json_document(written);
  if (!again) {
    fail("written JSON reads", written + ": " + again.error().display());
  }
  if (!(*again == *read)) {
    fail("written JSON reads to an equal value", written + " | " + json_text(*again));
  }
  require(json_text(*again) == written, "written JSON is canonical");
}

void check_variable(std::string_view text, const std::expected<JsonValue, JsonReadError>& json) {
  const auto read = types::variable_from_json_document(text);
  const auto from_bytes =
      types::variable_from_json_document(std::as_bytes(std::span(text.data(), text.size())));
  if (read.has_value() != from_bytes.has_value() ||
      (read ? !types::variable_equals(*read, *from_bytes)
            : !(read.error() == from_bytes.error()))) {
    fail("text and bytes read alike");
  }
  if (!read) {
    check_positioned(read.error(), text);
    // The Variable builder refuses only numbers that no Decimal holds; any other error is the
    // reader's own, met at the same place as by the JsonValue reader.
    if (read.error().message != "invalid number" && (json || !(json.error() == read.error()))) {
      fail("the Variable reader fails only where the JsonValue reader does, or on a number",
           read.error().display() + " | " + (json ? json_text(*json) : json.error().display()));
    }
    return;
  }
  if (!json) {
    fail("what reads as a Variable reads as a JSON value", json.error().display());
  }
  const auto converted = types::variable_from_json_ref(*json);
  if (!converted || !types::variable_equals(*converted, *read)) {
    fail("reading a Variable agrees with converting the JSON value", variable_text(*read));
  }

  const std::string written = variable_text(*read);
  const auto again = types::variable_from_json_document(written);
  if (!again) {
    fail("a written Variable reads", written + ": " + again.error().display());
  }
  if (!types::variable_equals(*again, *read)) {
    fail("a written Variable reads to an equal value", written + " | " + variable_text(*again));
  }
  require(variable_text(*again) == written, "a written Variable writes the same text again");

  // The JSON value road out of a Variable gives the same text as the direct writer.
  const JsonValue as_json = types::variable_to_json(*read);
  const auto as_json_read = types::read_json_document(json_text(as_json));
  if (!as_json_read || !(*as_json_read == as_json)) {
    fail("a Variable's JSON value writes text that reads back", json_text(as_json));
  }
  const auto round = types::variable_from_json(JsonValue(as_json));
  if (!round || !types::variable_equals(*round, *read)) {
    fail("a Variable survives the JSON value road", json_text(as_json));
  }
}

}  // namespace
}  // namespace qel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto json = qel::types::read_json_document(text);
  qel::fuzz::check_json_value(text, json);
  qel::fuzz::check_variable(text, json);
  return 0;
}

#include "bindings/nodejs/src/binding/result_text.h"

#include <cstdint>
#include <string_view>
#include <utility>
#include <variant>

#include "bindings/nodejs/src/binding/number_text.h"
#include "core/types/json/json_writer.h"
#include "core/types/limits.h"
#include "core/types/support/expected.h"

namespace qel::bindings {
namespace {

using types::JsonValue;
using Written = std::expected<void, std::string>;

class ResultWriter {
 public:
  explicit ResultWriter(std::string& out) noexcept : out_(out) {}

  Written write(const JsonValue& value) {
    switch (value.kind()) {
      case types::JsonKind::Null: out_ += "null"; return {};
      case types::JsonKind::Bool: out_ += *value.as_bool() ? "true" : "false"; return {};
      case types::JsonKind::Number: return write_number(*value.as_number());
      case types::JsonKind::String: types::append_json_string(out_, *value.as_string()); return {};
      case types::JsonKind::Array: return nested(value, &ResultWriter::write_array);
      case types::JsonKind::Object: return nested(value, &ResultWriter::write_object);
    }
    return std::unexpected(std::string("Unknown JSON value kind"));
  }

 private:
  // JSON.parse reads the text to the nearest double, as json_to_js does; what it would read
  // differently (digits beyond a double, numbers out of range) is settled here.
  Written write_number(const types::JsonNumber& number) {
    auto form = js_number_form(number.text());
    if (!form) return std::unexpected(js_number_refusal_text(number.text(), form.error()));
    if (const std::string* digits = std::get_if<std::string>(&*form)) {
      types::append_json_string(out_, *digits);
    } else {
      out_ += number.text();
    }
    return {};
  }

  Written nested(const JsonValue& value, Written (ResultWriter::*write_container)(const JsonValue&)) {
    if (depth_ >= types::limits::max_value_depth) {
      return std::unexpected(result_too_deep_text());
    }
    ++depth_;
    Written written = (this->*write_container)(value);
    --depth_;
    return written;
  }

  Written write_array(const JsonValue& value) {
    out_ += '[';
    bool first = true;
    for (const JsonValue& element : *value.as_array()) {
      if (!first) out_ += ',';
      first = false;
      QEL_TRY(write(element));
    }
    out_ += ']';
    return {};
  }

  Written write_object(const JsonValue& value) {
    out_ += '{';
    bool first = true;
    for (const types::JsonMember& member : *value.as_object()) {
      if (!first) out_ += ',';
      first = false;
      types::append_json_string(out_, member.key);
      out_ += ':';
      QEL_TRY(write(member.value));
    }
    out_ += '}';
    return {};
  }

  std::string& out_;
  std::uint32_t depth_ = 0;
};

}  // namespace

std::string result_too_deep_text() {
  return "Result nests deeper than " + std::to_string(types::limits::max_value_depth) + " levels";
}

std::expected<std::string, std::string> write_result_text(const types::JsonValue& value) {
  std::string text;
  QEL_TRY(ResultWriter(text).write(value));
  return text;
}

}  // namespace qel::bindings

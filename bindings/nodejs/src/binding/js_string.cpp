#include "bindings/nodejs/src/binding/js_string.h"

#include <array>
#include <utility>

#include "bindings/nodejs/src/binding/js_property.h"
#include "core/types/support/expected.h"

namespace qel::bindings {
namespace {

// The bytes of U+FFFD, which V8 writes for a lone surrogate.
constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The index of the first unpaired surrogate, or npos.
std::size_t lone_surrogate_index(const std::u16string& units) {
  for (std::size_t index = 0; index < units.size(); ++index) {
    if (is_high_surrogate(units[index])) {
      if (index + 1 < units.size() && is_low_surrogate(units[index + 1])) {
        ++index;
        continue;
      }
      return index;
    }
    if (is_low_surrogate(units[index])) return index;
  }
  return std::u16string::npos;
}

std::expected<std::u16string, ErrorValue> string_units(napi_env env, napi_value string) {
  std::size_t length = 0;
  QEL_TRY(check(napi_get_value_string_utf16(env, string, nullptr, 0, &length),
                "Failed to read a string"));
  std::u16string units(length, u'\0');
  QEL_TRY(check(napi_get_value_string_utf16(env, string, units.data(), length + 1, &length),
                "Failed to read a string"));
  units.resize(length);
  return units;
}

}  // namespace

std::string_view value_kind_name(napi_env env, napi_value value) noexcept {
  napi_valuetype type = napi_undefined;
  if (napi_typeof(env, value, &type) != napi_ok) return "unknown value";
  switch (type) {
    case napi_undefined: return "undefined";
    case napi_null: return "null";
    case napi_boolean: return "boolean";
    case napi_number: return "number";
    case napi_string: return "string";
    case napi_symbol: return "symbol";
    case napi_function: return "function";
    case napi_external: return "external";
    case napi_bigint: return "bigint";
    case napi_object: {
      bool is_array = false;
      return napi_is_array(env, value, &is_array) == napi_ok && is_array ? "array" : "object";
    }
  }
  return "unknown value";
}

std::expected<std::string, ErrorValue> string_text(napi_env env, napi_value string) {
  // Most keys and values are short: one call into a buffer on the stack, and a second call that
  // asks for the length only when the text did not fit.
  std::array<char, 256> buffer;
  std::size_t length = 0;
  QEL_TRY(check(napi_get_value_string_utf8(env, string, buffer.data(), buffer.size(), &length),
                "Failed to read a string"));
  std::string text;
  // A text cut short ends at a character boundary, at most three bytes (a partial character) and
  // the NUL before the buffer's end; anything shorter than that fitted whole.
  if (length + 4 < buffer.size()) {
    text.assign(buffer.data(), length);
  } else {
    QEL_TRY(check(napi_get_value_string_utf8(env, string, nullptr, 0, &length),
                  "Failed to read a string"));
    text.assign(length, '\0');
    // The buffer's size includes the terminating NUL, which lands on std::string's own.
    QEL_TRY(check(napi_get_value_string_utf8(env, string, text.data(), length + 1, &length),
                  "Failed to read a string"));
    text.resize(length);
  }
  if (text.find(replacement_character) == std::string::npos) return text;
  // Either a real U+FFFD or a replaced lone surrogate: only the UTF-16 form tells them apart.
  QEL_ASSIGN_OR_RETURN(auto units, string_units(env, string));
  if (const std::size_t index = lone_surrogate_index(units); index != std::u16string::npos) {
    return std::unexpected(
        status_error(napi_invalid_arg,
                     "String holds a lone UTF-16 surrogate at index " + std::to_string(index)));
  }
  return text;
}

std::string string_form(napi_env env, napi_value value) {
  napi_value text = nullptr;
  if (napi_coerce_to_string(env, value, &text) != napi_ok) {
    clear_pending_exception(env);
    return {};
  }
  auto read = string_text(env, text);
  return read ? std::move(*read) : std::string();
}

std::expected<std::string, ErrorValue> read_string_argument(napi_env env, napi_value value) {
  napi_valuetype type = napi_undefined;
  QEL_TRY(check(napi_typeof(env, value, &type), "Failed to read an argument"));
  if (type != napi_string) {
    std::string message = "Expected a string, received ";
    message.append(value_kind_name(env, value));
    return std::unexpected(status_error(napi_string_expected, std::move(message)));
  }
  return string_text(env, value);
}

}  // namespace qel::bindings

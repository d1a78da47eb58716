#include "core/js/js_value.h"

#include <cstdint>

namespace qel::js {
namespace {

// Strict UTF-8: no overlong forms, no surrogate code points (the engine writes a lone surrogate
// as its three-byte form), nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes) {
  const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = at + bytes.size();
  while (at < end) {
    const unsigned char lead = *at;
    if (lead < 0x80) {
      ++at;
      continue;
    }
    int continuation = 0;
    std::uint32_t code = 0;
    std::uint32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
      continuation = 1, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      continuation = 2, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      continuation = 3, code = lead & 0x07, minimum = 0x10000;
    } else {
      return false;
    }
    if (end - at <= continuation) return false;
    for (int i = 1; i <= continuation; ++i) {
      if ((at[i] & 0xC0) != 0x80) return false;
      code = (code << 6) | (at[i] & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    at += continuation + 1;
  }
  return true;
}

}  // namespace

JsError throw_message(JSContext* context, std::string_view text) {
  JsValue error = JsValue::adopt(context, JS_NewError(context));
  if (error.is_exception()) return JsError::thrown();
  JSValue message = JS_NewStringLen(context, text.data(), text.size());
  if (JS_IsException(message)) return JsError::thrown();
  if (JS_DefinePropertyValueStr(context, error.get(), "message", message,
                                JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE) < 0) {
    return JsError::thrown();
  }
  JS_Throw(context, error.release());
  return JsError::thrown();
}

JsError rethrow_conversion_error(JSContext* context, const JsError& error) {
  JsError thrown = throw_message(context, error.display_text());
  return error.kind() == JsError::Kind::Limit ? error : thrown;
}

JsValue take_exception(JSContext* context) {
  return JsValue::adopt(context, JS_GetException(context));
}

std::expected<std::string, JsError> js_string_text(JSContext* context, JSValue string) {
  std::size_t length = 0;
  const char* bytes = JS_ToCStringLen(context, &length, string);
  if (bytes == nullptr) return std::unexpected(JsError::thrown());
  std::string text(bytes, length);
  JS_FreeCString(context, bytes);
  if (!is_valid_utf8(text)) {
    return std::unexpected(throw_message(context, "failed to convert to string"));
  }
  return text;
}

std::expected<JsValue, JsError> new_js_string(JSContext* context, std::string_view text) {
  JsValue string = JsValue::adopt(context, JS_NewStringLen(context, text.data(), text.size()));
  if (string.is_exception()) return std::unexpected(JsError::thrown());
  return string;
}

std::expected<JsValue, JsError> get_property(JSContext* context, JSValue object,
                                             std::string_view name) {
  const JsAtom atom(context, name);
  if (!atom) return std::unexpected(JsError::thrown());
  JsValue value = JsValue::adopt(context, JS_GetProperty(context, object, atom.get()));
  if (value.is_exception()) return std::unexpected(JsError::thrown());
  return value;
}

}  // namespace qel::js

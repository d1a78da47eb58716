#pragma once

// An owned reference to a JavaScript value of one context: copying takes another reference,
// destruction gives it back. Module records are never held this way (the context owns them).

#include <quickjs.h>

#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "core/js/js_error.h"

namespace qel::js {

class JsValue {
 public:
  JsValue() noexcept = default;  // undefined, bound to no context
  // Takes over a reference the caller owns (the result of most JS_* calls).
  static JsValue adopt(JSContext* context, JSValue value) noexcept { return {context, value}; }
  // Takes a new reference to a borrowed value.
  static JsValue borrow(JSContext* context, JSValue value) noexcept {
    return {context, JS_DupValue(context, value)};
  }

  JsValue(const JsValue& other) noexcept
      : context_(other.context_),
        value_(other.context_ ? JS_DupValue(other.context_, other.value_) : other.value_) {}
  JsValue(JsValue&& other) noexcept
      : context_(std::exchange(other.context_, nullptr)),
        value_(std::exchange(other.value_, JS_UNDEFINED)) {}
  JsValue& operator=(JsValue other) noexcept {
    std::swap(context_, other.context_);
    std::swap(value_, other.value_);
    return *this;
  }
  ~JsValue() {
    if (context_ != nullptr) JS_FreeValue(context_, value_);
  }

  // The value, still owned here.
  JSValue get() const noexcept { return value_; }
  JSContext* context() const noexcept { return context_; }
  // Hands the reference to the caller (for JS_* calls that take ownership).
  JSValue release() noexcept {
    context_ = nullptr;
    return std::exchange(value_, JS_UNDEFINED);
  }

  bool is_exception() const noexcept { return JS_IsException(value_); }
  bool is_undefined() const noexcept { return JS_IsUndefined(value_); }
  bool is_object() const noexcept { return JS_IsObject(value_); }
  bool is_string() const noexcept { return JS_IsString(value_); }

 private:
  JsValue(JSContext* context, JSValue value) noexcept : context_(context), value_(value) {}

  JSContext* context_ = nullptr;
  JSValue value_ = JS_UNDEFINED;
};

// An owned atom (a property key) of one context.
class JsAtom {
 public:
  JsAtom(JSContext* context, std::string_view name) noexcept
      : context_(context), atom_(JS_NewAtomLen(context, name.data(), name.size())) {}
  JsAtom(const JsAtom&) = delete;
  JsAtom& operator=(const JsAtom&) = delete;
  ~JsAtom() {
    if (atom_ != JS_ATOM_NULL) JS_FreeAtom(context_, atom_);
  }
  // JS_ATOM_NULL when the engine could not make it (an exception is pending).
  JSAtom get() const noexcept { return atom_; }
  explicit operator bool() const noexcept { return atom_ != JS_ATOM_NULL; }

 private:
  JSContext* context_;
  JSAtom atom_;
};

// Makes a new Error whose `message` is the text (any length, any bytes of UTF-8), makes it the
// context's pending exception and answers the thrown kind.
JsError throw_message(JSContext* context, std::string_view text);
// Throws the error's display text as such a message; a limit error stays a limit error, so its
// text survives every level of a nested conversion.
JsError rethrow_conversion_error(JSContext* context, const JsError& error);

// Takes the pending exception out of the context (uninitialized when none is pending).
JsValue take_exception(JSContext* context);

// The text of a JavaScript string as UTF-8. A string holding a lone surrogate has no UTF-8 form:
// "failed to convert to string" is thrown.
std::expected<std::string, JsError> js_string_text(JSContext* context, JSValue string);

// A new JavaScript string of the bytes (their length is explicit, so NUL characters stay).
std::expected<JsValue, JsError> new_js_string(JSContext* context, std::string_view text);

// Reads a property by name; a throwing getter or proxy trap gives the thrown kind.
std::expected<JsValue, JsError> get_property(JSContext* context, JSValue object,
                                             std::string_view name);

}  // namespace qel::js

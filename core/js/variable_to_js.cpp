// Variable → JavaScript value.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "core/js/conversion_limits.h"
#include "core/js/js_runtime.h"
#include "core/js/value_conversion.h"
#include "core/types/support/expected.h"

namespace qel::js {
namespace {

using types::Variable;

// The 32-bit integer form when the double equals its saturating conversion (so -0 arrives as 0),
// else the double.
JSValue js_number(JSContext* context, double number) {
  const double clamped = std::clamp(number, double{std::numeric_limits<std::int32_t>::min()},
                                    double{std::numeric_limits<std::int32_t>::max()});
  const auto integer = static_cast<std::int32_t>(clamped);
  if (static_cast<double>(integer) == number) return JS_NewInt32(context, integer);
  return JS_NewFloat64(context, number);
}

class ToJs {
 public:
  explicit ToJs(JSContext* context) : context_(context) {}

  std::expected<JsValue, JsError> convert(const Variable& value) {
    switch (value.kind()) {
      case types::VariableKind::Null:
        return JsValue::adopt(context_, JS_NULL);
      case types::VariableKind::Bool:
        return JsValue::adopt(context_, JS_NewBool(context_, *value.as_bool()));
      case types::VariableKind::Number:
        return JsValue::adopt(context_, js_number(context_, value.as_number()->to_double()));
      case types::VariableKind::String:
        return new_js_string(context_, (*value.as_string())->view());
      case types::VariableKind::Array:
        return nested(**value.as_array(), &ToJs::fill_array);
      case types::VariableKind::Object:
        return nested(**value.as_object(), &ToJs::fill_object);
      case types::VariableKind::Dynamic: {
        std::string text;
        (*value.as_dynamic())->display(text);
        return new_js_string(context_, text);
      }
    }
    return JsValue::adopt(context_, JS_NULL);
  }

 private:
  // One container level, refused when too deep or already on the way down.
  template <class Container>
  std::expected<JsValue, JsError> nested(
      const Container& container,
      std::expected<JsValue, JsError> (ToJs::*fill)(const Container&)) {
    if (std::optional<std::string> refusal = path_.enter(&container)) {
      throw_message(context_, *refusal);
      return std::unexpected(JsError::limit(*refusal));
    }
    std::expected<JsValue, JsError> result = (this->*fill)(container);
    path_.leave();
    return result;
  }

  std::expected<JsValue, JsError> fill_array(const types::ArrayContainer& container) {
    JsValue array = JsValue::adopt(context_, JS_NewArray(context_));
    if (array.is_exception()) return std::unexpected(JsError::thrown());
    const auto elements = container.read();
    for (std::size_t i = 0; i < elements->size(); ++i) {
      QEL_ASSIGN_OR_RETURN(JsValue element, convert((*elements)[i]));
      if (JS_SetPropertyInt64(context_, array.get(), static_cast<std::int64_t>(i),
                              element.release()) < 0) {
        return std::unexpected(JsError::thrown());
      }
    }
    return array;
  }

  std::expected<JsValue, JsError> fill_object(const types::ObjectContainer& container) {
    JsValue object = JsValue::adopt(context_, JS_NewObject(context_));
    if (object.is_exception()) return std::unexpected(JsError::thrown());
    const auto members = container.read();
    for (const auto& [key, member] : *members) {
      const JsAtom name(context_, key->view());
      if (!name) return std::unexpected(JsError::thrown());
      QEL_ASSIGN_OR_RETURN(JsValue converted, convert(member));
      // Defined, as JSON.parse does, never assigned: a "__proto__" key stays an own property
      // instead of replacing the object's prototype with a value the caller chose.
      if (JS_DefinePropertyValue(context_, object.get(), name.get(), converted.release(),
                                 JS_PROP_C_W_E | JS_PROP_THROW) < 0) {
        return std::unexpected(JsError::thrown());
      }
    }
    return object;
  }

  JSContext* context_;
  detail::ContainerPath path_;
};

}  // namespace

std::expected<JsValue, JsError> variable_to_js(JSContext* context, const Variable& value) {
  const auto entry = JsRuntime::enter(context);
  return ToJs(context).convert(value);
}

}  // namespace qel::js

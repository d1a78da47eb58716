#include "core/js/js_kind.h"

namespace qel::js {

std::expected<JsKind, JsError> js_kind_of(JSContext* context, JSValue value) {
  switch (JS_VALUE_GET_NORM_TAG(value)) {
    case JS_TAG_UNINITIALIZED:
      return JsKind::Uninitialized;
    case JS_TAG_UNDEFINED:
      return JsKind::Undefined;
    case JS_TAG_NULL:
      return JsKind::Null;
    case JS_TAG_BOOL:
      return JsKind::Bool;
    case JS_TAG_INT:
      return JsKind::Int;
    case JS_TAG_FLOAT64:
      return JsKind::Float;
    case JS_TAG_STRING:
      return JsKind::String;
    case JS_TAG_SYMBOL:
      return JsKind::Symbol;
    case JS_TAG_MODULE:
      return JsKind::Module;
    case JS_TAG_BIG_INT:
      return JsKind::BigInt;
    case JS_TAG_OBJECT:
      break;
    default:
      return JsKind::Unknown;
  }
  // The engine's Array.isArray looks through proxies, down to the innermost target; a revoked
  // proxy throws.
  const int is_array = JS_IsArray(context, value);
  if (is_array < 0) return std::unexpected(JsError::thrown());
  if (is_array != 0) return JsKind::Array;
  if (JS_IsConstructor(context, value)) return JsKind::Constructor;
  if (JS_IsFunction(context, value)) return JsKind::Function;
  if (JS_IsPromise(value)) return JsKind::Promise;
  if (JS_IsError(context, value)) return JsKind::Exception;
  return JsKind::Object;
}

std::string_view js_kind_name(JsKind kind) noexcept {
  switch (kind) {
    case JsKind::Uninitialized: return "uninitialized";
    case JsKind::Undefined: return "undefined";
    case JsKind::Null: return "null";
    case JsKind::Bool: return "bool";
    case JsKind::Int: return "int";
    case JsKind::Float: return "float";
    case JsKind::String: return "string";
    case JsKind::Symbol: return "symbol";
    case JsKind::Array: return "array";
    case JsKind::Constructor: return "constructor";
    case JsKind::Function: return "function";
    case JsKind::Promise: return "promise";
    case JsKind::Exception: return "exception";
    case JsKind::Object: return "object";
    case JsKind::Module: return "module";
    case JsKind::BigInt: return "big_int";
    case JsKind::Unknown: break;
  }
  return "Unknown type";
}

std::string_view js_kind_debug_name(JsKind kind) noexcept {
  switch (kind) {
    case JsKind::Uninitialized: return "Uninitialized";
    case JsKind::Undefined: return "Undefined";
    case JsKind::Null: return "Null";
    case JsKind::Bool: return "Bool";
    case JsKind::Int: return "Int";
    case JsKind::Float: return "Float";
    case JsKind::String: return "String";
    case JsKind::Symbol: return "Symbol";
    case JsKind::Array: return "Array";
    case JsKind::Constructor: return "Constructor";
    case JsKind::Function: return "Function";
    case JsKind::Promise: return "Promise";
    case JsKind::Exception: return "Exception";
    case JsKind::Object: return "Object";
    case JsKind::Module: return "Module";
    case JsKind::BigInt: return "BigInt";
    case JsKind::Unknown: break;
  }
  return "Unknown";
}

std::string_view js_kind_name_of(JSContext* context, JSValue value) {
  const std::expected<JsKind, JsError> kind = js_kind_of(context, value);
  if (!kind) {
    JS_FreeValue(context, JS_GetException(context));
    return js_kind_name(JsKind::Unknown);
  }
  return js_kind_name(*kind);
}

}  // namespace qel::js

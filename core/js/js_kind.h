#pragma once

// The kinds the binding tells JavaScript values apart by, tested in this order: the tag kinds,
// then arrays (a proxy of an array included), constructors, other callables, promises, errors and
// the remaining objects.

#include <quickjs.h>

#include <cstdint>
#include <expected>
#include <string_view>

#include "core/js/js_error.h"

namespace qel::js {

enum class JsKind : std::uint8_t {
  Uninitialized,
  Undefined,
  Null,
  Bool,
  Int,
  Float,
  String,
  Symbol,
  Array,
  Constructor,
  Function,
  Promise,
  Exception,  // an object of the engine's Error class
  Object,
  Module,
  BigInt,
  Unknown,
};

// Fails only where asking runs code that throws: Array.isArray of a revoked proxy.
std::expected<JsKind, JsError> js_kind_of(JSContext* context, JSValue value);

// The kind's name in conversion errors: "uninitialized", "int", "big_int", "Unknown type", ...
std::string_view js_kind_name(JsKind kind) noexcept;
// The conversion-error name of a value's kind; "Unknown type" when asking throws (the exception
// is dropped, since the name is wanted for an error of its own).
std::string_view js_kind_name_of(JSContext* context, JSValue value);
// The kind's name in debug renderings: "Uninitialized", "Int", "BigInt", "Unknown", ...
std::string_view js_kind_debug_name(JsKind kind) noexcept;

}  // namespace qel::js

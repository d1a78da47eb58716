/*
 * Builds JavaScript values from results by two routes. One walks a JsonValue recursively: convert
 * picks a branch by kind, scalars become handles at once, and arrays and objects pass through
 * nested, which counts depth, before their fill method calls convert again for each child. The
 * other hands JSON text to a parse function kept in the environment's module instance, so a single
 * call makes the whole value. Both return the first failure as an ErrorValue and drop whatever was
 * built so far.
 */
#include "bindings/nodejs/src/binding/json_to_js.h"

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "bindings/nodejs/src/binding/module_instance.h"
#include "bindings/nodejs/src/binding/number_text.h"
#include "bindings/nodejs/src/binding/result_text.h"
#include "core/types/limits.h"
#include "core/types/support/expected.h"

namespace qel::bindings {
namespace {

using types::JsonValue;
using Made = std::expected<napi_value, ErrorValue>;

// Runs one creating call; `create` writes into the value it is given.
template <class Create>
Made made(Create&& create, std::string_view step) {
  // The handle is returned only when the status is napi_ok; otherwise the step text goes with the
  // status into the error.
  napi_value value = nullptr;
  if (const napi_status status = create(&value); status != napi_ok) {
    return std::unexpected(call_failure(status, step));
  }
  return value;
}

Made make_string(napi_env env, std::string_view text) {
  return made(
      [&](napi_value* out) { return napi_create_string_utf8(env, text.data(), text.size(), out); },
      "Failed to create a string");
}

Made make_number(napi_env env, const types::JsonNumber& number) {
  auto form = js_number_form(number.text());
  if (!form) return std::unexpected(own_error(js_number_refusal_text(number.text(), form.error())));
  // A number whose form is digits reaches JavaScript as a string. This test must come first, since
  // std::get<double> throws when the variant holds the string.
  if (const std::string* digits = std::get_if<std::string>(&*form))
    return make_string(env, *digits);
  return made(
      [&](napi_value* out) { return napi_create_double(env, std::get<double>(*form), out); },
      "Failed to create a number");
}

class JsFromJson {
 public:
  explicit JsFromJson(napi_env env) noexcept : env_(env) {}

  // The as_ accessors are dereferenced unchecked, so each case must use the one that matches its
  // kind.
  Made convert(const JsonValue& value) {
    switch (value.kind()) {
      case types::JsonKind::Null:
        return made([&](napi_value* out) { return napi_get_null(env_, out); },
                    "Failed to create null");
      case types::JsonKind::Bool:
        return made([&](napi_value* out) { return napi_get_boolean(env_, *value.as_bool(), out); },
                    "Failed to create a boolean");
      case types::JsonKind::Number: return make_number(env_, *value.as_number());
      case types::JsonKind::String: return make_string(env_, *value.as_string());
      case types::JsonKind::Array: return nested(value, &JsFromJson::convert_array);
      case types::JsonKind::Object: return nested(value, &JsFromJson::convert_object);
    }
    return std::unexpected(own_error("Unknown JSON value kind"));
  }

 private:
  // Deep results are refused rather than walked: the conversion calls into JavaScript, which
  // must run on the thread's own stack, so it cannot continue on a grown one.
  Made nested(const JsonValue& value, Made (JsFromJson::*convert_container)(const JsonValue&)) {
    // depth_ is the number of containers already open around this one, and an empty container
    // counts too. With a limit of 2, [[1]] passes (depths 0 and 1), while the innermost array of
    // [[[1]]] arrives at depth 2 and is refused.
    if (depth_ >= types::limits::max_value_depth) {
      return std::unexpected(own_error(result_too_deep_text()));
    }
    ++depth_;
    Made result = (this->*convert_container)(value);
    // Failures come back as values, so this line runs after them too and siblings start from the
    // same depth.
    --depth_;
    return result;
  }

  Made convert_array(const JsonValue& value) {
    const types::JsonArray& elements = *value.as_array();
    Made created = made(
        [&](napi_value* out) { return napi_create_array_with_length(env_, elements.size(), out); },
        "Failed to create an array");
    if (!created) return created;
    napi_value array = *created;
    for (std::size_t index = 0; index < elements.size(); ++index) {
      Made element = convert(elements[index]);
      if (!element) return element;
      if (const napi_status status =
              napi_set_element(env_, array, static_cast<std::uint32_t>(index), *element);
          status != napi_ok) {
        return std::unexpected(call_failure(status, "Failed to set an array element"));
      }
    }
    return array;
  }

  Made convert_object(const JsonValue& value) {
    const types::JsonObject& members = *value.as_object();
    Made created = made([&](napi_value* out) { return napi_create_object(env_, out); },
                        "Failed to create an object");
    if (!created) return created;
    // No handle scope is opened during the walk, so the keys and values gathered below stay valid
    // until the define call; their handles last as long as the caller's scope.
    napi_value object = *created;
    // Defined, not assigned, so that no setter (Object.prototype's __proto__) is ever called.
    std::vector<napi_property_descriptor> properties;
    properties.reserve(members.size());
    for (const types::JsonMember& member : members) {
      Made key = make_string(env_, member.key);
      if (!key) return key;
      Made element = convert(member.value);
      if (!element) return element;
      // The key goes in as a string handle, with the C string name left null, so its length is
      // kept even if it contains a NUL. napi_default_jsproperty makes the property writable,
      // enumerable and configurable, like one made by assignment; napi_default would leave it
      // read-only and hidden from enumeration.
      properties.push_back(napi_property_descriptor{nullptr, *key, nullptr, nullptr, nullptr,
                                                    *element, napi_default_jsproperty, nullptr});
    }
    if (const napi_status status =
            napi_define_properties(env_, object, properties.size(), properties.data());
        status != napi_ok) {
      return std::unexpected(call_failure(status, "Failed to set the properties of an object"));
    }
    return object;
  }

  napi_env env_;
  std::uint32_t depth_ = 0;
};

}  // namespace

std::expected<napi_value, ErrorValue> json_to_js(napi_env env, const types::JsonValue& value) {
  // A new converter for each call starts depth_ at 0.
  return JsFromJson(env).convert(value);
}

std::expected<napi_value, ErrorValue> parse_result_text(napi_env env, const std::string& text) {
  const ModuleInstance* instance = module_instance(env);
  if (instance == nullptr) return std::unexpected(own_error("The module is not initialised"));
  napi_value parse = nullptr;
  napi_value nothing = nullptr;
  napi_value source = nullptr;
  napi_value result = nullptr;
  // The reference belongs to this environment, which is why the function is looked up through env
  // on each call.
  QEL_TRY(check(napi_get_reference_value(env, instance->builtins().json_parse, &parse),
                "Failed to read a built-in"));
  QEL_TRY(check(napi_get_undefined(env, &nothing), "Failed to read a value"));
  QEL_TRY(check(napi_create_string_utf8(env, text.data(), text.size(), &source),
                "Failed to create a string"));
  QEL_TRY(check(napi_call_function(env, nothing, parse, 1, &source, &result),
                "Failed to create the result"));
  return result;
}


}  // namespace qel::bindings

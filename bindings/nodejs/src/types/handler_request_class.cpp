#include "bindings/nodejs/src/types/handler_request_class.h"

#include <utility>

#include "bindings/nodejs/src/binding/callback_arguments.h"
#include "bindings/nodejs/src/binding/callback_guard.h"
#include "bindings/nodejs/src/binding/context_text.h"
#include "bindings/nodejs/src/binding/fixed_errors.h"
#include "bindings/nodejs/src/binding/js_property.h"
#include "bindings/nodejs/src/binding/js_string.h"
#include "bindings/nodejs/src/binding/js_to_json.h"
#include "bindings/nodejs/src/binding/json_to_js.h"
#include "bindings/nodejs/src/binding/native_construction.h"
#include "bindings/nodejs/src/binding/wrapped_object.h"
#include "bindings/nodejs/src/expression/expression_bodies.h"
#include "bindings/nodejs/src/types/json_path.h"
#include "core/types/support/expected.h"

namespace qel::bindings {
namespace {

using Callback = std::expected<napi_value, ErrorValue>;

napi_value undefined_value(napi_env env) {
  napi_value nothing = nullptr;
  napi_get_undefined(env, &nothing);
  return nothing;
}

template <std::size_t N>
std::expected<std::pair<HandlerRequestNative*, CallbackArguments<N>>, ErrorValue> this_request(
    napi_env env, napi_callback_info info) {
  QEL_ASSIGN_OR_RETURN(CallbackArguments<N> arguments, callback_arguments<N>(env, info));
  QEL_ASSIGN_OR_RETURN(HandlerRequestNative * native,
                       unwrap_native<HandlerRequestNative>(env, arguments.self));
  return std::pair{native, arguments};
}

napi_value get_input(napi_env env, napi_callback_info info) {
  return guard_callback(env, [&]() -> Callback {
    QEL_ASSIGN_OR_RETURN(auto request, this_request<0>(env, info));
    return json_to_js(env, request.first->input);
  });
}

// The setters keep a number outside the 32-bit ranges as the double it was, so that whatever they
// take reads back (as an exact integer, 2^63 would come back as a string of digits).
napi_value set_input(napi_env env, napi_callback_info info) {
  return guard_callback(env, [&]() -> Callback {
    QEL_ASSIGN_OR_RETURN(auto request, this_request<1>(env, info));
    QEL_ASSIGN_OR_RETURN(types::JsonValue input, js_to_json(env, request.second.values[0],
                                                            WholeNumbers::FloatingPoint));
    request.first->input = std::move(input);
    return undefined_value(env);
  });
}

Callback set_string(napi_env env, napi_value object, const char* name, std::string_view text) {
  napi_value value = nullptr;
  QEL_TRY(check(napi_create_string_utf8(env, text.data(), text.size(), &value),
                "Failed to create the node object"));
  QEL_TRY(check(napi_set_named_property(env, object, name, value),
                "Failed to create the node object"));
  return object;
}

napi_value get_node(napi_env env, napi_callback_info info) {
  return guard_callback(env, [&]() -> Callback {
    QEL_ASSIGN_OR_RETURN(auto request, this_request<0>(env, info));
    const HandlerRequestNative& native = *request.first;
    napi_value node = nullptr;
    QEL_TRY(check(napi_create_object(env, &node), "Failed to create the node object"));
    QEL_TRY(set_string(env, node, "id", native.id));
    QEL_TRY(set_string(env, node, "name", native.name));
    QEL_TRY(set_string(env, node, "kind", native.kind));
    QEL_ASSIGN_OR_RETURN(napi_value config, json_to_js(env, *native.config));
    QEL_TRY(check(napi_set_named_property(env, node, "config", config),
                  "Failed to create the node object"));
    return node;
  });
}

// A DecisionNode field that must be present: "Missing field `id`" when undefined; other failures
// carry " on DecisionNode.id".
std::expected<napi_value, ErrorValue> required_node_field(napi_env env, napi_value node,
                                                          const char* name) {
  const std::string place = std::string("DecisionNode.") + name;
  auto field = read_optional_property(env, node, name);
  if (!field) {
    clear_pending_exception(env);
    return std::unexpected(with_field_suffix(std::move(field.error()), place));
  }
  if (!*field) return std::unexpected(own_error(std::string("Missing field `") + name + "`"));
  return **field;
}

std::expected<std::string, ErrorValue> node_text_field(napi_env env, napi_value node,
                                                       const char* name) {
  QEL_ASSIGN_OR_RETURN(napi_value value, required_node_field(env, node, name));
  auto text = read_string_argument(env, value);
  if (!text) {
    return std::unexpected(
        with_field_suffix(std::move(text.error()), std::string("DecisionNode.") + name));
  }
  return std::move(*text);
}

// All four fields are read before any is stored: a failure changes nothing.
napi_value set_node(napi_env env, napi_callback_info info) {
  return guard_callback(env, [&]() -> Callback {
    QEL_ASSIGN_OR_RETURN(auto request, this_request<1>(env, info));
    const napi_value node = request.second.values[0];
    QEL_ASSIGN_OR_RETURN(std::string id, node_text_field(env, node, "id"));
    QEL_ASSIGN_OR_RETURN(std::string name, node_text_field(env, node, "name"));
    QEL_ASSIGN_OR_RETURN(std::string kind, node_text_field(env, node, "kind"));
    QEL_ASSIGN_OR_RETURN(napi_value config_value, required_node_field(env, node, "config"));
    auto config = js_to_json(env, config_value, WholeNumbers::FloatingPoint);
    if (!config) {
      return std::unexpected(with_field_suffix(std::move(config.error()), "DecisionNode.config"));
    }
    HandlerRequestNative& native = *request.first;
    native.id = std::move(id);
    native.name = std::move(name);
    native.kind = std::move(kind);
    native.config = types::SharedJson(std::move(*config));
    return undefined_value(env);
  });
}

std::expected<const types::JsonValue*, ErrorValue> field_at_path(napi_env env,
                                                                 const HandlerRequestNative& native,
                                                                 napi_value path_value) {
  QEL_ASSIGN_OR_RETURN(std::string path, read_string_argument(env, path_value));
  const types::JsonValue* found = find_json_path(*native.config, path);
  if (found == nullptr) return std::unexpected(fixed_error(json_path_not_found_text));
  return found;
}

napi_value get_field_raw(napi_env env, napi_callback_info info) {
  return guard_callback(env, [&]() -> Callback {
    QEL_ASSIGN_OR_RETURN(auto request, this_request<1>(env, info));
    QEL_ASSIGN_OR_RETURN(const types::JsonValue* found,
                         field_at_path(env, *request.first, request.second.values[0]));
    return json_to_js(env, *found);
  });
}

// A string is a template rendered against the input; a single placeholder keeps its value's
// kind ("{{ amount * 2 }}" gives a number).
napi_value get_field(napi_env env, napi_callback_info info) {
  return guard_callback(env, [&]() -> Callback {
    QEL_ASSIGN_OR_RETURN(auto request, this_request<1>(env, info));
    QEL_ASSIGN_OR_RETURN(const types::JsonValue* found,
                         field_at_path(env, *request.first, request.second.values[0]));
    const types::JsonString* text = found->as_string();
    if (text == nullptr) return json_to_js(env, *found);
    auto input = context_variable(types::json_graph_of(request.first->input));
    if (!input) return std::unexpected(own_error(input.error()));
    BodyResult rendered = run_template(*text, std::move(*input));
    if (!rendered) return std::unexpected(own_error(rendered.error().message));
    return json_to_js(env, *rendered);
  });
}

}  // namespace

std::expected<napi_value, ErrorValue> new_handler_request_object(
    napi_env env, std::unique_ptr<HandlerRequestNative> native) {
  QEL_ASSIGN_OR_RETURN(napi_value object,
                       new_native_instance(env, HandlerRequestNative::class_name));
  QEL_TRY(wrap_native(env, object, std::move(native)));
  return object;
}

void record_handler_request_type(ModuleRecords& records) {
  records.record_class(HandlerRequestNative::class_name,
                       {accessor_property("input", get_input, set_input),
                        accessor_property("node", get_node, set_node)});
}

void record_handler_request_members(ModuleRecords& records) {
  records.record_class(HandlerRequestNative::class_name,
                       {constructor_property(private_constructor),
                        method_property("getField", get_field),
                        method_property("getFieldRaw", get_field_raw)});
}

}  // namespace qel::bindings

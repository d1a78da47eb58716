#include "bindings/nodejs/src/content/decision_content_class.h"

#include <cstddef>
#include <span>
#include <string>
#include <utility>

#include "bindings/nodejs/src/binding/argument_kinds.h"
#include "bindings/nodejs/src/binding/callback_arguments.h"
#include "bindings/nodejs/src/binding/callback_guard.h"
#include "bindings/nodejs/src/binding/instance_check.h"
#include "bindings/nodejs/src/binding/js_to_json.h"
#include "bindings/nodejs/src/binding/native_construction.h"
#include "bindings/nodejs/src/binding/wrapped_object.h"
#include "core/types/decision/content_size.h"
#include "core/types/decision/decision_reader.h"
#include "core/types/decision/decision_writer.h"

namespace qel::bindings {
namespace {

using Callback = std::expected<napi_value, ErrorValue>;

DocumentRead reader_outcome(types::DecisionContentRead read) {
  if (!read) return std::unexpected(status_error(napi_invalid_arg, read.error().display()));
  return std::move(*read);
}

napi_value construct(napi_env env, napi_callback_info info) {
  if (native_construction_active()) return nullptr;
  return guard_callback(env, [&]() -> Callback {
    if (auto called = require_new_target(env, info, DecisionContentNative::class_name); !called) {
      return std::unexpected(std::move(called.error()));
    }
    auto arguments = callback_arguments<1>(env, info);
    if (!arguments) return std::unexpected(std::move(arguments.error()));
    auto document =
        read_document_argument(env, arguments->values[0], {buffer_type_name, "Object"});
    if (!document) return std::unexpected(std::move(document.error()));
    auto native = std::make_unique<DecisionContentNative>();
    native->content = std::move(*document);
    native->external_memory.report(env, types::approximate_native_bytes(*native->content));
    if (auto wrapped = wrap_native(env, arguments->self, std::move(native)); !wrapped) {
      return std::unexpected(std::move(wrapped.error()));
    }
    return arguments->self;
  });
}

napi_value to_buffer(napi_env env, napi_callback_info info) {
  return guard_callback(env, [&]() -> Callback {
    auto arguments = callback_arguments<0>(env, info);
    if (!arguments) return std::unexpected(std::move(arguments.error()));
    auto native = unwrap_native<DecisionContentNative>(env, arguments->self);
    if (!native) return std::unexpected(std::move(native.error()));
    const std::string text = types::write_decision_content_json(*(*native)->content);
    napi_value buffer = nullptr;
    if (auto checked = check(napi_create_buffer_copy(env, text.size(), text.data(), nullptr,
                                                     &buffer),
                             "Failed to create the buffer");
        !checked) {
      return std::unexpected(std::move(checked.error()));
    }
    return buffer;
  });
}

}  // namespace

DocumentRead read_document_argument(napi_env env, napi_value content,
                                    std::initializer_list<std::string_view> accepted_kinds) {
  bool is_buffer = false;
  if (auto checked = check(napi_is_buffer(env, content, &is_buffer), "Failed to read the content");
      !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  if (is_buffer) {
    void* data = nullptr;
    std::size_t length = 0;
    if (auto checked =
            check(napi_get_buffer_info(env, content, &data, &length), "Failed to read the buffer");
        !checked) {
      return std::unexpected(std::move(checked.error()));
    }
    return reader_outcome(types::read_decision_content_json(
        std::span<const std::byte>(static_cast<const std::byte*>(data), length)));
  }
  napi_valuetype type = napi_undefined;
  if (auto checked = check(napi_typeof(env, content, &type), "Failed to read the content");
      !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  if (type != napi_object) return std::unexpected(either_kind_error(accepted_kinds));
  auto value = js_document_to_json(env, content);
  if (!value) return std::unexpected(std::move(value.error()));
  return reader_outcome(types::read_decision_content_value(std::move(*value)));
}

void record_decision_content_type(ModuleRecords& records) {
  records.record_class(DecisionContentNative::class_name, {});
}

void record_decision_content_members(ModuleRecords& records) {
  records.record_class(DecisionContentNative::class_name,
                       {constructor_property(construct), method_property("toBuffer", to_buffer)});
}

std::expected<void, ErrorValue> check_decision_content_instance(napi_env env, napi_value value) {
  return check_instance_of(env, value, DecisionContentNative::class_name);
}

std::expected<const DecisionContentNative*, ErrorValue> unwrap_decision_content(napi_env env,
                                                                               napi_value value) {
  auto native = unwrap_native<DecisionContentNative>(env, value);
  if (!native) {
    return std::unexpected(status_error(
        native.error().status, "Failed to turn the JavaScript value back into `QelDecisionContent`"));
  }
  return *native;
}

}  // namespace qel::bindings

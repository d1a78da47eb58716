#include "bindings/nodejs/src/binding/module_records.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace qel::bindings {

PropertyRecord method_property(std::string_view name, napi_callback method) {
  PropertyRecord record{RecordName(name)};
  record.method = method;
  return record;
}

PropertyRecord accessor_property(std::string_view name, napi_callback getter,
                                 napi_callback setter) {
  PropertyRecord record{RecordName(name)};
  record.getter = getter;
  record.setter = setter;
  return record;
}

PropertyRecord constructor_property(napi_callback constructor) {
  PropertyRecord record = method_property("constructor", constructor);
  record.is_constructor = true;
  return record;
}

void ModuleRecords::record_function(std::string_view js_name, FunctionCreator create) {
  functions_.push_back(FunctionRecord{RecordName(js_name), create});
}

void ModuleRecords::record_class(std::string_view name, std::vector<PropertyRecord> properties) {
  auto existing = std::ranges::find(classes_, name, &ClassRecord::registry_name);
  if (existing == classes_.end()) {
    classes_.push_back(ClassRecord{std::string(name), RecordName(name), std::move(properties)});
    return;
  }
  std::ranges::move(properties, std::back_inserter(existing->properties));
}

std::expected<napi_value, ErrorValue> create_function(napi_env env, std::string_view js_name,
                                                      napi_callback callback,
                                                      std::string_view internal_name) {
  napi_value function = nullptr;
  const napi_status status =
      napi_create_function(env, js_name.data(), js_name.size(), callback, nullptr, &function);
  if (status != napi_ok) {
    std::string message = "Failed to register function `";
    message.append(internal_name);
    message += '`';
    return std::unexpected(status_error(status, std::move(message)));
  }
  return function;
}

}  // namespace qel::bindings

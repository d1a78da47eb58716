#pragma once

// The records from which the module's exported surface is made when Node.js loads it: one
// function record per exported function, one class record per exported class with its
// properties in order. Initialisers fill the records in a fixed order; the module init turns
// them into JavaScript values (module_init.h).

#include <node_api.h>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "bindings/nodejs/src/binding/error_value.h"

namespace qel::bindings {

// Every property of every class is writable, enumerable and configurable; none is static.
inline constexpr std::uint32_t property_attributes =
    napi_writable | napi_enumerable | napi_configurable;

// A JavaScript name kept with its terminating NUL, as Node-API takes names; size() counts the
// NUL (15 for "overrideConfig").
class RecordName {
 public:
  explicit RecordName(std::string_view name) : text_(name) { text_.push_back('\0'); }
  std::string_view view() const noexcept { return {text_.data(), text_.size() - 1}; }
  const char* c_str() const noexcept { return text_.data(); }
  std::size_t size() const noexcept { return text_.size(); }

 private:
  std::string text_;
};

using FunctionCreator = std::expected<napi_value, ErrorValue> (*)(napi_env env);

struct FunctionRecord {
  RecordName name;
  FunctionCreator create;
};

struct PropertyRecord {
  RecordName name;
  napi_callback getter = nullptr;
  napi_callback setter = nullptr;
  napi_callback method = nullptr;
  napi_value value = nullptr;  // no property carries a value
  std::uint32_t attributes = property_attributes;
  bool is_constructor = false;
};

PropertyRecord method_property(std::string_view name, napi_callback method);
PropertyRecord accessor_property(std::string_view name, napi_callback getter, napi_callback setter);
// The record that carries the class's constructor callback.
PropertyRecord constructor_property(napi_callback constructor);

struct ClassRecord {
  std::string registry_name;  // keys the registry
  RecordName js_name;
  std::vector<PropertyRecord> properties;
};

class ModuleRecords {
 public:
  void record_function(std::string_view js_name, FunctionCreator create);
  // A class may be recorded several times; its property lists are merged in recording order.
  void record_class(std::string_view name, std::vector<PropertyRecord> properties);

  const std::vector<FunctionRecord>& functions() const noexcept { return functions_; }
  const std::vector<ClassRecord>& classes() const noexcept { return classes_; }

 private:
  std::vector<FunctionRecord> functions_;
  std::vector<ClassRecord> classes_;
};

// Makes a JavaScript function with `napi_create_function`; a refusal becomes the error
// "Failed to register function `internal_name`" with Node-API's status.
std::expected<napi_value, ErrorValue> create_function(napi_env env, std::string_view js_name,
                                                      napi_callback callback,
                                                      std::string_view internal_name);

}  // namespace qel::bindings

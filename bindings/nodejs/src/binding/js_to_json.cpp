#include "bindings/nodejs/src/binding/js_to_json.h"

#include <string>
#include <utility>
#include <vector>

#include "bindings/nodejs/src/binding/handle_scope.h"
#include "bindings/nodejs/src/binding/js_string.h"
#include "bindings/nodejs/src/binding/number_text.h"
#include "core/types/limits.h"

namespace qel::bindings {
namespace {

using types::JsonValue;
using Converted = std::expected<JsonValue, ErrorValue>;

ErrorValue refused(std::string_view what) {
  std::string message = "Cannot convert ";
  message.append(what);
  message += " into a JSON value";
  return status_error(napi_invalid_arg, std::move(message));
}

// "typeof Function value could not be deserialized", as a document's conversion words it.
ErrorValue refused_in_document(std::string_view kind_name) {
  std::string message = "typeof ";
  message.append(kind_name);
  message += " value could not be deserialized";
  return status_error(napi_invalid_arg, std::move(message));
}

// The two ways values enter: as contexts (strict: nothing is silently changed) and as decision
// documents (the document reader's own conversion, which makes undefined null, clamps whole
// numbers to 64-bit integers and has its own messages).
enum class Rules : std::uint8_t { Context, Document };

class JsonFromJs {
 public:
  JsonFromJs(napi_env env, Rules rules) noexcept : env_(env), rules_(rules) {}

  Converted convert(napi_value value) {
    napi_valuetype type = napi_undefined;
    if (auto typed = check(napi_typeof(env_, value, &type), "Failed to read a value"); !typed) {
      return std::unexpected(std::move(typed.error()));
    }
    return convert(value, type);
  }

 private:
  Converted convert(napi_value value, napi_valuetype type) {
    switch (type) {
      case napi_null: return JsonValue();
      case napi_boolean: return convert_boolean(value);
      case napi_number: return convert_number(value);
      case napi_string: {
        auto text = string_text(env_, value);
        if (!text) return std::unexpected(std::move(text.error()));
        return JsonValue(std::move(*text));
      }
      case napi_object: return convert_container(value);
      case napi_undefined:
        if (rules_ == Rules::Document) return JsonValue();
        return std::unexpected(refused("undefined"));
      case napi_symbol: return std::unexpected(refused_kind("a symbol", "Symbol"));
      case napi_function: return std::unexpected(refused_kind("a function", "Function"));
      case napi_external: return std::unexpected(refused_kind("an external value", "External"));
      case napi_bigint: return std::unexpected(refused_kind("a bigint", "Unknown"));
    }
    return std::unexpected(refused_kind("a value of unknown kind", "Unknown"));
  }

  ErrorValue refused_kind(std::string_view context_text, std::string_view document_name) const {
    return rules_ == Rules::Document ? refused_in_document(document_name) : refused(context_text);
  }

  Converted convert_boolean(napi_value value) {
    bool flag = false;
    if (auto read = check(napi_get_value_bool(env_, value, &flag), "Failed to read a boolean");
        !read) {
      return std::unexpected(std::move(read.error()));
    }
    return JsonValue(flag);
  }

  Converted convert_number(napi_value value) {
    double number = 0;
    if (auto read = check(napi_get_value_double(env_, value, &number), "Failed to read a number");
        !read) {
      return std::unexpected(std::move(read.error()));
    }
    if (rules_ == Rules::Document) {
      auto json = document_number_from_double(number);
      return json ? JsonValue(std::move(*json)) : JsonValue();
    }
    auto json = json_number_from_double(number);
    if (!json) return std::unexpected(refused(number_refusal_text(json.error())));
    return JsonValue(std::move(*json));
  }

  Converted convert_container(napi_value container) {
    // Cycles are found on the way down: a container that is one of its own ancestors. The depth
    // limit keeps the ancestor list short and the native stack shallow.
    if (auto deep = check_depth(); !deep) return std::unexpected(std::move(deep.error()));
    for (napi_value ancestor : ancestors_) {
      bool same = false;
      if (napi_strict_equals(env_, ancestor, container, &same) == napi_ok && same) {
        return std::unexpected(
            status_error(napi_invalid_arg, "Value contains itself (a cyclic object or array)"));
      }
    }
    bool is_array = false;
    if (auto read = check(napi_is_array(env_, container, &is_array), "Failed to read an object");
        !read) {
      return std::unexpected(std::move(read.error()));
    }
    ancestors_.push_back(container);
    const HandleScope scope(env_);
    Converted result = is_array ? convert_array(container) : convert_object(container);
    ancestors_.pop_back();
    return result;
  }

  Converted convert_array(napi_value array) {
    std::uint32_t length = 0;
    if (auto read = check(napi_get_array_length(env_, array, &length), "Failed to read an array");
        !read) {
      return std::unexpected(std::move(read.error()));
    }
    types::JsonArray elements;
    elements.reserve(std::min<std::uint32_t>(length, 1024));
    for (std::uint32_t index = 0; index < length; ++index) {
      napi_value element = nullptr;
      if (auto read = check(napi_get_element(env_, array, index, &element),
                            "Failed to read an array element");
          !read) {
        return std::unexpected(std::move(read.error()));
      }
      Converted converted = convert(element);
      if (!converted) return converted;
      elements.push_back(std::move(*converted));
    }
    return JsonValue(std::move(elements));
  }

  Converted convert_object(napi_value object) {
    napi_value names = nullptr;
    if (auto read =
            check(napi_get_all_property_names(
                      env_, object, napi_key_own_only,
                      static_cast<napi_key_filter>(napi_key_enumerable | napi_key_skip_symbols),
                      napi_key_numbers_to_strings, &names),
                  "Failed to read the properties of an object");
        !read) {
      return std::unexpected(std::move(read.error()));
    }
    std::uint32_t count = 0;
    if (auto read = check(napi_get_array_length(env_, names, &count),
                          "Failed to read the properties of an object");
        !read) {
      return std::unexpected(std::move(read.error()));
    }
    std::vector<types::JsonMember> members;
    members.reserve(count);
    for (std::uint32_t index = 0; index < count; ++index) {
      napi_value name = nullptr;
      napi_value value = nullptr;
      if (auto read = check(napi_get_element(env_, names, index, &name),
                            "Failed to read the properties of an object");
          !read) {
        return std::unexpected(std::move(read.error()));
      }
      if (auto read =
              check(napi_get_property(env_, object, name, &value), "Failed to read a property");
          !read) {
        return std::unexpected(std::move(read.error()));
      }
      napi_valuetype type = napi_undefined;
      if (auto typed = check(napi_typeof(env_, value, &type), "Failed to read a value"); !typed) {
        return std::unexpected(std::move(typed.error()));
      }
      if (type == napi_undefined && rules_ == Rules::Context) continue;
      auto key = string_text(env_, name);
      if (!key) return std::unexpected(std::move(key.error()));
      Converted converted = convert(value, type);
      if (!converted) return converted;
      members.push_back(types::JsonMember{std::move(*key), std::move(*converted)});
    }
    return JsonValue(types::JsonObject(std::move(members)));
  }

  std::expected<void, ErrorValue> check_depth() const {
    if (rules_ == Rules::Document) {
      // One level more than the document reader takes, so that it is the reader that refuses a
      // document nested too deep, in the words it uses for the same document given as text.
      if (ancestors_.size() < types::limits::json_nesting_budget) return {};
      return std::unexpected(status_error(napi_invalid_arg, "recursion limit exceeded"));
    }
    if (ancestors_.size() < types::limits::max_value_depth) return {};
    return std::unexpected(status_error(
        napi_invalid_arg,
        "Value nests deeper than " + std::to_string(types::limits::max_value_depth) + " levels"));
  }

  napi_env env_;
  Rules rules_;
  std::vector<napi_value> ancestors_;
};

}  // namespace

std::expected<types::JsonValue, ErrorValue> js_to_json(napi_env env, napi_value value) {
  return JsonFromJs(env, Rules::Context).convert(value);
}

std::expected<types::JsonValue, ErrorValue> js_document_to_json(napi_env env, napi_value value) {
  return JsonFromJs(env, Rules::Document).convert(value);
}

std::expected<types::JsonValue, ErrorValue> read_context_argument(napi_env env, napi_value value,
                                                                  ContextArgument presence) {
  napi_valuetype type = napi_undefined;
  if (auto typed = check(napi_typeof(env, value, &type), "Failed to read an argument"); !typed) {
    return std::unexpected(std::move(typed.error()));
  }
  if (type == napi_undefined && presence == ContextArgument::Optional) return JsonValue();
  return js_to_json(env, value);
}

}  // namespace qel::bindings

#include "core/http/js_content.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "core/js/js_runtime.h"
#include "core/types/limits.h"
#include "core/types/support/expected.h"

namespace qel::http {

using js::JsValue;

bool operator==(const Content& a, const Content& b) { return a.value == b.value; }

namespace {

std::string float_text(double number) {
  if (std::isnan(number)) return "NaN";
  if (std::isinf(number)) return number > 0 ? "inf" : "-inf";
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
  std::string text(buffer, end);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace

std::string unexpected_text(const Content& content) {
  return std::visit(
      support::Overloaded{
          [](Unit) -> std::string { return "unit value"; },
          [](bool b) -> std::string { return b ? "boolean `true`" : "boolean `false`"; },
          [](std::int32_t n) { return "integer `" + std::to_string(n) + "`"; },
          [](double d) { return "floating point `" + float_text(d) + "`"; },
          [](const std::string& s) { return "string " + quoted(s); },
          [](const ContentSequence&) -> std::string { return "sequence"; },
          [](const ContentMap&) -> std::string { return "map"; },
      },
      content.value);
}

ConfigReadError ContentReader::engine_failure() {
  // The engine's exception is replaced by the reading error, so none may stay pending.
  if (JS_HasException(context_)) JS_FreeValue(context_, JS_GetException(context_));
  return ConfigReadError{engine_failure_text};
}

std::expected<Shallow, ConfigReadError> ContentReader::shallow(JSValue value) {
  const auto entry = js::JsRuntime::enter(context_);
  Shallow out;
  switch (JS_VALUE_GET_TAG(value)) {
    case JS_TAG_UNDEFINED:
    case JS_TAG_NULL:
      return out;
    case JS_TAG_BOOL:
      out.kind = Shallow::Kind::Bool;
      out.scalar.value = static_cast<bool>(JS_VALUE_GET_BOOL(value));
      return out;
    case JS_TAG_INT:
      out.kind = Shallow::Kind::Int;
      out.scalar.value = static_cast<std::int32_t>(JS_VALUE_GET_INT(value));
      return out;
    case JS_TAG_FLOAT64:
      out.kind = Shallow::Kind::Float;
      out.scalar.value = JS_VALUE_GET_FLOAT64(value);
      return out;
    case JS_TAG_STRING: {
      auto text = js::js_string_text(context_, value);
      if (!text) return std::unexpected(engine_failure());
      out.kind = Shallow::Kind::String;
      out.scalar.value = std::move(*text);
      return out;
    }
    case JS_TAG_OBJECT:
      break;
    default:  // symbols, big integers and the engine's internal kinds
      return std::unexpected(engine_failure());
  }
  JsValue object = JsValue::borrow(context_, value);
  JsValue to_json = JsValue::adopt(context_, JS_GetPropertyStr(context_, value, "toJSON"));
  if (to_json.is_exception()) return std::unexpected(engine_failure());
  if (JS_IsFunction(context_, to_json.get())) {
    JSValue key = JS_NewString(context_, "");
    JsValue replaced =
        JsValue::adopt(context_, JS_Call(context_, to_json.get(), value, 1, &key));
    JS_FreeValue(context_, key);
    if (replaced.is_exception()) return std::unexpected(engine_failure());
    if (JS_IsObject(replaced.get()) &&
        JS_VALUE_GET_PTR(replaced.get()) == JS_VALUE_GET_PTR(value)) {
      object = std::move(replaced);  // toJSON answering its own object: read it as it is
    } else {
      // What toJSON answers is read in its place, and may itself have a toJSON; the depth of
      // open containers bounds a chain of them.
      if (open_containers_.size() >= types::limits::max_value_depth) {
        return std::unexpected(engine_failure());
      }
      open_containers_.push_back(JS_VALUE_GET_PTR(value));
      auto result = shallow(replaced.get());
      open_containers_.pop_back();
      return result;
    }
  }
  if (JS_IsFunction(context_, object.get())) return std::unexpected(engine_failure());
  const int is_array = JS_IsArray(context_, object.get());
  if (is_array < 0) return std::unexpected(engine_failure());
  out.kind = is_array ? Shallow::Kind::Sequence : Shallow::Kind::Map;
  out.container = std::move(object);
  return out;
}

std::expected<std::vector<std::pair<std::string, JsValue>>, ConfigReadError> ContentReader::entries(
    JSValue object) {
  const auto entry = js::JsRuntime::enter(context_);
  JSPropertyEnum* names = nullptr;
  std::uint32_t count = 0;
  if (JS_GetOwnPropertyNames(context_, &names, &count, object,
                             JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY) < 0) {
    return std::unexpected(engine_failure());
  }
  std::vector<std::pair<std::string, JsValue>> out;
  std::expected<void, ConfigReadError> status;
  for (std::uint32_t i = 0; i < count && status; ++i) {
    JsValue value = JsValue::adopt(context_, JS_GetProperty(context_, object, names[i].atom));
    if (value.is_exception()) {
      status = std::unexpected(engine_failure());
      break;
    }
    const int tag = JS_VALUE_GET_TAG(value.get());
    if (tag == JS_TAG_UNDEFINED || tag == JS_TAG_SYMBOL || JS_IsFunction(context_, value.get())) {
      continue;
    }
    const char* key = JS_AtomToCString(context_, names[i].atom);
    if (key == nullptr) {
      status = std::unexpected(engine_failure());
      break;
    }
    out.emplace_back(std::string(key), std::move(value));
    JS_FreeCString(context_, key);
  }
  JS_FreePropertyEnum(context_, names, count);
  if (!status) return std::unexpected(status.error());
  return out;
}

std::expected<std::uint32_t, ConfigReadError> ContentReader::length(JSValue array) {
  const auto entry = js::JsRuntime::enter(context_);
  std::int64_t length = 0;
  if (JS_GetLength(context_, array, &length) < 0) return std::unexpected(engine_failure());
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(length, 0, UINT32_MAX));
}

std::expected<JsValue, ConfigReadError> ContentReader::element(JSValue array,
                                                                std::uint32_t index) {
  const auto entry = js::JsRuntime::enter(context_);
  JsValue value = JsValue::adopt(context_, JS_GetPropertyUint32(context_, array, index));
  if (value.is_exception()) return std::unexpected(engine_failure());
  return value;
}

std::expected<Content, ConfigReadError> ContentReader::read(JSValue value) {
  return read_at(value, 0);
}

std::expected<Content, ConfigReadError> ContentReader::read_at(JSValue value,
                                                               std::uint32_t depth) {
  QEL_ASSIGN_OR_RETURN(Shallow level, shallow(value));
  if (level.kind != Shallow::Kind::Sequence && level.kind != Shallow::Kind::Map) {
    return std::move(level.scalar);
  }
  void* identity = JS_VALUE_GET_PTR(level.container.get());
  if (depth >= types::limits::max_value_depth ||
      std::find(open_containers_.begin(), open_containers_.end(), identity) !=
          open_containers_.end()) {
    return std::unexpected(engine_failure());
  }
  open_containers_.push_back(identity);
  auto result = [&]() -> std::expected<Content, ConfigReadError> {
    if (level.kind == Shallow::Kind::Sequence) {
      QEL_ASSIGN_OR_RETURN(const std::uint32_t count, length(level.container.get()));
      ContentSequence elements;
      for (std::uint32_t i = 0; i < count; ++i) {
        QEL_ASSIGN_OR_RETURN(JsValue element_value, element(level.container.get(), i));
        QEL_ASSIGN_OR_RETURN(Content element_content, read_at(element_value.get(), depth + 1));
        elements.push_back(std::move(element_content));
      }
      return Content{std::move(elements)};
    }
    QEL_ASSIGN_OR_RETURN(auto members, entries(level.container.get()));
    ContentMap map;
    map.reserve(members.size());
    for (auto& [key, member] : members) {
      QEL_ASSIGN_OR_RETURN(Content member_content, read_at(member.get(), depth + 1));
      map.push_back(ContentEntry{std::move(key), std::move(member_content)});
    }
    return Content{std::move(map)};
  }();
  open_containers_.pop_back();
  return result;
}

types::JsonValue content_to_json(Content content) {
  return std::visit(
      support::Overloaded{
          [](Unit) { return types::JsonValue(); },
          [](bool b) { return types::JsonValue(b); },
          [](std::int32_t n) { return types::JsonValue(types::JsonNumber::from_signed(n)); },
          [](double d) {
            if (!std::isfinite(d)) return types::JsonValue();
            char buffer[64];
            const auto end = std::to_chars(buffer, buffer + sizeof buffer, d).ptr;
            return types::JsonValue(types::JsonNumber(std::string(buffer, end)));
          },
          [](std::string& s) { return types::JsonValue(std::move(s)); },
          [](ContentSequence& elements) {
            types::JsonArray array;
            array.reserve(elements.size());
            for (Content& element : elements) array.push_back(content_to_json(std::move(element)));
            return types::JsonValue(std::move(array));
          },
          [](ContentMap& members) {
            std::vector<types::JsonMember> out;
            out.reserve(members.size());
            for (ContentEntry& member : members) {
              out.push_back({std::move(member.key), content_to_json(std::move(member.value))});
            }
            return types::JsonValue(types::JsonObject(std::move(out)));
          },
      },
      content.value);
}

}  // namespace qel::http

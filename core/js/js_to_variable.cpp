// JavaScript value → Variable.

#include <cstdint>
#include <optional>
#include <string>

#include "core/js/conversion_limits.h"
#include "core/js/js_kind.h"
#include "core/js/js_runtime.h"
#include "core/js/value_conversion.h"
#include "core/types/support/expected.h"

namespace qel::js {
namespace {

using types::Decimal;
using types::Variable;

Variable text_variable(std::string_view text) { return types::variable_from_str(text); }

// A property enumeration that the engine allocated, given back on every path.
class PropertyList {
 public:
  explicit PropertyList(JSContext* context) : context_(context) {}
  PropertyList(const PropertyList&) = delete;
  PropertyList& operator=(const PropertyList&) = delete;
  ~PropertyList() {
    if (entries_ != nullptr) JS_FreePropertyEnum(context_, entries_, size_);
  }
  JSPropertyEnum** entries() { return &entries_; }
  std::uint32_t* size() { return &size_; }
  std::uint32_t count() const { return size_; }
  JSAtom atom(std::uint32_t i) const { return entries_[i].atom; }

 private:
  JSContext* context_;
  JSPropertyEnum* entries_ = nullptr;
  std::uint32_t size_ = 0;
};

class ToVariable {
 public:
  explicit ToVariable(JSContext* context) : context_(context) {}

  std::expected<Variable, JsError> convert(JSValue value) {
    if (++values_ > types::limits::max_js_conversion_values) {
      return std::unexpected(refuse(detail::too_many_values_text()));
    }
    QEL_ASSIGN_OR_RETURN(const JsKind kind, js_kind_of(context_, value));
    switch (kind) {
      case JsKind::Uninitialized:
      case JsKind::Undefined:
      case JsKind::Null:
        return Variable();
      case JsKind::Bool:
        return Variable(JS_VALUE_GET_BOOL(value) != 0);
      case JsKind::Int:
        return Variable(Decimal::from_int64(JS_VALUE_GET_INT(value)));
      case JsKind::Float: {
        const std::optional<Decimal> number = Decimal::from_double(JS_VALUE_GET_FLOAT64(value));
        if (!number) return std::unexpected(throw_message(context_, "failed to convert to number."));
        return Variable(*number);
      }
      case JsKind::String: {
        QEL_ASSIGN_OR_RETURN(std::string text, js_string_text(context_, value));
        return text_variable(text);
      }
      case JsKind::Symbol:
        return text_variable("[Symbol]");
      case JsKind::Constructor:
        return text_variable("[Constructor]");
      case JsKind::Function:
        return text_variable("[Function]");
      case JsKind::Module:
        return text_variable("[Module]");
      case JsKind::Unknown:
        return text_variable("[Unknown]");
      case JsKind::BigInt: {
        std::int64_t number = 0;
        if (JS_ToBigInt64(context_, &number, value) < 0) {
          return std::unexpected(JsError::thrown());
        }
        return Variable(Decimal::from_int64(number));
      }
      case JsKind::Array:
        return nested(value, &ToVariable::convert_array);
      case JsKind::Promise:
        return convert_promise(value);
      case JsKind::Exception:
        return convert_error(value);
      case JsKind::Object:
        return nested(value, &ToVariable::convert_object);
    }
    return Variable();
  }

 private:
  JsError refuse(const std::string& text) {
    throw_message(context_, text);
    return JsError::limit(text);
  }

  // One container level: refused when too deep or already on the way down (a cycle).
  std::expected<Variable, JsError> nested(JSValue value,
                                          std::expected<Variable, JsError> (ToVariable::*fill)(JSValue)) {
    if (std::optional<std::string> refusal = path_.enter(JS_VALUE_GET_PTR(value))) {
      return std::unexpected(refuse(*refusal));
    }
    std::expected<Variable, JsError> result = (this->*fill)(value);
    path_.leave();
    return result;
  }

  // A nested read or conversion that failed surfaces as a new Error of its display text.
  JsError rethrown(const JsError& error) { return rethrow_conversion_error(context_, error); }

  std::expected<Variable, JsError> convert_element(JSValue element_owned) {
    JsValue element = JsValue::adopt(context_, element_owned);
    if (element.is_exception()) return std::unexpected(rethrown(JsError::thrown()));
    std::expected<Variable, JsError> converted = convert(element.get());
    if (!converted) return std::unexpected(rethrown(converted.error()));
    return converted;
  }

  std::expected<Variable, JsError> convert_array(JSValue array) {
    JsValue length_value = JsValue::adopt(context_, JS_GetPropertyStr(context_, array, "length"));
    if (length_value.is_exception()) return std::unexpected(rethrown(JsError::thrown()));
    // A proxy may answer anything; a real array's length beyond 2^31 - 1 is a double.
    if (JS_VALUE_GET_TAG(length_value.get()) != JS_TAG_INT ||
        JS_VALUE_GET_INT(length_value.get()) < 0) {
      const auto kind = js_kind_of(context_, length_value.get());
      return std::unexpected(rethrown(
          JsError::from_js(kind ? js_kind_name(*kind) : "Unknown type", "i32")));
    }
    const auto length = static_cast<std::uint32_t>(JS_VALUE_GET_INT(length_value.get()));
    // Checked before anything is reserved: a sparse array can claim two billion elements.
    if (values_ + length > types::limits::max_js_conversion_values) {
      return std::unexpected(refuse(detail::too_many_values_text()));
    }
    types::VariableArray elements;
    elements.reserve(length);
    for (std::uint32_t i = 0; i < length; ++i) {
      QEL_ASSIGN_OR_RETURN(Variable element,
                           convert_element(JS_GetPropertyUint32(context_, array, i)));
      elements.push_back(std::move(element));
    }
    return types::variable_from_array(std::move(elements));
  }

  std::expected<Variable, JsError> convert_object(JSValue object) {
    PropertyList properties(context_);
    if (JS_GetOwnPropertyNames(context_, properties.entries(), properties.size(), object,
                               JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY) < 0) {
      return std::unexpected(rethrown(JsError::thrown()));
    }
    types::VariableMap members(properties.count());
    for (std::uint32_t i = 0; i < properties.count(); ++i) {
      JsValue key_value = JsValue::adopt(context_, JS_AtomToString(context_, properties.atom(i)));
      if (key_value.is_exception()) return std::unexpected(rethrown(JsError::thrown()));
      std::expected<std::string, JsError> key = js_string_text(context_, key_value.get());
      if (!key) return std::unexpected(rethrown(key.error()));
      QEL_ASSIGN_OR_RETURN(Variable member,
                           convert_element(JS_GetProperty(context_, object, properties.atom(i))));
      members.insert(types::shared_text(*key), std::move(member));
    }
    return types::variable_from_map(std::move(members));
  }

  // Settled on the spot: the job queue runs until the promise is settled or nothing is left to
  // run. Work waiting on anything but the job queue (a timer, a request) cannot settle here.
  std::expected<Variable, JsError> convert_promise(JSValue promise) {
    while (JS_PromiseState(context_, promise) == JS_PROMISE_PENDING) {
      if (!JsRuntime::run_pending_job(JS_GetRuntime(context_))) {
        return std::unexpected(JsError::would_block());
      }
    }
    JsValue result = JsValue::adopt(context_, JS_PromiseResult(context_, promise));
    if (JS_PromiseState(context_, promise) == JS_PROMISE_REJECTED) {
      JS_Throw(context_, result.release());
      return std::unexpected(JsError::thrown());
    }
    return convert(result.get());
  }

  // Only the message and a description made of the message and the stack: not the error's class
  // nor its other properties.
  std::expected<Variable, JsError> convert_error(JSValue error) {
    QEL_ASSIGN_OR_RETURN(std::optional<std::string> message, string_property(error, "message"));
    QEL_ASSIGN_OR_RETURN(std::optional<std::string> stack, string_property(error, "stack"));
    std::string description = "Error:";
    if (message) description += " " + *message;
    if (stack) description += "\n" + *stack;
    types::VariableMap members(2);
    members.insert(types::shared_text("message"), text_variable(message.value_or("")));
    members.insert(types::shared_text("description"), text_variable(description));
    return types::variable_from_map(std::move(members));
  }

  std::expected<std::optional<std::string>, JsError> string_property(JSValue object,
                                                                     std::string_view name) {
    QEL_ASSIGN_OR_RETURN(JsValue property, get_property(context_, object, name));
    if (!property.is_string()) return std::nullopt;
    QEL_ASSIGN_OR_RETURN(std::string text, js_string_text(context_, property.get()));
    return text;
  }

  JSContext* context_;
  detail::ContainerPath path_;
  std::uint64_t values_ = 0;
};

}  // namespace

std::expected<Variable, JsError> js_to_variable(JSContext* context, JSValue value) {
  const auto entry = JsRuntime::enter(context);
  return ToVariable(context).convert(value);
}

}  // namespace qel::js

#pragma once

// Variable: the one dynamic value of the engine — contexts, node outputs, expression results and
// traces are all Variables.
//
// Null, Bool and Number are held inline. String, Array, Object and Dynamic share their payload
// through a non-atomic reference count, so copying any Variable costs at most one increment.
// Arrays and objects live in containers that every holder sees changes to (see
// SharedContainer for the access rule). A Variable never leaves the thread that made it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/types/decimal/decimal.h"
#include "core/types/json/json_value.h"
#include "core/types/support/object_map.h"
#include "core/types/support/rc.h"
#include "core/types/support/shared_container.h"
#include "core/types/support/shared_text.h"

namespace qel::types {

class Variable;
class DynamicVariable;

enum class VariableKind : std::uint8_t { Null, Bool, Number, String, Array, Object, Dynamic };

using VariableArray = std::vector<Variable>;
using VariableMap = ObjectMap<Variable>;
using ArrayContainer = SharedContainer<VariableArray>;
using ObjectContainer = SharedContainer<VariableMap>;
using ArrayPtr = Rc<ArrayContainer>;
using ObjectPtr = Rc<ObjectContainer>;
using DynamicPtr = Rc<DynamicVariable>;

class Variable {
 public:
  Variable() noexcept = default;  // Null
  explicit Variable(bool value) noexcept : payload_(value) {}
  explicit Variable(Decimal value) noexcept : payload_(value) {}
  explicit Variable(SharedTextPtr text) noexcept : payload_(std::move(text)) {}
  explicit Variable(ArrayPtr array) noexcept : payload_(std::move(array)) {}
  explicit Variable(ObjectPtr object) noexcept : payload_(std::move(object)) {}
  explicit Variable(DynamicPtr dynamic) noexcept : payload_(std::move(dynamic)) {}

  VariableKind kind() const noexcept { return static_cast<VariableKind>(payload_.index()); }
  bool is_null() const noexcept { return kind() == VariableKind::Null; }
  bool is_bool() const noexcept { return kind() == VariableKind::Bool; }
  bool is_number() const noexcept { return kind() == VariableKind::Number; }
  bool is_string() const noexcept { return kind() == VariableKind::String; }
  bool is_array() const noexcept { return kind() == VariableKind::Array; }
  bool is_object() const noexcept { return kind() == VariableKind::Object; }
  bool is_dynamic() const noexcept { return kind() == VariableKind::Dynamic; }

  // Each accessor gives the payload when the Variable is of that kind, else null.
  const bool* as_bool() const noexcept { return std::get_if<bool>(&payload_); }
  const Decimal* as_number() const noexcept { return std::get_if<Decimal>(&payload_); }
  const SharedTextPtr* as_string() const noexcept { return std::get_if<SharedTextPtr>(&payload_); }
  const ArrayPtr* as_array() const noexcept { return std::get_if<ArrayPtr>(&payload_); }
  const ObjectPtr* as_object() const noexcept { return std::get_if<ObjectPtr>(&payload_); }
  const DynamicPtr* as_dynamic() const noexcept { return std::get_if<DynamicPtr>(&payload_); }

  std::optional<std::string_view> string_view() const noexcept {
    const SharedTextPtr* text = as_string();
    return text ? std::optional<std::string_view>((*text)->view()) : std::nullopt;
  }

 private:
  std::variant<std::monostate, bool, Decimal, SharedTextPtr, ArrayPtr, ObjectPtr, DynamicPtr>
      payload_;
};

// The opaque values a Variable can hold: dates and intervals. They never change once made.
class DynamicVariable : public RcCounted {
 public:
  virtual ~DynamicVariable() = default;

  virtual void display(std::string& out) const = 0;
  virtual std::string_view type_name() const = 0;
  virtual JsonValue to_value() const = 0;

  // The concrete object, when it is a T; code that needs a date or an interval asks this way.
  template <class T>
  const T* as_any() const noexcept {
    return dynamic_cast<const T*>(this);
  }

  void destroy_shared() const noexcept { delete this; }
};

template <class T, class... Args>
  requires std::is_base_of_v<DynamicVariable, T>
DynamicPtr make_dynamic(Args&&... args) {
  return DynamicPtr(Rc<T>::adopt(new T(std::forward<Args>(args)...)));
}

// Constructors.
Variable variable_from_str(std::string_view text);
Variable variable_from_array(VariableArray elements);
Variable variable_from_map(VariableMap members);
Variable variable_empty_object();

// A Variable of the same kind sharing any text, container or object.
inline Variable variable_shallow_clone(const Variable& value) { return value; }

// A copy whose containers are new down to `depth` levels; deeper ones stay shared.
Variable variable_depth_clone(const Variable& value, std::uint32_t depth);

std::string_view variable_type_name(const Variable& value);

// Appends the display text: numbers keep their scale, nothing is escaped, no spaces.
void variable_to_json_text(const Variable& value, std::string& out);
std::string variable_display_text(const Variable& value);

// Structural equality: numbers by value, containers by content (or identity), dynamic values by
// identity only.
bool variable_equals(const Variable& a, const Variable& b);

}  // namespace qel::types

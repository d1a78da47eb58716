#pragma once

// VariableType: the static type of an expression value, an argument or a result of a built-in
// function, without a value. Signatures are lists of these; the type check asks `satisfies`,
// overloads are joined with `merge`, and messages show `display`.
//
// Payloads are shared, not copied: a copy of a type costs at most a few increments, which is what
// `variable_type_clone` is.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/types/support/object_map.h"
#include "core/types/support/rc.h"
#include "core/types/support/shared_container.h"
#include "core/types/support/shared_text.h"
#include "core/types/support/stack_growth.h"

namespace qel::types {

class VariableType;
class SharedVariableType;

using SharedVariableTypePtr = Rc<SharedVariableType>;
using VariableTypeMap = ObjectMap<VariableType>;
using ObjectTypeContainer = SharedContainer<VariableTypeMap>;
using ObjectTypePtr = Rc<ObjectTypeContainer>;

// The values an Enum allows, in the order they were added.
using ValueList = std::vector<SharedTextPtr>;

enum class VariableTypeKind : std::uint8_t {
  Any,
  Null,
  Bool,
  String,
  Number,
  Date,
  Interval,
  Array,
  Object,
  Const,
  Enum,
};

class VariableType {
 public:
  struct Any {};
  struct Null {};
  struct Bool {};
  struct String {};
  struct Number {};
  struct Date {};
  struct Interval {};
  struct Array {
    SharedVariableTypePtr element;
  };
  struct Object {
    ObjectTypePtr fields;
  };
  // A string that can only be this one text.
  struct Const {
    SharedTextPtr text;
  };
  // A string that can be any of the values; `name` is empty for an unnamed enumeration.
  struct Enum {
    SharedTextPtr name;
    ValueList values;
  };

  using Payload =
      std::variant<Any, Null, Bool, String, Number, Date, Interval, Array, Object, Const, Enum>;

  VariableType() noexcept = default;  // Any

  template <class Alternative>
    requires std::is_constructible_v<Payload, Alternative&&> &&
             (!std::is_same_v<std::remove_cvref_t<Alternative>, VariableType>)
  VariableType(Alternative&& alternative) noexcept(  // NOLINT: implicit, like the variant
      std::is_nothrow_constructible_v<Payload, Alternative&&>)
      : payload_(std::forward<Alternative>(alternative)) {}

  VariableType(const VariableType&) = default;
  VariableType(VariableType&&) noexcept = default;
  VariableType& operator=(const VariableType&) = default;
  VariableType& operator=(VariableType&&) noexcept = default;

  ~VariableType();

  VariableTypeKind kind() const noexcept { return static_cast<VariableTypeKind>(payload_.index()); }

  // The payload when the type is that alternative, else null.
  template <class Alternative>
  const Alternative* as() const noexcept {
    return std::get_if<Alternative>(&payload_);
  }
  template <class Alternative>
  bool is() const noexcept {
    return std::holds_alternative<Alternative>(payload_);
  }

  const Payload& payload() const noexcept { return payload_; }

 private:
  Payload payload_;
};

// The element type of an Array, shared by every type that holds it and never changed.
class SharedVariableType final : public RcHeapObject<SharedVariableType> {
 public:
  explicit SharedVariableType(VariableType type) noexcept : type_(std::move(type)) {}
  const VariableType& get() const noexcept { return type_; }

 private:
  VariableType type_;
};

// Types nest as deep as the expressions they describe, so taking one apart may recurse deeply.
inline VariableType::~VariableType() {
  if (kind() == VariableTypeKind::Array || kind() == VariableTypeKind::Object) {
    with_stack_growth([this]() noexcept { Payload doomed(std::move(payload_)); });
  }
}

// Builders for the payload-carrying types.
VariableType variable_type_array(VariableType element);
VariableType variable_type_object(VariableTypeMap fields);
VariableType variable_type_const(std::string_view text);
VariableType variable_type_enum(SharedTextPtr name, ValueList values);

// A copy that shares the element type, the field map and the constant text; an Enum gets a new
// list of the same texts under the same name.
VariableType variable_type_clone(const VariableType& type);

// Appends the display text: "number", "string[]", "object", "\"x\"", an Enum's name or its values
// quoted and joined by " | ".
void variable_type_display(const VariableType& type, std::string& out);

// The union of a and b.
VariableType variable_type_merge(const VariableType& a, const VariableType& b);

// Whether a value of type `actual` is accepted where `expected` is asked for.
bool variable_type_satisfies(const VariableType& actual, const VariableType& expected);

// Operations on the value lists of Enum types; texts compare byte for byte.
ValueList clone_value_list(const ValueList& values);
bool value_list_contains(const ValueList& values, std::string_view text);
void push_value(ValueList& values, SharedTextPtr text);
// all_values_equal is true for an empty list, any_value_equals false; all_values_in is true when
// `values` is empty and false when only `allowed` is.
bool all_values_equal(const ValueList& values, std::string_view text);
bool any_value_equals(const ValueList& values, std::string_view text);
bool all_values_in(const ValueList& values, const ValueList& allowed);
SharedTextPtr text_to_shared(std::string_view built);

}  // namespace qel::types

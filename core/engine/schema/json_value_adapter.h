#pragma once

// valijson's view of our JsonValue, for schemas and for the values checked against them.
//
// Numbers: JsonValue keeps a number's exact text, and the text decides its type. A number whose
// value is whole is an integer whatever its spelling (1, 1.0, 1e2, -0), as draft 7 wants; one
// that fits 64 bits is handed to valijson as an exact int64. A whole number beyond 64 bits is
// both an integer (so "type": "integer" accepts it) and a double, and a fraction is a double
// only. valijson compares numbers as doubles (minimum, maximum, exclusive bounds, enum and
// const), so there a number is its nearest double: bounds on numbers beyond 2^53 or with more
// than 15 to 17 significant digits are only as exact as that. multipleOf and uniqueItems are
// ours and read the exact texts (multiple_of.h, schema_equality.h).
//
// Adapters over a checked value carry the checked schema's compiled patternProperties patterns
// to every adapter made from them, for the check that matches them (visitor_overrides.h).
//
// Every adapter made checks the stack: valijson recurses once or more per adapter it makes, so
// a schema whose references loop without descending into the value ends with an error here
// instead of overflowing (see limits::schema_stack_reserve).

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <valijson/internal/adapter.hpp>
#include <valijson/internal/basic_adapter.hpp>
#include <valijson/internal/frozen_value.hpp>

#include "core/engine/schema/number_reading.h"
#include "core/types/json/json_value.h"

namespace qel::engine::schema {

// Throws when less than limits::schema_stack_reserve of the stack is left.
void check_schema_stack();

class PropertyPatterns;
class JsonValueAdapter;
class JsonArrayIterator;
class JsonMemberIterator;

using JsonAdapterMember = std::pair<std::string, JsonValueAdapter>;

class JsonArrayView {
 public:
  using const_iterator = JsonArrayIterator;
  using iterator = JsonArrayIterator;

  JsonArrayView() noexcept;
  JsonArrayView(const types::JsonArray& array, const PropertyPatterns* patterns) noexcept
      : array_(&array), patterns_(patterns) {}

  JsonArrayIterator begin() const;
  JsonArrayIterator end() const;
  std::size_t size() const noexcept { return array_->size(); }

 private:
  const types::JsonArray* array_;
  const PropertyPatterns* patterns_ = nullptr;
};

class JsonObjectView {
 public:
  using const_iterator = JsonMemberIterator;
  using iterator = JsonMemberIterator;

  JsonObjectView() noexcept;
  JsonObjectView(const types::JsonObject& object, const PropertyPatterns* patterns) noexcept
      : object_(&object), patterns_(patterns) {}

  JsonMemberIterator begin() const;
  JsonMemberIterator end() const;
  JsonMemberIterator find(const std::string& key) const;
  std::size_t size() const noexcept { return object_->size(); }

 private:
  const types::JsonObject* object_;
  const PropertyPatterns* patterns_ = nullptr;
};

// A copy of a schema value (an enum member, a const) that outlives the schema document.
class FrozenJsonValue : public valijson::adapters::FrozenValue {
 public:
  explicit FrozenJsonValue(types::JsonValue value) : value_(std::move(value)) {}
  FrozenValue* clone() const override { return new FrozenJsonValue(value_); }
  bool equalTo(const valijson::adapters::Adapter& other, bool strict) const override;

 private:
  types::JsonValue value_;
};

// The value type valijson's BasicAdapter is built over; the names are the ones it calls.
class JsonValueAccess {
 public:
  JsonValueAccess() noexcept;
  JsonValueAccess(const types::JsonValue& value, const PropertyPatterns* patterns) noexcept
      : value_(&value), patterns_(patterns) {}

  valijson::adapters::FrozenValue* freeze() const { return new FrozenJsonValue(*value_); }

  std::optional<JsonArrayView> getArrayOptional() const;
  bool getArraySize(std::size_t& result) const;
  bool getBool(bool& result) const;
  bool getDouble(double& result) const;
  bool getInteger(std::int64_t& result) const;
  std::optional<JsonObjectView> getObjectOptional() const;
  bool getObjectSize(std::size_t& result) const;
  bool getString(std::string& result) const;

  static bool hasStrictTypes() { return true; }

  bool isArray() const { return value_->is_array(); }
  bool isBool() const { return value_->is_bool(); }
  bool isDouble() const;
  bool isInteger() const;
  bool isNull() const { return value_->is_null(); }
  bool isNumber() const { return value_->is_number(); }
  bool isObject() const { return value_->is_object(); }
  bool isString() const { return value_->is_string(); }

  const types::JsonValue& value() const noexcept { return *value_; }

 private:
  const types::JsonValue* value_;
  const PropertyPatterns* patterns_ = nullptr;
};

class JsonValueAdapter
    : public valijson::adapters::BasicAdapter<JsonValueAdapter, JsonArrayView, JsonAdapterMember,
                                              JsonObjectView, JsonValueAccess> {
 public:
  JsonValueAdapter() : BasicAdapter() { check_schema_stack(); }
  explicit JsonValueAdapter(const types::JsonValue& value,
                            const PropertyPatterns* patterns = nullptr)
      : BasicAdapter(JsonValueAccess(value, patterns)), value_(&value), patterns_(patterns) {
    check_schema_stack();
  }
  JsonValueAdapter(const JsonValueAdapter& other)
      : BasicAdapter(other), value_(other.value_), patterns_(other.patterns_) {
    check_schema_stack();
  }

  // The value itself, for our own checks (null for a default-made adapter).
  const types::JsonValue* json() const noexcept { return value_; }
  // Null when the value is not checked against a compiled schema (a schema being read).
  const PropertyPatterns* property_patterns() const noexcept { return patterns_; }

 private:
  const types::JsonValue* value_ = nullptr;
  const PropertyPatterns* patterns_ = nullptr;
};

class JsonArrayIterator {
 public:
  using iterator_category = std::bidirectional_iterator_tag;
  using value_type = JsonValueAdapter;
  using difference_type = JsonValueAdapter;
  using pointer = JsonValueAdapter*;
  using reference = JsonValueAdapter&;

  JsonArrayIterator(types::JsonArray::const_iterator position, const PropertyPatterns* patterns)
      : position_(position), patterns_(patterns) {}

  JsonValueAdapter operator*() const { return JsonValueAdapter(*position_, patterns_); }
  valijson::adapters::DerefProxy<JsonValueAdapter> operator->() const {
    return valijson::adapters::DerefProxy<JsonValueAdapter>(**this);
  }
  bool operator==(const JsonArrayIterator& other) const { return position_ == other.position_; }
  bool operator!=(const JsonArrayIterator& other) const { return position_ != other.position_; }
  const JsonArrayIterator& operator++() {
    ++position_;
    return *this;
  }
  JsonArrayIterator operator++(int) {
    JsonArrayIterator before = *this;
    ++position_;
    return before;
  }
  const JsonArrayIterator& operator--() {
    --position_;
    return *this;
  }
  void advance(std::ptrdiff_t n) { position_ += n; }

 private:
  types::JsonArray::const_iterator position_;
  const PropertyPatterns* patterns_;
};

class JsonMemberIterator {
 public:
  using iterator_category = std::bidirectional_iterator_tag;
  using value_type = JsonAdapterMember;
  using difference_type = JsonAdapterMember;
  using pointer = JsonAdapterMember*;
  using reference = JsonAdapterMember&;

  JsonMemberIterator(types::JsonObject::const_iterator position, const PropertyPatterns* patterns)
      : position_(position), patterns_(patterns) {}

  JsonAdapterMember operator*() const {
    return JsonAdapterMember(position_->key, JsonValueAdapter(position_->value, patterns_));
  }
  valijson::adapters::DerefProxy<JsonAdapterMember> operator->() const {
    return valijson::adapters::DerefProxy<JsonAdapterMember>(**this);
  }
  bool operator==(const JsonMemberIterator& other) const { return position_ == other.position_; }
  bool operator!=(const JsonMemberIterator& other) const { return position_ != other.position_; }
  const JsonMemberIterator& operator++() {
    ++position_;
    return *this;
  }
  JsonMemberIterator operator++(int) {
    JsonMemberIterator before = *this;
    ++position_;
    return before;
  }
  const JsonMemberIterator& operator--() {
    --position_;
    return *this;
  }

 private:
  types::JsonObject::const_iterator position_;
  const PropertyPatterns* patterns_;
};

}  // namespace qel::engine::schema

template <>
struct valijson::adapters::AdapterTraits<qel::engine::schema::JsonValueAdapter> {
  using DocumentType = qel::types::JsonValue;
  static std::string adapterName() { return "JsonValueAdapter"; }
};

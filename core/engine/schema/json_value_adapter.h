#pragma once

// valijson's view of our JsonValue, for schemas and for the values checked against them.
//
// Numbers: JsonValue keeps a number's exact text, and the text decides its type. A number whose
// value is whole is an integer whatever its spelling (1, 1.0, 1e2, -0), as draft 7 wants; one
// that fits 64 bits is handed to valijson as an exact int64. A whole number beyond 64 bits is
// both an integer (so "type": "integer" accepts it) and a double, and a fraction is a double
// only. valijson compares and divides numbers as doubles (minimum, maximum, exclusive bounds,
// multipleOf with a fractional divisor, enum and const), so there a number is its nearest
// double: bounds on numbers beyond 2^53 or with more than 15 to 17 significant digits are only
// as exact as that. multipleOf with an integer divisor is exact for 64-bit integers and fails
// a whole number beyond 64 bits with "Value could not be converted to an integer for multipleOf
// check" rather than guessing.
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

#include "core/types/json/json_value.h"

namespace qel::engine::schema {

// What valijson needs to know of a number text.
struct NumberReading {
  bool whole = false;          // no fractional part, whatever the spelling
  bool fits_int64 = false;     // whole and within int64
  std::int64_t integer = 0;    // the value when it fits
  double nearest = 0;          // the nearest double (±infinity beyond its range)
};
NumberReading read_number(std::string_view text) noexcept;

// Throws when less than limits::schema_stack_reserve of the stack is left.
void check_schema_stack();

class JsonValueAdapter;
class JsonArrayIterator;
class JsonMemberIterator;

using JsonAdapterMember = std::pair<std::string, JsonValueAdapter>;

class JsonArrayView {
 public:
  using const_iterator = JsonArrayIterator;
  using iterator = JsonArrayIterator;

  JsonArrayView() noexcept;
  explicit JsonArrayView(const types::JsonArray& array) noexcept : array_(&array) {}

  JsonArrayIterator begin() const;
  JsonArrayIterator end() const;
  std::size_t size() const noexcept { return array_->size(); }

 private:
  const types::JsonArray* array_;
};

class JsonObjectView {
 public:
  using const_iterator = JsonMemberIterator;
  using iterator = JsonMemberIterator;

  JsonObjectView() noexcept;
  explicit JsonObjectView(const types::JsonObject& object) noexcept : object_(&object) {}

  JsonMemberIterator begin() const;
  JsonMemberIterator end() const;
  JsonMemberIterator find(const std::string& key) const;
  std::size_t size() const noexcept { return object_->size(); }

 private:
  const types::JsonObject* object_;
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
  explicit JsonValueAccess(const types::JsonValue& value) noexcept : value_(&value) {}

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
};

class JsonValueAdapter
    : public valijson::adapters::BasicAdapter<JsonValueAdapter, JsonArrayView, JsonAdapterMember,
                                              JsonObjectView, JsonValueAccess> {
 public:
  JsonValueAdapter() : BasicAdapter() { check_schema_stack(); }
  explicit JsonValueAdapter(const types::JsonValue& value)
      : BasicAdapter(JsonValueAccess(value)), value_(&value) {
    check_schema_stack();
  }
  JsonValueAdapter(const JsonValueAdapter& other) : BasicAdapter(other), value_(other.value_) {
    check_schema_stack();
  }

  // The value itself, for our own constraints (null for a default-made adapter).
  const types::JsonValue* json() const noexcept { return value_; }

 private:
  const types::JsonValue* value_ = nullptr;
};

class JsonArrayIterator {
 public:
  using iterator_category = std::bidirectional_iterator_tag;
  using value_type = JsonValueAdapter;
  using difference_type = JsonValueAdapter;
  using pointer = JsonValueAdapter*;
  using reference = JsonValueAdapter&;

  explicit JsonArrayIterator(types::JsonArray::const_iterator position) : position_(position) {}

  JsonValueAdapter operator*() const { return JsonValueAdapter(*position_); }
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
};

class JsonMemberIterator {
 public:
  using iterator_category = std::bidirectional_iterator_tag;
  using value_type = JsonAdapterMember;
  using difference_type = JsonAdapterMember;
  using pointer = JsonAdapterMember*;
  using reference = JsonAdapterMember&;

  explicit JsonMemberIterator(types::JsonObject::const_iterator position) : position_(position) {}

  JsonAdapterMember operator*() const {
    return JsonAdapterMember(position_->key, JsonValueAdapter(position_->value));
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
};

}  // namespace qel::engine::schema

template <>
struct valijson::adapters::AdapterTraits<qel::engine::schema::JsonValueAdapter> {
  using DocumentType = qel::types::JsonValue;
  static std::string adapterName() { return "JsonValueAdapter"; }
};

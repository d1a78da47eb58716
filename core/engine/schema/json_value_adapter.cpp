#include "core/engine/schema/json_value_adapter.h"

#include <algorithm>
#include <stdexcept>

#include "core/types/limits.h"
#include "core/types/support/stack_growth.h"

namespace qel::engine::schema {

namespace {

const types::JsonValue& empty_object() {
  static const types::JsonValue value{types::JsonObject{}};
  return value;
}

const types::JsonArray& empty_array() {
  static const types::JsonArray value;
  return value;
}

const types::JsonObject& empty_members() {
  static const types::JsonObject value;
  return value;
}

}  // namespace

void check_schema_stack() {
  if (types::remaining_stack() < types::limits::schema_stack_reserve) {
    throw std::runtime_error("Schema or value nested too deeply to be validated");
  }
}

JsonArrayView::JsonArrayView() noexcept : array_(&empty_array()) {}
JsonArrayIterator JsonArrayView::begin() const {
  return JsonArrayIterator(array_->begin(), patterns_);
}
JsonArrayIterator JsonArrayView::end() const { return JsonArrayIterator(array_->end(), patterns_); }

JsonObjectView::JsonObjectView() noexcept : object_(&empty_members()) {}
JsonMemberIterator JsonObjectView::begin() const {
  return JsonMemberIterator(object_->begin(), patterns_);
}
JsonMemberIterator JsonObjectView::end() const {
  return JsonMemberIterator(object_->end(), patterns_);
}

JsonMemberIterator JsonObjectView::find(const std::string& key) const {
  // Members are sorted by the bytes of their keys, as string_view compares them.
  const auto position = std::lower_bound(
      object_->begin(), object_->end(), std::string_view(key),
      [](const types::JsonMember& member, std::string_view wanted) { return member.key < wanted; });
  if (position != object_->end() && position->key == key) {
    return JsonMemberIterator(position, patterns_);
  }
  return end();
}

bool FrozenJsonValue::equalTo(const valijson::adapters::Adapter& other, bool strict) const {
  return JsonValueAdapter(value_).equalTo(other, strict);
}

JsonValueAccess::JsonValueAccess() noexcept : value_(&empty_object()) {}

std::optional<JsonArrayView> JsonValueAccess::getArrayOptional() const {
  if (const types::JsonArray* array = value_->as_array()) return JsonArrayView(*array, patterns_);
  return std::nullopt;
}

bool JsonValueAccess::getArraySize(std::size_t& result) const {
  const types::JsonArray* array = value_->as_array();
  if (array == nullptr) return false;
  result = array->size();
  return true;
}

bool JsonValueAccess::getBool(bool& result) const {
  const bool* flag = value_->as_bool();
  if (flag == nullptr) return false;
  result = *flag;
  return true;
}

bool JsonValueAccess::getDouble(double& result) const {
  const types::JsonNumber* number = value_->as_number();
  if (number == nullptr) return false;
  result = read_number(number->text()).nearest;
  return true;
}

bool JsonValueAccess::getInteger(std::int64_t& result) const {
  const types::JsonNumber* number = value_->as_number();
  if (number == nullptr) return false;
  const NumberReading reading = read_number(number->text());
  if (!reading.fits_int64) return false;
  result = reading.integer;
  return true;
}

std::optional<JsonObjectView> JsonValueAccess::getObjectOptional() const {
  if (const types::JsonObject* object = value_->as_object()) {
    return JsonObjectView(*object, patterns_);
  }
  return std::nullopt;
}

bool JsonValueAccess::getObjectSize(std::size_t& result) const {
  const types::JsonObject* object = value_->as_object();
  if (object == nullptr) return false;
  result = object->size();
  return true;
}

bool JsonValueAccess::getString(std::string& result) const {
  const types::JsonString* text = value_->as_string();
  if (text == nullptr) return false;
  result = *text;
  return true;
}

bool JsonValueAccess::isDouble() const {
  const types::JsonNumber* number = value_->as_number();
  return number != nullptr && !read_number(number->text()).fits_int64;
}

bool JsonValueAccess::isInteger() const {
  const types::JsonNumber* number = value_->as_number();
  return number != nullptr && read_number(number->text()).whole;
}

}  // namespace qel::engine::schema

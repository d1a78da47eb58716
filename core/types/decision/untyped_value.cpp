/*
 * Builds UntypedValue trees from JSON text or from a JsonValue already held, and turns them back
 * into JsonValue. Text is read by the cursor, which drives a builder; a held value is taken apart
 * recursively, moving its strings, numbers and members out. Both ways in append members in the
 * order they receive them, and it is on the way back, in JsonObject, that keys are sorted and
 * repeated ones dropped.
 */
#include "core/types/decision/untyped_value.h"

#include <utility>

#include "core/types/json/json_data_errors.h"
#include "core/types/support/expected.h"

namespace qel::types {

namespace {

// Holds no state of its own: an open array or object belongs to the caller and is passed back in
// for each addition.
class UntypedBuilder {
 public:
  using Value = UntypedValue;
  using Array = UntypedValue::Elements;
  using Object = UntypedValue::Members;

  Value null_value() { return UntypedValue(); }
  Value bool_value(bool value) { return UntypedValue(value); }
  // Keeps the number as its source text with no conversion, so no digits are lost, and returns no
  // error.
  std::expected<Value, std::string_view> number_value(const ParsedNumber& number) {
    return UntypedValue(JsonNumber(std::string(number.text)));
  }
  Value string_value(std::string_view text) { return UntypedValue(std::string(text)); }
  Array begin_array() { return {}; }
  void push(Array& array, Value&& value) { array.push_back(std::move(value)); }
  Value finish_array(Array&& array) { return UntypedValue(std::move(array)); }
  Object begin_object() { return {}; }
  // Appends without looking for the key. {"a":1,"a":2} stays two members, which lets a content
  // reader report the duplicate.
  void insert(Object& object, std::string_view key, Value&& value) {
    object.push_back(UntypedMember{std::string(key), std::move(value)});
  }
  Value finish_object(Object&& object) { return UntypedValue(std::move(object)); }
};

static_assert(JsonBuilder<UntypedBuilder>);

constexpr std::string_view too_deep = "recursion limit exceeded";

}  // namespace

// Booleans and numbers are named with their value, as in number `5`; the other kinds are named by
// kind alone.
std::string untyped_found_text(const UntypedValue& value) {
  if (const bool* flag = value.as_bool()) {
    return json_found_text(JsonKind::Bool, *flag ? "true" : "false");
  }
  if (const JsonNumber* number = value.as_number()) {
    return json_found_text(JsonKind::Number, number->text());
  }
  return json_found_text(value.kind());
}

std::expected<UntypedValue, JsonReadError> read_untyped_value(JsonCursor& cursor) {
  UntypedBuilder builder;
  return cursor.read_value(builder);
}

std::expected<UntypedValue, std::string> untyped_from_json(JsonValue&& value,
                                                           std::uint32_t nesting_budget) {
  JsonValue::Storage storage = std::move(value).storage();
  if (auto* elements = std::get_if<JsonArray>(&storage)) {
    // Checked before the elements, so even an empty array needs a budget of 2. With 2, [1] passes,
    // but in [[1]] the inner array has 1 left and fails. The check also keeps the subtraction
    // below from wrapping at zero.
    if (nesting_budget <= 1) {
      return std::unexpected(std::string(too_deep));
    }
    UntypedValue::Elements taken;
    taken.reserve(elements->size());
    for (JsonValue& element : *elements) {
      // A failure in one element leaves the function at once, and the elements converted so far
      // are dropped.
      QEL_ASSIGN_OR_RETURN(auto converted,
                           untyped_from_json(std::move(element), nesting_budget - 1));
      taken.push_back(std::move(converted));
    }
    return UntypedValue(std::move(taken));
  }
  if (auto* object = std::get_if<JsonObject>(&storage)) {
    if (nesting_budget <= 1) {
      return std::unexpected(std::string(too_deep));
    }
    std::vector<JsonMember> members = std::move(*object).release();
    UntypedValue::Members taken;
    taken.reserve(members.size());
    for (JsonMember& member : members) {
      QEL_ASSIGN_OR_RETURN(auto converted,
                           untyped_from_json(std::move(member.value), nesting_budget - 1));
      taken.push_back(UntypedMember{std::move(member.key), std::move(converted)});
    }
    return UntypedValue(std::move(taken));
  }
  if (const bool* flag = std::get_if<bool>(&storage)) {
    return UntypedValue(*flag);
  }
  if (auto* number = std::get_if<JsonNumber>(&storage)) {
    return UntypedValue(std::move(*number));
  }
  if (auto* text = std::get_if<JsonString>(&storage)) {
    return UntypedValue(std::move(*text));
  }
  // Null is the one alternative left.
  return UntypedValue();
}

JsonValue untyped_into_json(UntypedValue&& value) {
  UntypedValue::Storage storage = std::move(value).take();
  if (auto* elements = std::get_if<UntypedValue::Elements>(&storage)) {
    JsonArray array;
    array.reserve(elements->size());
    for (UntypedValue& element : *elements) {
      array.push_back(untyped_into_json(std::move(element)));
    }
    return JsonValue(std::move(array));
  }
  if (auto* members = std::get_if<UntypedValue::Members>(&storage)) {
    std::vector<JsonMember> taken;
    taken.reserve(members->size());
    for (UntypedMember& member : *members) {
      taken.push_back(
          JsonMember{std::move(member.key), untyped_into_json(std::move(member.value))});
    }
    // The members may still repeat keys here: b 1, a 2, b 3 becomes a 2, b 3.
    return JsonValue(JsonObject(std::move(taken)));
  }
  if (const bool* flag = std::get_if<bool>(&storage)) {
    return JsonValue(*flag);
  }
  if (auto* number = std::get_if<JsonNumber>(&storage)) {
    return JsonValue(std::move(*number));
  }
  if (auto* text = std::get_if<std::string>(&storage)) {
    return JsonValue(std::move(*text));
  }
  return JsonValue();
}

}  // namespace qel::types

#pragma once

// The members of a node that its reader keeps for the node-kind reader, as data whose shape is
// not known yet. Unlike JsonValue it keeps the members of every object in the order met, repeated
// keys included, because the content readers refuse a repeated member and report errors in
// document order.

#include <cstdint>
#include <expected>
#include <string>
#include <variant>
#include <vector>

#include "core/types/json/json_cursor.h"
#include "core/types/json/json_reader.h"
#include "core/types/json/json_value.h"

namespace qel::types {

struct UntypedMember;

class UntypedValue {
 public:
  using Elements = std::vector<UntypedValue>;
  using Members = std::vector<UntypedMember>;
  // Alternatives in the order of JsonKind.
  using Storage = std::variant<std::monostate, bool, JsonNumber, std::string, Elements, Members>;

  UntypedValue() noexcept = default;
  explicit UntypedValue(Storage storage) noexcept : storage_(std::move(storage)) {}

  JsonKind kind() const noexcept { return static_cast<JsonKind>(storage_.index()); }
  bool is_null() const noexcept { return kind() == JsonKind::Null; }

  const bool* as_bool() const noexcept { return std::get_if<bool>(&storage_); }
  const JsonNumber* as_number() const noexcept { return std::get_if<JsonNumber>(&storage_); }
  const std::string* as_string() const noexcept { return std::get_if<std::string>(&storage_); }
  std::string* as_string() noexcept { return std::get_if<std::string>(&storage_); }
  Elements* as_elements() noexcept { return std::get_if<Elements>(&storage_); }
  Members* as_members() noexcept { return std::get_if<Members>(&storage_); }
  const Members* as_members() const noexcept { return std::get_if<Members>(&storage_); }

  Storage&& take() && noexcept { return std::move(storage_); }

 private:
  Storage storage_;
};

struct UntypedMember {
  std::string key;
  UntypedValue value;
};

// What an error message says of the value (see json_data_errors.h).
std::string untyped_found_text(const UntypedValue& value);

// One value from the cursor, with the cursor's nesting budget.
std::expected<UntypedValue, JsonReadError> read_untyped_value(JsonCursor& cursor);

// Takes a held value apart. `nesting_budget` is what the text reader would have left at the
// value's place, so a value is accepted exactly when its text in that place would be; a deeper
// one fails with the text reader's "recursion limit exceeded".
std::expected<UntypedValue, std::string> untyped_from_json(JsonValue&& value,
                                                           std::uint32_t nesting_budget);

// A free-form value for keeping: object members sorted, the last of repeated keys kept.
JsonValue untyped_into_json(UntypedValue&& value);

}  // namespace qel::types

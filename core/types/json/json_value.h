#pragma once

// JsonValue: the document model that every JSON document entering or leaving the engine passes
// through, and the form in which values cross threads.
//
// Numbers keep their exact text, so nothing is lost to floating point between the reader, the
// decimal and the writer. Objects keep their members sorted by the bytes of their keys, which
// makes their text canonical: two equal objects always iterate and print the same way.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace qel::types {

class JsonValue;
struct JsonMember;

// The text of a JSON number, exactly as written (or an integer's digits). The text is expected
// to follow the JSON number grammar: the writer copies it out unchanged.
class JsonNumber {
 public:
  explicit JsonNumber(std::string text) noexcept : text_(std::move(text)) {}
  static JsonNumber from_unsigned(std::uint64_t value);
  static JsonNumber from_signed(std::int64_t value);

  const std::string& text() const noexcept { return text_; }

  // Compares texts, not values: 1.0 and 1 are different documents.
  friend bool operator==(const JsonNumber&, const JsonNumber&) = default;

 private:
  std::string text_;
};

using JsonString = std::string;
using JsonArray = std::vector<JsonValue>;

// Members sorted by key in ascending unsigned byte order (a key that is a prefix of another comes
// first), each key at most once. Kept as a sorted vector: one allocation, cache-friendly scans,
// and a reader builds it with a single sort instead of one ordered insertion per member.
class JsonObject {
 public:
  using const_iterator = std::vector<JsonMember>::const_iterator;

  JsonObject() noexcept;
  // Sorts once; of several members with the same key the last one stays.
  explicit JsonObject(std::vector<JsonMember> members);

  JsonObject(const JsonObject&);
  JsonObject(JsonObject&&) noexcept;
  JsonObject& operator=(const JsonObject&);
  JsonObject& operator=(JsonObject&&) noexcept;
  ~JsonObject();

  // Stores `value` under `key`, replacing an earlier value. True when the key is new.
  bool insert(std::string key, JsonValue value);

  const JsonValue* find(std::string_view key) const noexcept;
  JsonValue* find(std::string_view key) noexcept;

  std::size_t size() const noexcept { return members_.size(); }
  bool empty() const noexcept { return members_.empty(); }
  const_iterator begin() const noexcept { return members_.begin(); }
  const_iterator end() const noexcept { return members_.end(); }

  // Hands the members over in key order, for conversions that consume the object.
  std::vector<JsonMember> release() && noexcept { return std::move(members_); }

  friend bool operator==(const JsonObject& a, const JsonObject& b);

 private:
  std::vector<JsonMember> members_;
};

enum class JsonKind : std::uint8_t { Null, Bool, Number, String, Array, Object };

class JsonValue {
 public:
  using Storage = std::variant<std::monostate, bool, JsonNumber, JsonString, JsonArray, JsonObject>;

  JsonValue() noexcept = default;  // null
  explicit JsonValue(std::nullptr_t) noexcept {}
  // Only a real bool: a pointer or an int must not quietly become a boolean.
  template <class B>
    requires std::same_as<B, bool>
  explicit JsonValue(B value) noexcept : storage_(value) {}
  explicit JsonValue(JsonNumber number) noexcept : storage_(std::move(number)) {}
  explicit JsonValue(JsonString text) noexcept : storage_(std::move(text)) {}
  explicit JsonValue(const char* text) : storage_(JsonString(text)) {}
  explicit JsonValue(JsonArray elements) noexcept : storage_(std::move(elements)) {}
  explicit JsonValue(JsonObject members) noexcept : storage_(std::move(members)) {}

  JsonValue(const JsonValue&) = default;
  JsonValue(JsonValue&&) noexcept = default;
  JsonValue& operator=(const JsonValue&) = default;
  JsonValue& operator=(JsonValue&&) noexcept = default;
  // Values built in code (not read from text) may nest without limit; tearing one down must not
  // overflow the stack.
  ~JsonValue();

  JsonKind kind() const noexcept { return static_cast<JsonKind>(storage_.index()); }
  bool is_null() const noexcept { return kind() == JsonKind::Null; }
  bool is_bool() const noexcept { return kind() == JsonKind::Bool; }
  bool is_number() const noexcept { return kind() == JsonKind::Number; }
  bool is_string() const noexcept { return kind() == JsonKind::String; }
  bool is_array() const noexcept { return kind() == JsonKind::Array; }
  bool is_object() const noexcept { return kind() == JsonKind::Object; }

  // Each accessor gives the payload when the value is of that kind, else null.
  const bool* as_bool() const noexcept { return std::get_if<bool>(&storage_); }
  const JsonNumber* as_number() const noexcept { return std::get_if<JsonNumber>(&storage_); }
  const JsonString* as_string() const noexcept { return std::get_if<JsonString>(&storage_); }
  const JsonArray* as_array() const noexcept { return std::get_if<JsonArray>(&storage_); }
  JsonArray* as_array() noexcept { return std::get_if<JsonArray>(&storage_); }
  const JsonObject* as_object() const noexcept { return std::get_if<JsonObject>(&storage_); }
  JsonObject* as_object() noexcept { return std::get_if<JsonObject>(&storage_); }

  // For std::visit, and for consuming conversions that move the payload out.
  const Storage& storage() const& noexcept { return storage_; }
  Storage&& storage() && noexcept { return std::move(storage_); }

  friend bool operator==(const JsonValue& a, const JsonValue& b);

 private:
  Storage storage_;
};

struct JsonMember {
  std::string key;
  JsonValue value;

  friend bool operator==(const JsonMember&, const JsonMember&) = default;
};

}  // namespace qel::types

#include "core/types/json/json_value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace qel::types {
namespace {

JsonValue number(const char* text) { return JsonValue(JsonNumber(text)); }

std::vector<std::string> keys_of(const JsonObject& object) {
  std::vector<std::string> keys;
  for (const JsonMember& member : object) {
    keys.push_back(member.key);
  }
  return keys;
}

struct OrderCase {
  std::vector<std::string> inserted;
  std::vector<std::string> expected;
};

// Unsigned byte order, shorter prefix first, each key once.
const OrderCase order_cases[] = {
    {{"b", "a", "B", "ab"}, {"B", "a", "ab", "b"}},
    {{"z", "\xc3\xa9", "a"}, {"a", "z", "\xc3\xa9"}},  // bytes above 0x7F sort after ASCII
    {{"abc", "ab", "", "a"}, {"", "a", "ab", "abc"}},
    {{std::string("a\0b", 3), "a"}, {"a", std::string("a\0b", 3)}},
    {{"a", "b", "c"}, {"a", "b", "c"}},
    {{"x", "x", "x"}, {"x"}},
    {{}, {}},
};

TEST(JsonObjectTest, MembersComeInByteOrderOfKeys) {
  for (const OrderCase& row : order_cases) {
    std::vector<JsonMember> members;
    JsonObject inserted_one_by_one;
    for (const std::string& key : row.inserted) {
      members.push_back(JsonMember{key, JsonValue()});
      inserted_one_by_one.insert(key, JsonValue());
    }
    EXPECT_EQ(keys_of(JsonObject(std::move(members))), row.expected);
    EXPECT_EQ(keys_of(inserted_one_by_one), row.expected);
  }
}

TEST(JsonObjectTest, BulkConstructionKeepsTheLastOfRepeatedKeys) {
  std::vector<JsonMember> members;
  members.push_back({"a", number("1")});
  members.push_back({"b", number("2")});
  members.push_back({"a", number("3")});
  members.push_back({"c", number("4")});
  members.push_back({"b", number("5")});
  members.push_back({"a", number("6")});
  const JsonObject object(std::move(members));
  ASSERT_EQ(object.size(), 3u);
  EXPECT_EQ(*object.find("a"), number("6"));
  EXPECT_EQ(*object.find("b"), number("5"));
  EXPECT_EQ(*object.find("c"), number("4"));
}

TEST(JsonObjectTest, InsertReplacesAndFindLooksUp) {
  JsonObject object;
  EXPECT_TRUE(object.insert("k", number("1")));
  EXPECT_TRUE(object.insert("a", JsonValue(true)));
  EXPECT_FALSE(object.insert("k", number("2")));
  EXPECT_EQ(object.size(), 2u);
  EXPECT_EQ(*object.find("k"), number("2"));
  EXPECT_EQ(object.find("missing"), nullptr);
  EXPECT_EQ(object.find(""), nullptr);

  *object.find("a") = JsonValue("changed");
  EXPECT_EQ(*object.find("a"), JsonValue("changed"));

  std::vector<JsonMember> released = std::move(object).release();
  ASSERT_EQ(released.size(), 2u);
  EXPECT_EQ(released[0].key, "a");
  EXPECT_EQ(released[1].key, "k");
}

TEST(JsonValueTest, KindsAndAccessors) {
  const JsonValue values[] = {JsonValue(),
                              JsonValue(false),
                              number("1.50"),
                              JsonValue("text"),
                              JsonValue(JsonArray{}),
                              JsonValue(JsonObject{})};
  const JsonKind kinds[] = {JsonKind::Null,   JsonKind::Bool,  JsonKind::Number,
                            JsonKind::String, JsonKind::Array, JsonKind::Object};
  for (std::size_t index = 0; index < std::size(values); ++index) {
    const JsonValue& value = values[index];
    EXPECT_EQ(value.kind(), kinds[index]);
    EXPECT_EQ(value.is_null(), kinds[index] == JsonKind::Null);
    EXPECT_EQ(value.as_bool() != nullptr, kinds[index] == JsonKind::Bool);
    EXPECT_EQ(value.as_number() != nullptr, kinds[index] == JsonKind::Number);
    EXPECT_EQ(value.as_string() != nullptr, kinds[index] == JsonKind::String);
    EXPECT_EQ(value.as_array() != nullptr, kinds[index] == JsonKind::Array);
    EXPECT_EQ(value.as_object() != nullptr, kinds[index] == JsonKind::Object);
    for (std::size_t other = 0; other < std::size(values); ++other) {
      EXPECT_EQ(value == values[other], index == other);
    }
  }
  EXPECT_TRUE(JsonValue(nullptr).is_null());
  EXPECT_EQ(*values[1].as_bool(), false);
  EXPECT_EQ(values[2].as_number()->text(), "1.50");
  EXPECT_EQ(*values[3].as_string(), "text");
}

TEST(JsonValueTest, EqualityIsStructural) {
  // Numbers compare as texts: the document model keeps what was written.
  EXPECT_NE(number("1.0"), number("1"));
  EXPECT_EQ(number("1.0"), number("1.0"));

  JsonObject first;
  first.insert("b", number("2"));
  first.insert("a", JsonValue(JsonArray{JsonValue(), JsonValue("x")}));
  JsonObject second;
  second.insert("a", JsonValue(JsonArray{JsonValue(), JsonValue("x")}));
  second.insert("b", number("2"));
  EXPECT_EQ(JsonValue(first), JsonValue(second));

  second.insert("b", number("3"));
  EXPECT_NE(JsonValue(first), JsonValue(second));
  EXPECT_NE(JsonValue(JsonArray{JsonValue()}), JsonValue(JsonArray{JsonValue(), JsonValue()}));
}

TEST(JsonNumberTest, IntegersBecomeTheirDigits) {
  EXPECT_EQ(JsonNumber::from_unsigned(0).text(), "0");
  EXPECT_EQ(JsonNumber::from_unsigned(std::numeric_limits<std::uint64_t>::max()).text(),
            "18446744073709551615");
  EXPECT_EQ(JsonNumber::from_signed(-42).text(), "-42");
  EXPECT_EQ(JsonNumber::from_signed(std::numeric_limits<std::int64_t>::min()).text(),
            "-9223372036854775808");
}

}  // namespace
}  // namespace qel::types

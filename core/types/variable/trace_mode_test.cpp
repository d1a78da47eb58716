#include "core/types/variable/trace_mode.h"

#include <gtest/gtest.h>

#include "core/types/json/json_writer.h"
#include "core/types/variable/test_values.h"

namespace qel::types {
namespace {

using testing::value_of;

std::string text_of(const JsonValue& value) {
  std::string text;
  write_json_text(value, text);
  return text;
}

std::string compact(const Variable& value) {
  std::string text;
  write_variable_json(value, text);
  return text;
}

class DisplayDate final : public DynamicVariable {
 public:
  void display(std::string& out) const override { out += "2024-03-01"; }
  std::string_view type_name() const override { return "date"; }
  JsonValue to_value() const override { return JsonValue("2024-03-01"); }
};

TEST(VariableWriters, NormaliseNumbersAndEscapeStrings) {
  struct Case {
    const char* value;
    const char* written;
  } cases[] = {
      {"2.500", "2.5"},
      {"0.00", "0"},
      {"1E+3", "1000"},
      {"-0.0", "0"},
      {R"("q\"b\\t\t\u0001")", R"("q\"b\\t\t\u0001")"},
      {R"("é/")", R"("é/")"},
      {"[1,[],{}]", "[1,[],{}]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compact(value_of(c.value)), c.written);
    EXPECT_EQ(text_of(variable_to_json_value(value_of(c.value))), c.written);
  }
}

TEST(VariableWriters, JsonValuesSortKeysWhileCompactTextFollowsTheMap) {
  Variable value = value_of(R"({"b":1,"a":2})");
  EXPECT_EQ(text_of(variable_to_json_value(value)), R"({"a":2,"b":1})");
  const std::string text = compact(value);
  EXPECT_TRUE(text == R"({"b":1,"a":2})" || text == R"({"a":2,"b":1})") << text;
}

TEST(VariableWriters, DynamicValuesAreWrittenAsTheirDisplayText) {
  Variable date(make_dynamic<DisplayDate>());
  EXPECT_EQ(compact(date), R"("2024-03-01")");
  EXPECT_EQ(text_of(variable_to_json_value(date)), R"("2024-03-01")");
}

TEST(TraceMode, EachModeGivesItsForm) {
  const Variable value = value_of(R"({"a":[1,2.50]})");
  struct Case {
    TraceMode mode;
    const char* json;
  } cases[] = {
      {TraceMode::None, "null"},
      {TraceMode::Default, R"({"a":[1,2.5]})"},
      {TraceMode::String, R"("{\"a\":[1,2.5]}")"},
      {TraceMode::Reference, R"({"$root":{"a":[1,2.5]}})"},
      {TraceMode::ReferenceString, R"("{\"$root\":{\"a\":[1,2.5]}}")"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_of(serialize_by_trace_mode(c.mode, value)), c.json)
        << static_cast<int>(c.mode);
  }
}

class BrokenDynamic final : public DynamicVariable {
 public:
  void display(std::string& out) const override { out += "broken"; }
  std::string_view type_name() const override { return "date"; }
  JsonValue to_value() const override { return JsonValue(JsonNumber("1e999")); }
};

TEST(TraceMode, ReferenceModesFallBackWhenTheFormFails) {
  const Variable value = variable_from_array({Variable(make_dynamic<BrokenDynamic>())});
  EXPECT_EQ(text_of(serialize_by_trace_mode(TraceMode::Reference, value)), "null");
  EXPECT_EQ(text_of(serialize_by_trace_mode(TraceMode::ReferenceString, value)), R"("")");
  EXPECT_EQ(text_of(serialize_by_trace_mode(TraceMode::Default, value)), R"(["broken"])");
}

}  // namespace
}  // namespace qel::types

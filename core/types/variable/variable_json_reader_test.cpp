#include "core/types/variable/variable_json_reader.h"

#include <gtest/gtest.h>

#include "core/types/variable/test_values.h"

namespace qel::types {
namespace {

using testing::display;

std::string read_shown(std::string_view text) {
  auto read = variable_from_json_document(text);
  return read ? display(*read) : read.error().display();
}

TEST(VariableJsonReader, ReadsValuesWithExactNumbers) {
  struct Case {
    std::string_view text;
    std::string_view shown;
  } cases[] = {
      {"[1, 2.50, -0, -9223372036854775808]", "[1,2.50,0,-9223372036854775808]"},
      {"12345678901234567890", "12345678901234567890"},
      {"-9223372036854775809", "-9223372036854775809"},
      {"18446744073709551615", "18446744073709551615"},
      {"0.1234567890123456789012345678", "0.1234567890123456789012345678"},
      {"0.12345678901234567890123456789e0", "0.1234567890123456789012345679"},
      {R"({"a": 1, "a": 2})", R"({"a":2})"},
      {"  \t\r\n true \n", "true"},
      {R"("\u00e9\ud83d\ude00")", "\"\xc3\xa9\xf0\x9f\x98\x80\""},
      {R"({"marker": {"x": 1}})", R"({"marker":{"x":1}})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_shown(c.text), c.shown) << c.text;
  }
}

TEST(VariableJsonReader, ReportsPositionedErrors) {
  struct Case {
    std::string_view text;
    std::string_view error;
  } cases[] = {
      {"1e400", "invalid number at line 1 column 1"},
      {"79228162514264337593543950336", "invalid number at line 1 column 1"},
      {"[1,\n 1e400]", "invalid number at line 2 column 2"},
      {"nul", "EOF while parsing a value at line 1 column 4"},
      {"nulx", "expected ident at line 1 column 4"},
      {"xyz", "expected value at line 1 column 1"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"", "EOF while parsing a value at line 1 column 1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_shown(c.text), c.error) << c.text;
  }
}

TEST(VariableJsonReader, NestingBudgetRefusesThe128thLevel) {
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(variable_from_json_document(nested(127)));
  auto refused = variable_from_json_document(nested(128));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "recursion limit exceeded");

  auto very_deep = variable_from_json_document(std::string(100000, '{'));
  ASSERT_FALSE(very_deep);
  EXPECT_EQ(very_deep.error().message, "key must be a string");
  auto very_deep_arrays = variable_from_json_document(nested(100000));
  ASSERT_FALSE(very_deep_arrays);
  EXPECT_EQ(very_deep_arrays.error().message, "recursion limit exceeded");
}

TEST(VariableJsonReader, LeavesTheReaderAfterTheValue) {
  JsonReader reader(std::string_view("[1] tail"));
  auto first = variable_from_json_text(reader);
  ASSERT_TRUE(first);
  EXPECT_EQ(display(*first), "[1]");
  EXPECT_EQ(reader.offset(), 3u);
}

TEST(VariableJsonReader, AgreesWithTheJsonValueRoad) {
  for (std::string_view text :
       {R"({"a":[1,2.50,{"b":null}],"c":"d","e":-0.0,"f":1.5e3})", "[]", "\"x\"",
        "[-12345678901234567890.5e-3]"}) {
    auto direct = variable_from_json_document(text);
    auto via_value = read_json_document(text);
    ASSERT_TRUE(direct && via_value) << text;
    auto converted = variable_from_json(std::move(*via_value));
    ASSERT_TRUE(converted);
    EXPECT_TRUE(variable_equals(*direct, *converted)) << text;
    EXPECT_EQ(display(*direct).size(), display(*converted).size()) << text;
  }
}

TEST(VariableJsonReader, BytesMustBeUtf8) {
  const std::string bad = "\"\xff\"";
  auto read = variable_from_json_document(std::as_bytes(std::span(bad.data(), bad.size())));
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message, "invalid unicode code point");
}

TEST(ScriptLog, BecomesATraceObject) {
  std::vector<JsonValue> log;
  log.emplace_back("a");
  log.emplace_back(JsonNumber("1.50"));
  JsonObject entry;
  entry.insert("b", JsonValue());
  log.emplace_back(std::move(entry));
  auto trace = script_log_to_variable(log);
  ASSERT_TRUE(trace);
  EXPECT_EQ(display(*trace), R"({"log":["a",1.50,{"b":null}]})");

  auto empty = script_log_to_variable({});
  ASSERT_TRUE(empty);
  EXPECT_EQ(display(*empty), R"({"log":[]})");

  std::vector<JsonValue> bad;
  bad.emplace_back(JsonNumber("1e99"));
  EXPECT_FALSE(script_log_to_variable(bad));
}

}  // namespace
}  // namespace qel::types

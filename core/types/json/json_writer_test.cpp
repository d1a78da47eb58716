#include "core/types/json/json_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "core/types/json/json_reader.h"

namespace qel::types {
namespace {

struct EscapeCase {
  std::string text;
  std::string written;
};

const EscapeCase escape_cases[] = {
    {"", R"("")"},
    {"plain", R"("plain")"},
    {"a\"b", R"("a\"b")"},
    {"back\\slash", R"("back\\slash")"},
    {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
    {std::string("\0", 1), R"("\u0000")"},
    {"\x01\x0b\x0e\x1f", R"("\u0001\u000b\u000e\u001f")"},
    {"\"\\\t\x01", R"("\"\\\t\u0001")"},
    {" !/~\x7f", "\" !/~\x7f\""},  // slash and DEL stay as they are
    {"caf\xc3\xa9 \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xf0\x9f\x98\x80\""},
    {"x\ny\n", R"("x\ny\n")"},
};

TEST(JsonWriterTest, StringsAreEscapedByTheTable) {
  for (const EscapeCase& row : escape_cases) {
    std::string out = "prefix:";
    append_json_string(out, row.text);
    EXPECT_EQ(out, "prefix:" + row.written) << row.written;
  }
}

TEST(JsonWriterTest, EveryControlByteIsEscaped) {
  for (int byte = 0; byte < 0x20; ++byte) {
    std::string out;
    append_json_string(out, std::string(1, static_cast<char>(byte)));
    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(out[1], '\\') << byte;
    // Reading the escaped text back gives the byte again.
    const auto read = read_json_document(out);
    ASSERT_TRUE(read.has_value()) << out;
    EXPECT_EQ(*read, JsonValue(std::string(1, static_cast<char>(byte)))) << out;
  }
}

std::string text_of(const JsonValue& value) {
  std::string out;
  write_json_text(value, out);
  return out;
}

TEST(JsonWriterTest, CompactTextOfBuiltValues) {
  JsonObject object;
  object.insert("b", JsonValue(JsonNumber("2.50")));
  object.insert("a", JsonValue(JsonArray{JsonValue(), JsonValue(true), JsonValue(false)}));
  object.insert("c\"", JsonValue(JsonObject{}));
  object.insert("B", JsonValue(JsonArray{}));
  EXPECT_EQ(text_of(JsonValue(object)), R"({"B":[],"a":[null,true,false],"b":2.50,"c\"":{}})");
  EXPECT_EQ(text_of(JsonValue(JsonNumber("1E+3"))), "1E+3");
  EXPECT_EQ(text_of(JsonValue("line\nbreak")), R"("line\nbreak")");
}

struct RoundTripCase {
  std::string document;
  std::string compact;
};

const RoundTripCase round_trip_cases[] = {
    {"null", "null"},
    {" true ", "true"},
    {"-0", "-0"},
    {"[1, 2.50, -0, -9223372036854775808, 1e400, 1E+3]",
     "[1,2.50,-0,-9223372036854775808,1e400,1E+3]"},
    {R"({"b": 1, "a": {"y": [], "x": {}}, "B": "\u00e9\/\ud83d\ude00"})",
     "{\"B\":\"\xc3\xa9/\xf0\x9f\x98\x80\",\"a\":{\"x\":{},\"y\":[]},\"b\":1}"},
    {R"({"a": 1, "a": 2})", R"({"a":2})"},
    {R"(["\"\\\b\f\n\r\t\u0001\u001F"])", R"(["\"\\\b\f\n\r\t\u0001\u001f"])"},
    {"[[[[[]]]], {\"\": [{}]}]", "[[[[[]]]],{\"\":[{}]}]"},
};

TEST(JsonWriterTest, TextToValueToTextToValueRoundTrips) {
  for (const RoundTripCase& row : round_trip_cases) {
    const auto first = read_json_document(row.document);
    ASSERT_TRUE(first.has_value()) << row.document << ": " << first.error().display();
    const std::string written = text_of(*first);
    EXPECT_EQ(written, row.compact) << row.document;
    const auto second = read_json_document(written);
    ASSERT_TRUE(second.has_value()) << written;
    EXPECT_EQ(*second, *first) << row.document;
    EXPECT_EQ(text_of(*second), written);
  }
}

}  // namespace
}  // namespace qel::types

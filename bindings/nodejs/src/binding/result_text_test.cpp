#include "bindings/nodejs/src/binding/result_text.h"

#include <gtest/gtest.h>

#include <string>

#include "core/types/json/json_reader.h"

namespace qel::bindings {
namespace {

std::string written(const std::string& json) {
  auto value = types::read_json_document(json);
  if (!value) return "unreadable: " + value.error().display();
  auto text = write_result_text(*value);
  return text ? *text : "refused: " + text.error();
}

struct ResultCase {
  std::string json;
  std::string text;
};

// What JSON.parse then reads is what json_to_js makes of the same value.
TEST(WriteResultText, WritesWhatJsonParseReadsAsTheResult) {
  const ResultCase cases[] = {
      {R"({"b":1,"a":[true,null,"x\n\u0001"],"__proto__":{}})",
       R"({"__proto__":{},"a":[true,null,"x\n\u0001"],"b":1})"},
      {"[0.1,-12.5,1e+21,9223372036854775807,-9223372036854775808]",
       "[0.1,-12.5,1e+21,9223372036854775807,-9223372036854775808]"},
      // From 2^63 on, a double would lose the digits: they become a string.
      {"[9223372036854775808,18446744073709551615]",
       R"(["9223372036854775808","18446744073709551615"])"},
      // Past the 64-bit ranges JSON.parse reads the text as the nearest double, as json_to_js
      // does.
      {"[18446744073709551616,-9223372036854775809,100000000000000000000]",
       "[18446744073709551616,-9223372036854775809,100000000000000000000]"},
      {"[1e400]", "refused: Number 1e400 has no JavaScript form: it lies beyond the range of a double"},
  };
  for (const ResultCase& row : cases) EXPECT_EQ(written(row.json), row.text) << row.json;
}

TEST(WriteResultText, RefusesResultsNestedDeeperThanValuesMay) {
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_EQ(written(nested(127)), nested(127));
  // The reader itself stops at 127 levels; a deeper value comes from an evaluation.
  types::JsonValue deep{types::JsonArray{}};
  for (int level = 1; level < 128; ++level) deep = types::JsonValue(types::JsonArray{deep});
  auto text = write_result_text(deep);
  ASSERT_FALSE(text.has_value());
  EXPECT_EQ(text.error(), "Result nests deeper than 127 levels");
}

}  // namespace
}  // namespace qel::bindings

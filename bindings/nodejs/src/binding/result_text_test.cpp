#include "bindings/nodejs/src/binding/result_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "core/engine/response/response_json.h"
#include "core/expression/isolate/entry_points.h"
#include "core/types/json/json_reader.h"
#include "core/types/json/json_writer.h"
#include "core/types/variable/variable_json_reader.h"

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

// The response written straight from its values is, byte for byte and refusal for refusal,
// the text of its success JSON.
struct ResponseCase {
  std::string name;
  types::Variable result;
  types::TraceMode mode = types::TraceMode::None;
  bool refused = false;
  // Holds numbers that JavaScript gets another form of: the compact text differs there.
  bool js_forms = false;
};

types::Variable variable(const std::string& json) {
  return *types::variable_from_json_document(json);
}

types::Variable expression_value(const std::string& source) {
  return *expression::evaluate_expression(source, types::variable_empty_object());
}

types::Variable nested_arrays(int depth) {
  types::Variable value = types::variable_from_array({});
  for (int level = 1; level < depth; ++level) value = types::variable_from_array({value});
  return value;
}

engine::DecisionGraphResponse response_of(const ResponseCase& row) {
  std::optional<engine::TraceMap> trace;
  if (row.mode != types::TraceMode::None) {
    trace.emplace();
    trace->record(engine::NodeTrace{row.result, row.result, types::SharedString("N"),
                                    types::SharedString("n"), "1.5µs", variable(R"({"b":1,"a":2})"), 0});
  }
  return engine::DecisionGraphResponse{"12.5µs", row.result, std::move(trace)};
}

TEST(WriteResponseText, IsTheTextOfTheResponseJson) {
  const ResponseCase cases[] = {
      {"keys out of order, escapes", variable(R"({"b":1,"a":[true,null,"x\n\u0001\"é"],"__proto__":{},"":0})")},
      {"keys to escape, and a text longer than the first room",
       variable(R"({"k\"\n":1,"\\":[")" + std::string(600, 'x') + R"(","\t"],"z":"\u001f"})")},
      {"keys sharing prefixes", variable(R"({"ab":1,"a":2,"b":3,"aa":4,"A":5,"\u00e9":6,"z":7})")},
      {"more members than fit unsorted in place",
       variable(R"({"q":1,"p":2,"o":3,"n":4,"m":5,"l":6,"k":7,"j":8,"i":9,"h":10,"g":11,"f":12,)"
                R"("e":13,"d":14,"c":15,"b":16,"a":17,"nested":{"y":[{"b":0,"a":1}],"x":null}})")},
      {"numbers", variable("[0,-0.5,1.25,12.500,9223372036854775807,-9223372036854775808,"
                           "9223372036854775808,18446744073709551615,18446744073709551616,"
                           "79228162514264337593543950335,-79228162514264337593543950335,0.0000001]"),
       types::TraceMode::None, false, true},
      {"a scalar", variable(R"("text")")},
      {"null", types::Variable()},
      {"a date and an interval", expression_value(R"({b: d("2024-01-31"), a: [1..10)})")},
      {"as deep as a result may nest", nested_arrays(126)},
      {"one level too deep", nested_arrays(127), types::TraceMode::None, true},
      {"deep inside an object", variable(std::string(R"({"a":)") + std::string(126, '[') +
                                         std::string(126, ']') + "}"), types::TraceMode::None, true},
      {"default trace", variable(R"({"b":[1,{"d":2,"c":3}],"a":"x"})"), types::TraceMode::Default},
      {"string trace", variable(R"({"b":[1],"a":"x"})"), types::TraceMode::String},
      {"reference trace", variable(R"({"b":[1],"a":"x"})"), types::TraceMode::Reference},
      {"reference string trace", variable(R"({"b":[1],"a":"x"})"), types::TraceMode::ReferenceString},
      {"trace too deep", nested_arrays(126), types::TraceMode::Default, true},
  };
  for (const ResponseCase& row : cases) {
    const auto expected = write_result_text(engine::response_json(response_of(row), row.mode));
    const auto written = write_response_text(response_of(row), row.mode);
    EXPECT_EQ(written, expected) << row.name;
    EXPECT_EQ(written.has_value(), !row.refused) << row.name;
    // And, apart from those numbers, the engine's own compact text of the same JSON.
    if (written && !row.js_forms) {
      std::string compact;
      types::write_json_text(engine::response_json(response_of(row), row.mode), compact);
      EXPECT_EQ(*written, compact) << row.name;
    }
  }
}

}  // namespace
}  // namespace qel::bindings

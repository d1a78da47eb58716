#include "core/types/variable/json_conversion.h"

#include <gtest/gtest.h>

#include "core/types/json/json_reader.h"
#include "core/types/json/json_writer.h"
#include "core/types/variable/test_values.h"

namespace qel::types {
namespace {

using testing::display;
using testing::value_of;

JsonValue json_of(std::string_view text) {
  auto read = read_json_document(text);
  EXPECT_TRUE(read) << text;
  return read ? std::move(*read) : JsonValue();
}

std::string text_of(const JsonValue& value) {
  std::string text;
  write_json_text(value, text);
  return text;
}

class JsonDate final : public DynamicVariable {
 public:
  void display(std::string& out) const override { out += "2024-03-01T00:00:00Z"; }
  std::string_view type_name() const override { return "date"; }
  JsonValue to_value() const override { return JsonValue("2024-03-01T00:00:00Z"); }
};

TEST(VariableFromJson, KeepsNumberScalesAndKinds) {
  struct Case {
    const char* json;
    const char* display;
  } cases[] = {
      {R"([null,true,1.50,"t",{"k":[]}])", R"([null,true,1.50,"t",{"k":[]}])"},
      {"1.500e2", "150.0"},
      {"1.50e-2", "0.0150"},
      {"-0.0", "0.0"},
      {"1E+3", "1000"},
      {"79228162514264337593543950335", "79228162514264337593543950335"},
  };
  for (const Case& c : cases) {
    auto consumed = variable_from_json(json_of(c.json));
    auto borrowed = variable_from_json_ref(json_of(c.json));
    auto from_graph = variable_from_json_graph(json_graph_of(json_of(c.json)));
    ASSERT_TRUE(consumed && borrowed && from_graph) << c.json;
    EXPECT_EQ(display(*consumed), c.display);
    EXPECT_EQ(display(*borrowed), c.display);
    EXPECT_EQ(display(*from_graph), c.display);
  }
}

// {"l": x, "r": x} at each of 64 levels: 64 objects, each the one container both members of the
// level above hold, where a tree would hold 2^64 leaves.
TEST(VariableFromJsonGraph, RepeatedContainersStayShared) {
  JsonGraph graph;
  JsonGraph::Index below = graph.add_scalar(JsonValue(JsonNumber("1")));
  for (int level = 0; level < 64; ++level) {
    const JsonGraph::Index at = graph.add_container();
    graph.set_object(at, {{"l", below}, {"r", below}});
    below = at;
  }
  graph.set_root(below);
  auto converted = variable_from_json_graph(graph);
  ASSERT_TRUE(converted);
  Variable level = *converted;
  for (int depth = 0; depth < 64; ++depth) {
    Variable left;
    Variable right;
    {
      auto members = (*level.as_object())->read();
      ASSERT_TRUE(members->contains("l") && members->contains("r"));
      left = *members->find("l");
      right = *members->find("r");
    }
    if (depth == 63) {
      EXPECT_TRUE(left.is_number() && right.is_number());
      break;
    }
    ASSERT_TRUE(left.is_object() && right.is_object());
    EXPECT_EQ(left.as_object()->get(), right.as_object()->get());
    level = left;
  }
}

TEST(VariableFromJson, AnUnreadableNumberAnywhereFailsTheWhole) {
  for (const char* json : {"1e400", R"({"a":[1,2,79228162514264337593543950336]})",
                           "[0.12345678901234567890123456789]"}) {
    auto converted = variable_from_json(json_of(json));
    ASSERT_FALSE(converted) << json;
    EXPECT_EQ(json_conversion_error_text(converted.error()), "invalid number");
    auto from_graph = variable_from_json_graph(json_graph_of(json_of(json)));
    ASSERT_FALSE(from_graph) << json;
    EXPECT_EQ(from_graph.error(), JsonConversionError::InvalidNumber);
  }
}

TEST(VariableIntoJson, SortsKeysAndNormalisesNumbers) {
  struct Case {
    const char* value;
    const char* json;
  } cases[] = {
      {R"({"b":1,"a":2,"B":3,"ab":4})", R"({"B":3,"a":2,"ab":4,"b":1})"},
      {"[1.50,100,0.050,-2.500,0.000,-0.00]", "[1.5,100,0.05,-2.5,0,0]"},
      {R"({"z":{"y":1,"x":[true,null]}})", R"({"z":{"x":[true,null],"y":1}})"},
      {R"("a\"b")", R"("a\"b")"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_of(variable_into_json(value_of(c.value))), c.json);
    EXPECT_EQ(text_of(variable_to_json(value_of(c.value))), c.json);
  }
}

TEST(VariableIntoJson, DynamicValuesGiveTheirJsonForm) {
  EXPECT_EQ(text_of(variable_to_json(Variable(make_dynamic<JsonDate>()))),
            R"("2024-03-01T00:00:00Z")");
}

TEST(VariableIntoJson, SharedContainersAreLeftUntouched) {
  Variable shared = value_of(R"({"list":[1,2,{"k":"v"}]})");
  Variable holder = variable_from_array({shared, shared});
  const std::string before = display(shared);

  EXPECT_EQ(text_of(variable_into_json(holder)),
            R"([{"list":[1,2,{"k":"v"}]},{"list":[1,2,{"k":"v"}]}])");
  EXPECT_EQ(display(shared), before);
  EXPECT_EQ(display(holder), "[" + before + "," + before + "]");

  // Handing over the last reference lets the conversion take the containers over.
  Variable sole = value_of(R"({"a":[1,2]})");
  EXPECT_EQ(text_of(variable_into_json(std::move(sole))), R"({"a":[1,2]})");
}

TEST(VariableJsonRoundTrip, DeepValuesConvertBothWays) {
  Variable value = value_of("1");
  for (int i = 0; i < 100000; ++i) {
    value = variable_from_array({std::move(value)});
  }
  JsonValue json = variable_to_json(value);
  auto back = variable_from_json_ref(json);
  ASSERT_TRUE(back);
  EXPECT_TRUE(variable_equals(*back, value));
}

}  // namespace
}  // namespace qel::types

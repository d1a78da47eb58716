#include "core/types/json/json_graph.h"

#include <gtest/gtest.h>

#include <string>

#include "core/types/json/json_reader.h"
#include "core/types/json/json_writer.h"

namespace qel::types {
namespace {

std::string text_of(const JsonValue& value) {
  std::string out;
  write_json_text(value, out);
  return out;
}

// {"l": x, "r": x} at each of `levels` levels over a leaf 1: 2^(levels+1) - 1 values as a tree.
JsonGraph doubling(int levels) {
  JsonGraph graph;
  JsonGraph::Index below = graph.add_scalar(JsonValue(JsonNumber("1")));
  for (int level = 0; level < levels; ++level) {
    const JsonGraph::Index at = graph.add_container();
    graph.set_object(at, {{"r", below}, {"l", below}});
    below = at;
  }
  graph.set_root(below);
  return graph;
}

TEST(JsonGraph, TreesComeBackAsTheyWent) {
  for (const std::string_view text :
       {R"(null)", R"("x")", R"([])", R"({})", R"([1,[2,{"a":null,"b":[true,"t"]}],{}])",
        R"({"":0,"a":{"b":{"c":[1.50,-2e3]}},"\u00e9":1,"z":[]})"}) {
    auto value = read_json_document(text);
    ASSERT_TRUE(value.has_value()) << text;
    const std::optional<JsonValue> again = json_graph_of(*value).expand(1000);
    ASSERT_TRUE(again.has_value()) << text;
    EXPECT_EQ(text_of(*again), text_of(*value));
  }
  EXPECT_EQ(text_of(*JsonGraph().expand(1)), "null");
}

TEST(JsonGraph, ObjectsSortTheirMembersAndKeepTheLastOfARepeatedKey) {
  JsonGraph graph;
  const JsonGraph::Index one = graph.add_scalar(JsonValue(JsonNumber("1")));
  const JsonGraph::Index two = graph.add_scalar(JsonValue(JsonNumber("2")));
  const JsonGraph::Index object = graph.add_container();
  graph.set_object(object, {{"b", one}, {"\xc3\xa9", one}, {"a", one}, {"b", two}});
  graph.set_root(object);
  EXPECT_EQ(text_of(*graph.expand(10)), "{\"a\":1,\"b\":2,\"\xc3\xa9\":1}");
}

// A repeated container is copied at each place when written out as a tree, and the budget
// counts every copy, before any is made.
TEST(JsonGraph, ExpansionCountsEachPlaceAndStopsAtTheBudget) {
  EXPECT_EQ(text_of(*doubling(2).expand(7)),
            R"({"l":{"l":1,"r":1},"r":{"l":1,"r":1}})");
  EXPECT_FALSE(doubling(2).expand(6).has_value());
  // 2^101 values: refused at once, nothing built.
  EXPECT_FALSE(doubling(100).expand(std::uint64_t{1} << 24).has_value());
}

}  // namespace
}  // namespace qel::types

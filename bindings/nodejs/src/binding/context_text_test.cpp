#include "bindings/nodejs/src/binding/context_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/types/json/json_writer.h"

namespace qel::bindings {
namespace {

using Repeat = ContextText::Repeat;

// The graph written out as a tree, or the reading's error.
std::string expanded(const ContextText& context, WholeNumbers whole = WholeNumbers::AsPrinted) {
  auto graph = read_context_text(context, whole);
  if (!graph) return "error: " + graph.error();
  auto tree = graph->expand(1000);
  if (!tree) return "too large";
  std::string text;
  types::write_json_text(*tree, text);
  return text;
}

struct TextCase {
  const char* name;
  ContextText context;
  std::string expected;
};

TEST(ReadContextText, GivesTheGraphTheTextDescribes) {
  const TextCase cases[] = {
      {"members sorted by key", {R"({"b":1,"a":[true,null,"x\n"]})", {}},
       R"({"a":[true,null,"x\n"],"b":1})"},
      {"a scalar root", {R"("text")", {}}, R"("text")"},
      // Integers within the 32-bit ranges as they are; every other number as the text its
      // double gives, whatever form JavaScript wrote it in.
      {"numbers",
       {"[0,4294967295,-2147483648,4294967296,-2147483649,0.1,1e-7,1.5e+21,1152921504606847000]",
        {}},
       "[0,4294967295,-2147483648,4294967296,-2147483649,0.1,1e-07,1.5e+21,1152921504606847000]"},
      // Places count every value written, the root and the containers included: the root (0),
      // "a" (1, the first container below the root), 1 (2), then the repeat (3).
      {"a repeated container", {R"({"a":{"x":1},"b":null})", {Repeat{3, 0}}},
       R"({"a":{"x":1},"b":{"x":1}})"},
      {"a repeat inside a repeated container's sibling",
       {R"([[1],[2],null,[null]])", {Repeat{5, 0}, Repeat{7, 1}}}, "[[1],[2],[1],[[2]]]"},
      {"a repeat of a container not yet opened", {R"([null,[1]])", {Repeat{1, 0}}},
       "error: Repeats without their container"},
      {"a repeat at no null", {R"([[1],2])", {Repeat{3, 0}}},
       "error: Repeats without their container"},
      {"text that is no JSON", {"{", {}}, "error: EOF while parsing an object at line 1 column 2"},
  };
  for (const TextCase& row : cases) {
    EXPECT_EQ(expanded(row.context), row.expected) << row.name;
  }
  // Kept as floating-point numbers instead, whole numbers past the 32-bit ranges are written in
  // scientific form.
  EXPECT_EQ(expanded({"[4294967295,4294967296,1152921504606847000,0.1]", {}},
                     WholeNumbers::FloatingPoint),
            "[4294967295,4.294967296e+09,1.152921504606847e+18,0.1]");
}

TEST(ReadContextText, RepeatsStaySharedInTheGraph) {
  auto graph = read_context_text({R"({"a":{"x":1},"b":null})", {Repeat{3, 0}}});
  ASSERT_TRUE(graph.has_value());
  const auto& root = std::get<types::JsonGraph::Object>(graph->node(graph->root()));
  ASSERT_EQ(root.members.size(), 2u);
  EXPECT_EQ(root.members[0].value, root.members[1].value);
}

// The Variables read straight from a text are those the graph gives, members in the graph's
// order and numbers with its values; the errors are the graph's, reading ones first.
TEST(ContextVariable, ReadsAsTheGraphWouldGiveIt) {
  const ContextText texts[] = {
      {R"({"b":1,"a":[true,null,"x\n"],"é":{"d":2,"c":"two"},"":0})", {}},
      {"[0,4294967295,-2147483648,4294967296,-2147483649,0.1,1e-7,1.5e+21,1152921504606847000,"
       "18446744073709552000,-0,5e-324,1.7976931348623157e+308]",
       {}},
      {R"("text")", {}},
      {"null", {}},
      {R"({"a":{"x":1},"b":null})", {Repeat{3, 0}}},
      {"[1,1e30]", {}},
      {"[1e30,{]", {}},
      {"{", {}},
  };
  for (const ContextText& context : texts) {
    SCOPED_TRACE(context.text);
    auto graph = read_context_text(context);
    const auto through_graph =
        graph ? context_variable(*graph)
              : std::expected<types::Variable, std::string>(
                    std::unexpect, "Failed to read the context: " + graph.error());
    const auto straight = context_variable(context);
    ASSERT_EQ(straight.has_value(), through_graph.has_value());
    if (straight) {
      EXPECT_EQ(types::variable_display_text(*straight),
                types::variable_display_text(*through_graph));
    } else {
      EXPECT_EQ(straight.error(), through_graph.error());
    }
  }
  EXPECT_EQ(context_variable(ContextText{"[1,1e30]", {}}).error(),
            "Failed to convert the context: invalid number");
}

TEST(ReadContextRepeats, ReadsPairsAndStopsAtWhatIsNotOne) {
  const auto same = [](const std::vector<Repeat>& read, const std::vector<Repeat>& expected) {
    if (read.size() != expected.size()) return false;
    for (std::size_t index = 0; index < read.size(); ++index) {
      if (read[index].place != expected[index].place ||
          read[index].container != expected[index].container) {
        return false;
      }
    }
    return true;
  };
  EXPECT_TRUE(same(read_context_repeats(""), {}));
  EXPECT_TRUE(same(read_context_repeats("3,0,10,2,"), {{3, 0}, {10, 2}}));
  EXPECT_TRUE(same(read_context_repeats("3,0,7,"), {{3, 0}}));
  EXPECT_TRUE(same(read_context_repeats("3,x,5,1,"), {}));
}

}  // namespace
}  // namespace qel::bindings

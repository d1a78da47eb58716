#include "core/engine/extensions/evaluation_budget.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/engine/test_support/engine_test_support.h"
#include "core/engine/walk/walk_extensions.h"
#include "core/engine/test_support/threaded_loader.h"
#include "core/engine/walk/evaluate_graph.h"

namespace qel::engine {
namespace {

using test::graph_text;
using test::value;

// The outcome of walking the document with a budget of the test's own.
std::string walk_with(std::shared_ptr<const types::DecisionContent> document,
                      std::shared_ptr<Loader> loader, EvaluationBudget budget,
                      std::string_view context, std::uint8_t max_depth = 5) {
  NodeExtensions extensions = default_node_extensions();
  if (loader) extensions.loader = std::move(loader);
  extensions.budget = std::make_shared<EvaluationBudget>(budget);
  auto graph = build_decision_graph(
      DecisionGraphConfig{std::move(extensions), std::move(document), 0, max_depth, false});
  EXPECT_TRUE(graph.has_value());
  GraphEvaluation outcome = test::run_to_end(evaluate_graph(*graph, value(context)));
  if (outcome) return "ok " + test::variable_text(outcome->result);
  return "error " + outcome.error().display();
}

// Two decision nodes that load the document itself, a switch ending the recursion 12 levels
// down: 2^12 loads from a document of a few lines, each level well under the depth limit.
const std::string fan_out = graph_text(
    {"in:input",
     R"j(s:switch:S:{"hitPolicy":"first","statements":[{"id":"A","condition":"depth < 12"},{"id":"B","condition":""}]})j",
     R"j(x:expression:X:{"expressions":[{"id":"e","key":"depth","value":"depth + 1"}]})j",
     R"j(d1:decision:D1:{"key":"self"})j", R"j(d2:decision:D2:{"key":"self"})j", "out:output"},
    {"in>s", "s>x#A", "s>out#B", "x>d1", "x>d2", "d1>out", "d2>out"});

TEST(EvaluationBudget, NodeRunsAndLoadsOfNestedDecisionsCountTogether) {
  const auto document = test::document(fan_out);
  auto loader = std::make_shared<test::ThreadedLoader>(
      std::map<std::string, std::shared_ptr<const types::DecisionContent>>{{"self", document}});
  // Under the budget the whole fan-out runs.
  EXPECT_EQ(walk_with(document, loader, EvaluationBudget(1'000'000, 1'000'000),
                      R"({"depth":9})", 20),
            R"(ok {"depth":12})");
  // Past it, the evaluation fails instead of doubling its work at every level.
  const std::string stopped =
      walk_with(document, loader, EvaluationBudget(200, 1'000'000), R"({"depth":0})", 20);
  EXPECT_EQ(stopped, "error " + NodeRunLimitExceeded{}.display()) << stopped;
  EXPECT_EQ(NodeRunLimitExceeded{}.display(),
            "Evaluation exceeded its limit of 100000 node runs and decision loads");
}

// Each cell keeps its own step budget, but the steps of all cells of the evaluation come out of
// one budget: past it the table fails with the step-limit error instead of scanning on.
TEST(EvaluationBudget, TableCellsSpendOneBudgetOfTheEvaluation) {
  std::string rules = "[";
  for (int rule = 0; rule < 8; ++rule) {
    rules += std::string(rule ? "," : "") + R"j({"c1":"count([1..2000], # > $) > 5000","o1":"1"})j";
  }
  rules += R"j(,{"c1":"","o1":"2"}])j";
  const std::string table = graph_text(
      {"in:input",
       R"j(t:table:T:{"hitPolicy":"first","inputs":[{"id":"c1","name":"X","field":"x"}],"outputs":[{"id":"o1","name":"Y","field":"y"}],"rules":)j" +
           rules + "}",
       "out:output"},
      {"in>t", "t>out"});
  const auto document = test::document(table);
  EXPECT_EQ(walk_with(document, nullptr, EvaluationBudget(1000, 1'000'000), R"({"x":1})"),
            R"(ok {"y":2})");
  const std::string stopped =
      walk_with(document, nullptr, EvaluationBudget(1000, 20'000), R"({"x":1})");
  EXPECT_TRUE(stopped.starts_with("error ")) << stopped;
  EXPECT_NE(stopped.find("step limit"), std::string::npos) << stopped;
}

}  // namespace
}  // namespace qel::engine

#include "core/engine/plan/decision_plan.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/engine/decision/decision.h"
#include "core/engine/test_support/engine_test_support.h"
#include "core/engine/test_support/threaded_loader.h"
#include "core/types/limits.h"

namespace qel::engine {
namespace {

using test::graph_text;
using test::value;
using types::TraceMode;

using Documents = std::map<std::string, std::shared_ptr<const types::DecisionContent>>;

// Durations masked, so that outcomes of different runs compare exactly.
std::string outcome_text(const EvaluationJson& outcome) {
  static const std::regex duration(R"re("[0-9]+\.[0-9](s|ms|µs|ns)")re");
  const std::string text = test::text_of(outcome ? *outcome : outcome.error());
  return (outcome ? "ok " : "error ") + std::regex_replace(text, duration, "\"T\"");
}

const std::string grading_table = graph_text(
    {"in:input",
     R"j(t:table:Grade:{"hitPolicy":"first","inputs":[{"id":"c1","name":"Score","field":"score"},{"id":"c2","name":"Tier","field":"tier"}],"outputs":[{"id":"o1","name":"Grade","field":"grade"}],"rules":[{"c1":">= 90","c2":"'gold'","o1":"'A+'"},{"c1":">= 90","c2":"","o1":"'A'"},{"c1":"[50..90)","c2":"","o1":"'B'"},{"c1":"","c2":"","o1":"'C'"}]})j",
     "out:output"},
    {"in>t", "t>out"});
const std::string collecting_table = graph_text(
    {"in:input",
     R"j(t:table:Tags:{"hitPolicy":"collect","inputs":[{"id":"c1","name":"Amount","field":"amount"}],"outputs":[{"id":"o1","name":"Tag","field":"tag"}],"rules":[{"c1":"> 100","o1":"'big'"},{"c1":"> 1000","o1":"'huge'"},{"c1":"< 0","o1":"'refund'"},{"c1":"> (","o1":"'never'"}]})j",
     "out:output"},
    {"in>t", "t>out"});
const std::string failing_table = graph_text(
    {"in:input",
     R"j(t:table:Broken:{"hitPolicy":"first","inputs":[{"id":"c1","name":"X","field":"x"}],"outputs":[{"id":"o1","name":"Y","field":"y"}],"rules":[{"c1":"","o1":"1 / 'a'"}]})j",
     "out:output"},
    {"in>t", "t>out"});
const std::string missing_node = graph_text({"in:input", "out:output"}, {"in>out", "in>nowhere"});
const std::string two_inputs = graph_text({"in:input", "in2:input", "out:output"}, {"in>out"});

struct PathCase {
  const char* title;
  std::string document;
  std::string context;
};

const PathCase path_cases[] = {
    {"first hit", grading_table, R"({"score":95,"tier":"gold"})"},
    {"first hit, later rule", grading_table, R"({"score":70})"},
    {"first hit, catch-all", grading_table, R"({"score":"n/a"})"},
    {"collect", collecting_table, R"({"amount":5000})"},
    {"collect, nothing", collecting_table, R"({"amount":5})"},
    {"node error", failing_table, R"({"x":1})"},
    {"missing node", missing_node, "{}"},
    {"two input nodes", two_inputs, "{}"},
};

class Paths : public ::testing::TestWithParam<TraceMode> {
 protected:
  test::EngineConfigGuard config_guard_;
};

// Direct, by key with the same content each time, and by key again once the plan exists: the
// same outcome to the letter, traces included. Through a decision node the nested result is
// the node's output, so the results agree.
TEST_P(Paths, EveryPathGivesWhatADirectEvaluationGives) {
  const TraceMode trace = GetParam();
  for (const PathCase& row : path_cases) {
    const auto content = test::document(row.document);
    const std::string caller = graph_text(
        {"in:input", R"j(d:decision:Nested:{"key":"table"})j", "out:output"}, {"in>d", "d>out"});
    const DecisionEngine engine(
        std::make_shared<test::ThreadedLoader>(Documents{{"table", content}}), nullptr);
    const EvaluationOptions options{trace, 5};

    const std::string direct = outcome_text(test::run_to_end(
        evaluate_decision(create_decision(engine, content), value(row.context), options)));
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(outcome_text(test::run_to_end(
                    evaluate_by_key(engine, "table", value(row.context), options))),
                direct)
          << row.title << ", round " << round;
    }
    const EvaluationJson nested = test::run_to_end(evaluate_decision(
        create_decision(engine, test::document(caller)), value(row.context), {TraceMode::None, 5}));
    const EvaluationJson alone = test::run_to_end(
        evaluate_decision(create_decision(engine, content), value(row.context), {TraceMode::None, 5}));
    ASSERT_EQ(nested.has_value(), alone.has_value()) << row.title;
    if (alone) {
      EXPECT_EQ(outcome_text(nested), outcome_text(alone)) << row.title;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(TraceModes, Paths,
                         ::testing::Values(TraceMode::None, TraceMode::Default));

TEST(DecisionPlan, IsMadeOncePerDocumentAndKeptWithIt) {
  const auto content = test::document(grading_table);
  const auto plan = plan_of(content);
  EXPECT_EQ(plan_of(content).get(), plan.get());
  EXPECT_EQ(create_decision(DecisionEngine(), content).plan().get(), plan.get());
  EXPECT_EQ(create_decision(DecisionEngine(), content).validator_cache(), plan->validator_cache());
  // A copy is another document.
  const auto copy = std::make_shared<const types::DecisionContent>(*content);
  EXPECT_NE(plan_of(copy).get(), plan.get());
  // Each node compiled once; nothing past the document's nodes.
  EXPECT_EQ(compiled_node(plan, 1).get(), compiled_node(plan, 1).get());
  EXPECT_TRUE(std::holds_alternative<CompiledTable>(compiled_node(plan, 1)->kind));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(compiled_node(plan, 0)->kind));
  EXPECT_EQ(compiled_node(plan, 3), nullptr);
  // The plan shares the document's life: no cycle keeps either alive.
  std::weak_ptr<const types::DecisionContent> watched;
  std::shared_ptr<const DecisionPlan> kept;
  {
    const auto document = test::document(grading_table);
    watched = document;
    kept = plan_of(document);
  }
  EXPECT_FALSE(watched.expired());
  EXPECT_EQ(kept->content().nodes.size(), 3u);
  kept.reset();
  EXPECT_TRUE(watched.expired());
}

TEST(DecisionPlan, KeepsWhyTheGraphCannotBeBuiltOrValidated) {
  const auto missing = plan_of(test::document(missing_node));
  ASSERT_FALSE(missing->graph_sets());
  EXPECT_EQ(missing->graph_sets().error(), GraphValidationError(GraphValidationError::MissingNode{"nowhere"}));
  const auto doubled = plan_of(test::document(two_inputs));
  ASSERT_TRUE(doubled->graph_sets());
  ASSERT_FALSE(doubled->validation());
  EXPECT_EQ(doubled->validation().error(), GraphValidationError(GraphValidationError::InvalidInputCount{2}));
}

// Only nodes answered by another thread (a JavaScript runtime, the loader, the caller's handler)
// may make an evaluation wait.
TEST(DecisionPlan, KnowsWhetherAnEvaluationMayWait) {
  const struct {
    std::string_view kind;
    bool may_wait;
  } cases[] = {{"expression", false}, {"table", false}, {"switch", false}, {"output", false},
               {"function", true},    {"decision", true}, {"custom", true}};
  for (const auto& row : cases) {
    const std::string middle = "m:" + std::string(row.kind);
    const auto plan =
        plan_of(test::document(graph_text({"in:input", middle, "out:output"}, {"in>m", "m>out"})));
    EXPECT_EQ(plan->may_wait(), row.may_wait) << row.kind;
  }
  EXPECT_FALSE(plan_of(nullptr)->may_wait());
}

// A long run on the caller's thread marks the plan only after its first there (which compiles)
// and when another long one follows it at once.
TEST(DecisionPlan, NotesRunsOnTheCallersThreadThatTookLong) {
  using std::chrono::microseconds;
  const microseconds long_run(types::limits::max_inline_evaluation_micros + 1);
  const microseconds short_run(1);
  const auto plan = plan_of(test::document(grading_table));
  for (const auto took : {long_run, long_run, short_run, long_run}) {
    plan->note_inline_time(took);
    EXPECT_FALSE(plan->ran_long());
  }
  plan->note_inline_time(long_run);
  EXPECT_TRUE(plan->ran_long());
  plan->note_inline_time(short_run);
  EXPECT_TRUE(plan->ran_long());
}

// Evaluations of one decision on several threads at once share its plan and each get what one
// evaluation alone gets; the walk never writes the plan (a switch prunes its own copy).
TEST(DecisionPlan, IsSharedByEvaluationsOnSeveralThreadsAtOnce) {
  const std::string switching = graph_text(
      {"in:input",
       R"j(s:switch:S:{"hitPolicy":"first","statements":[{"id":"A","condition":"score >= 50"},{"id":"B","condition":""}]})j",
       R"j(t:table:Grade:{"hitPolicy":"first","inputs":[{"id":"c1","name":"Score","field":"score"}],"outputs":[{"id":"o1","name":"Grade","field":"grade"}],"rules":[{"c1":">= 90","o1":"'A'"},{"c1":"","o1":"'B'"}]})j",
       R"j(f:expression:Fail:{"expressions":[{"id":"x","key":"grade","value":"'F'"}]})j", "out:output"},
      {"in>s", "s>t#A", "s>f#B", "t>out", "f>out"});
  const Decision decision = create_decision(DecisionEngine(), test::document(switching));
  ASSERT_TRUE(decision.plan()->graph_sets());
  const std::vector<std::string> contexts = {R"({"score":95})", R"({"score":60})",
                                             R"({"score":10})"};
  std::vector<std::string> expected;
  for (const std::string& context : contexts) {
    expected.push_back(outcome_text(test::run_to_end(
        evaluate_decision(decision, value(context), {TraceMode::Default, 5}))));
  }
  std::vector<std::thread> threads;
  std::vector<int> mismatches(8, 0);
  for (std::size_t t = 0; t < mismatches.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 150; ++round) {
        const std::size_t which = (t + static_cast<std::size_t>(round)) % contexts.size();
        const std::string got = outcome_text(test::run_to_end(
            evaluate_decision(decision, value(contexts[which]), {TraceMode::Default, 5})));
        if (got != expected[which]) ++mismatches[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(mismatches.size(), 0));
  EXPECT_EQ(expected[0].substr(0, 45), R"(ok {"performance":"T","result":{"grade":"A"},)");
  EXPECT_EQ(expected[2].substr(0, 45), R"(ok {"performance":"T","result":{"grade":"F"},)");
  EXPECT_EQ(decision.plan()->graph_sets()->edge_count(), 5u);
}

}  // namespace
}  // namespace qel::engine

// The headline workload: a decision table of 200 rules × 3 input columns (an amount range
// `[lo..hi]`, a tier by string equality, a score threshold `>= t`) and one output, evaluated
// through evaluate_decision (input node → table → output node) for 1,024 varying inputs, under
// the hit policies first and collect. The baseline is the same rules written by hand in C++,
// over the same inputs, in the same binary; the table's handler alone is timed too, to tell the
// rule scan from the evaluation around it; and the evaluation with its response written as the
// JSON text the Node.js module hands over. The summary gives ns and heap allocations per
// evaluation and the ratios to the baseline.

#include <benchmark/benchmark.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "allocation_counter.h"
#ifdef QEL_BENCH_RESPONSE_TEXT
#include "bindings/nodejs/src/binding/result_text.h"
#endif
#include "bench/ratio_reporter.h"
#include "core/engine/plan/decision_plan.h"
#include "core/engine/decision/decision.h"
#include "core/engine/nodes/decision_table/decision_table_node.h"
#include "core/types/decision/decision_reader.h"
#include "core/types/variable/variable_json_reader.h"

namespace {

using qel::types::Variable;

constexpr int rule_count = 200;
constexpr int input_count = 1024;
const char* const tiers[] = {"gold", "silver", "bronze"};

struct Rule {
  std::int64_t low;
  std::int64_t high;
  std::string tier;
  std::int64_t threshold;
  std::int64_t output;
};

// Rule i covers amounts [50 i, 50 i + 49], one tier in turn and a score threshold; a last rule
// of empty cells catches whatever is left, so first always matches.
std::vector<Rule> rules() {
  std::vector<Rule> list;
  for (int i = 0; i < rule_count - 1; ++i) {
    list.push_back({50 * i, 50 * i + 49, tiers[i % 3], (i % 7) * 10, i});
  }
  return list;
}

struct Input {
  std::int64_t amount;
  std::string tier;
  std::int64_t score;
};

std::vector<Input> inputs() {
  std::vector<Input> list;
  std::uint64_t state = 0x9e3779b97f4a7c15ULL;
  const auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int i = 0; i < input_count; ++i) {
    list.push_back({static_cast<std::int64_t>(next() % (50 * rule_count)), tiers[next() % 3],
                    static_cast<std::int64_t>(next() % 100)});
  }
  return list;
}

std::string table_document(const char* policy) {
  std::string rules_json;
  for (const Rule& rule : rules()) {
    rules_json += "{\"_id\":\"r" + std::to_string(rule.output) + "\",\"a\":\"[" +
                  std::to_string(rule.low) + ".." + std::to_string(rule.high) + "]\",\"t\":\"'" +
                  rule.tier + "'\",\"s\":\">= " + std::to_string(rule.threshold) +
                  "\",\"o\":\"" + std::to_string(rule.output) + "\"},";
  }
  rules_json += R"({"_id":"rest","a":"","t":"","s":"","o":"-1"})";
  return R"({"nodes":[{"id":"in","name":"In","type":"inputNode","content":{}},)"
         R"({"id":"t","name":"Table","type":"decisionTableNode","content":{"hitPolicy":")" +
         std::string(policy) +
         R"(","inputs":[{"id":"a","name":"Amount","field":"amount"},{"id":"t","name":"Tier","field":"tier"},)"
         R"({"id":"s","name":"Score","field":"score"}],"outputs":[{"id":"o","name":"Result","field":"result"}],)"
         R"("rules":[)" +
         rules_json +
         R"(]}},{"id":"out","name":"Out","type":"outputNode","content":{}}],)"
         R"("edges":[{"id":"e1","sourceId":"in","targetId":"t"},{"id":"e2","sourceId":"t","targetId":"out"}]})";
}

std::vector<Variable> input_values() {
  std::vector<Variable> values;
  for (const Input& input : inputs()) {
    values.push_back(*qel::types::variable_from_json_document(
        R"({"amount":)" + std::to_string(input.amount) + R"(,"tier":")" + input.tier +
        R"(","score":)" + std::to_string(input.score) + "}"));
  }
  return values;
}

// The response as a JSON value, or (as the Node.js module has it) written as JSON text.
enum class Shape { JsonValue, Text };

#ifdef QEL_BENCH_RESPONSE_TEXT
bool text_written(qel::engine::EvaluationResponse response) {
  if (!response) return false;
  auto text = qel::bindings::write_response_text(std::move(*response), qel::types::TraceMode::None);
  benchmark::DoNotOptimize(text);
  return text.has_value();
}
#endif

void evaluate_table(benchmark::State& state, const char* policy, Shape shape = Shape::JsonValue) {
  const auto content = qel::types::read_decision_content_json(table_document(policy));
  if (!content) {
    state.SkipWithError(("the document does not read: " + content.error().display()).c_str());
    return;
  }
  const qel::engine::Decision decision =
      qel::engine::create_decision(qel::engine::DecisionEngine(), *content);
  const std::vector<Variable> contexts = input_values();
  asio::io_context io;
  std::uint64_t before = 0;
  bool failed = false;
  // One coroutine runs every evaluation, as a worker does.
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        std::size_t next = 0;
        // Warm: compiled cells, pooled isolates.
        (void)co_await qel::engine::evaluate_decision(decision, contexts[0], {});
        before = qel::bench::allocation_count();
        for (auto _ : state) {
          const Variable& context = contexts[next++ % contexts.size()];
          if (shape == Shape::JsonValue) {
            auto outcome = co_await qel::engine::evaluate_decision(decision, context, {});
            failed = failed || !outcome;
            benchmark::DoNotOptimize(outcome);
          } else {
#ifdef QEL_BENCH_RESPONSE_TEXT
            qel::engine::EvaluationResponse response =
                co_await qel::engine::evaluate_decision_response(decision, context, {});
            failed = !text_written(std::move(response)) || failed;
#else
            failed = true;
#endif
          }
        }
      },
      asio::detached);
  io.run();
  qel::bench::report_allocations(state, before);
  if (failed) state.SkipWithError("an evaluation failed");
}

// The table's handler alone, on the same inputs: the rule scan without the evaluation around it
// (graph, walk, input and output nodes, the response's JSON).
void run_table_handler(benchmark::State& state, const char* policy) {
  const auto content = qel::types::read_decision_content_json(table_document(policy));
  const auto node = qel::engine::compiled_node(qel::engine::plan_of(*content), 1);
  const auto table = std::shared_ptr<const qel::engine::CompiledTable>(
      node, &std::get<qel::engine::CompiledTable>(node->kind));
  const std::vector<Variable> contexts = input_values();
  qel::engine::DecisionTableContext context{};
  context.content = table;
  std::size_t next = 0;
  const std::uint64_t before = qel::bench::allocation_count();
  for (auto _ : state) {
    context.input = contexts[next++ % contexts.size()];
    benchmark::DoNotOptimize(qel::engine::decision_table_handle(context));
  }
  qel::bench::report_allocations(state, before);
}

void BM_TableHandlerFirst(benchmark::State& state) { run_table_handler(state, "first"); }
void BM_TableHandlerCollect(benchmark::State& state) { run_table_handler(state, "collect"); }

void BM_TableFirst(benchmark::State& state) { evaluate_table(state, "first"); }
void BM_TableCollect(benchmark::State& state) { evaluate_table(state, "collect"); }
#ifdef QEL_BENCH_RESPONSE_TEXT
void BM_TableFirstAsText(benchmark::State& state) { evaluate_table(state, "first", Shape::Text); }
void BM_TableCollectAsText(benchmark::State& state) {
  evaluate_table(state, "collect", Shape::Text);
}
#endif

// The same rules by hand: the first matching rule's output, or every matching rule's.
void hand_written(benchmark::State& state, bool collect) {
  const std::vector<Rule> table = rules();
  const std::vector<Input> list = inputs();
  std::size_t next = 0;
  std::vector<std::int64_t> matched;
  for (auto _ : state) {
    const Input& input = list[next++ % list.size()];
    matched.clear();
    for (const Rule& rule : table) {
      if (input.amount >= rule.low && input.amount <= rule.high && input.tier == rule.tier &&
          input.score >= rule.threshold) {
        matched.push_back(rule.output);
        if (!collect) break;
      }
    }
    if (matched.empty() || collect) matched.push_back(-1);
    benchmark::DoNotOptimize(matched.data());
  }
}

void BM_HandWrittenFirst(benchmark::State& state) { hand_written(state, false); }
void BM_HandWrittenCollect(benchmark::State& state) { hand_written(state, true); }

BENCHMARK(BM_TableFirst);
BENCHMARK(BM_TableCollect);
#ifdef QEL_BENCH_RESPONSE_TEXT
BENCHMARK(BM_TableFirstAsText);
BENCHMARK(BM_TableCollectAsText);
#endif
BENCHMARK(BM_TableHandlerFirst);
BENCHMARK(BM_TableHandlerCollect);
BENCHMARK(BM_HandWrittenFirst);
BENCHMARK(BM_HandWrittenCollect);

}  // namespace

int main(int argc, char** argv) {
  return qel::bench::run_with_ratios(argc, argv,
                                     {{"BM_TableFirst", "BM_HandWrittenFirst"},
                                      {"BM_TableCollect", "BM_HandWrittenCollect"},
#ifdef QEL_BENCH_RESPONSE_TEXT
                                      {"BM_TableFirstAsText", "BM_HandWrittenFirst"},
                                      {"BM_TableCollectAsText", "BM_HandWrittenCollect"},
#endif
                                      {"BM_TableHandlerFirst", "BM_HandWrittenFirst"},
                                      {"BM_TableHandlerCollect", "BM_HandWrittenCollect"}});
}

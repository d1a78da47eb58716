// A decision whose one version-2 function node adds two input fields, evaluated the way the
// bindings run it: on an io_context of the worker's thread. Every evaluation creates its own
// JavaScript runtime, so this is the cost of a function node per evaluation. "First" is the
// first evaluation of the process (nothing of the engine warm), then ns and heap allocations
// per evaluation once warm; a steady allocation count over the run shows no growth.

#include <benchmark/benchmark.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <chrono>
#include <string>

#include "allocation_counter.h"
#include "core/engine/decision/decision.h"
#include "core/engine/nodes/function/v2/javascript_runner.h"
#include "core/types/decision/decision_reader.h"
#include "core/types/variable/variable_json_reader.h"

namespace {

using qel::engine::Decision;
using qel::engine::EvaluationJson;
using qel::types::Variable;

constexpr std::string_view document_json =
    R"({"nodes":[{"id":"in","name":"In","type":"inputNode"},)"
    R"({"id":"f","name":"F","type":"functionNode","content":{"source":)"
    R"js("export const handler = (input) => ({ total: input.a + input.b })"}},)js"
    R"({"id":"out","name":"Out","type":"outputNode"}],)"
    R"("edges":[{"id":"e1","sourceId":"in","targetId":"f"},{"id":"e2","sourceId":"f","targetId":"out"}]})";

asio::awaitable<void> evaluate_repeatedly(benchmark::State& state, const Decision& decision,
                                          const Variable& context) {
  const auto first_start = std::chrono::steady_clock::now();
  EvaluationJson first = co_await qel::engine::evaluate_decision(decision, context, {});
  const auto first_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now() - first_start)
                            .count();
  if (!first) {
    state.SkipWithError("the evaluation failed");
    co_return;
  }
  state.counters["first_ns"] = static_cast<double>(first_ns);
  const std::uint64_t before = qel::bench::allocation_count();
  for (auto _ : state) {
    EvaluationJson outcome = co_await qel::engine::evaluate_decision(decision, context, {});
    benchmark::DoNotOptimize(outcome);
  }
  qel::bench::report_allocations(state, before);
}

void BM_EvaluateFunctionNode(benchmark::State& state) {
  qel::engine::register_javascript_function_nodes();
  auto content = qel::types::read_decision_content_json(document_json);
  if (!content) {
    state.SkipWithError("the document does not read");
    return;
  }
  const Variable context = *qel::types::variable_from_json_document(R"({"a":1,"b":2})");
  const Decision decision = qel::engine::create_decision(qel::engine::DecisionEngine(), *content);
  asio::io_context worker;
  asio::co_spawn(worker, evaluate_repeatedly(state, decision, context), asio::detached);
  worker.run();
}

BENCHMARK(BM_EvaluateFunctionNode);

}  // namespace

BENCHMARK_MAIN();

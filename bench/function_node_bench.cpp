// Decisions of one node between input and output, evaluated the way the bindings run them: on an
// io_context of the worker's thread. The function nodes (a plain handler that adds two input
// fields, one importing dayjs, one importing zod) run in the JavaScript runtime each evaluation
// gets, so this is the cost of a function node per evaluation; the peer is the same sum in an
// expression node, which runs no JavaScript. "First" is the first evaluation of the process
// (nothing of the engine warm), then ns and heap allocations per evaluation once warm; a steady
// allocation count over the run shows no growth. "AfterIdle" leaves the thread idle (untimed)
// before each evaluation, so the engine it made ahead meanwhile serves it. "Engine" is the engine half of a runtime alone
// (registry, runtime, context), made and released.

#include <benchmark/benchmark.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>
#include <string>

#include "allocation_counter.h"
#include "core/engine/decision/decision.h"
#include "core/engine/nodes/function/v2/javascript_runner.h"
#include "core/js/function_engine.h"
#include "core/types/decision/decision_reader.h"
#include "core/types/variable/variable_json_reader.h"
#include "ratio_reporter.h"

namespace {

using qel::engine::Decision;
using qel::engine::EvaluationJson;
using qel::types::Variable;

std::string chain_document(std::string_view node) {
  return std::string(R"({"nodes":[{"id":"in","name":"In","type":"inputNode"},)") +
         std::string(node) +
         R"(,{"id":"out","name":"Out","type":"outputNode"}],)"
         R"("edges":[{"id":"e1","sourceId":"in","targetId":"n"},)"
         R"({"id":"e2","sourceId":"n","targetId":"out"}]})";
}

std::string function_node(std::string_view source) {
  return std::string(R"({"id":"n","name":"F","type":"functionNode","content":{"source":")") +
         std::string(source) + R"("}})";
}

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

// One evaluation at a time with the thread idle in between (untimed), as when requests arrive
// with gaps: the thread then makes the engines of its next evaluations ahead.
asio::awaitable<void> evaluate_after_idle(benchmark::State& state, const Decision& decision,
                                          const Variable& context) {
  const asio::any_io_executor executor = co_await asio::this_coro::executor;
  for (auto _ : state) {
    state.PauseTiming();
    co_await asio::post(executor, asio::use_awaitable);
    state.ResumeTiming();
    EvaluationJson outcome = co_await qel::engine::evaluate_decision(decision, context, {});
    benchmark::DoNotOptimize(outcome);
  }
}

void evaluate_document(benchmark::State& state, const std::string& document, bool idle = false) {
  qel::engine::register_javascript_function_nodes();
  auto content = qel::types::read_decision_content_json(document);
  if (!content) {
    state.SkipWithError("the document does not read");
    return;
  }
  const Variable context = *qel::types::variable_from_json_document(R"({"a":1,"b":2})");
  const Decision decision = qel::engine::create_decision(qel::engine::DecisionEngine(), *content);
  asio::io_context worker;
  asio::co_spawn(worker,
                 idle ? evaluate_after_idle(state, decision, context)
                      : evaluate_repeatedly(state, decision, context),
                 asio::detached);
  worker.run();
}

void BM_ExpressionNode(benchmark::State& state) {
  evaluate_document(state, chain_document(
      R"({"id":"n","name":"X","type":"expressionNode","content":{"expressions":)"
      R"([{"id":"e","key":"total","value":"a + b"}]}})"));
}

void BM_PlainFunctionNode(benchmark::State& state) {
  evaluate_document(state, chain_document(function_node(
      "export const handler = (input) => ({ total: input.a + input.b })")));
}

void BM_PlainFunctionNodeAfterIdle(benchmark::State& state) {
  evaluate_document(state,
                    chain_document(function_node(
                        "export const handler = (input) => ({ total: input.a + input.b })")),
                    true);
}

void BM_DayjsFunctionNode(benchmark::State& state) {
  evaluate_document(state, chain_document(function_node(
      "import dayjs from 'dayjs'; export const handler = (input) => "
      "({ total: dayjs(0).add(input.a + input.b, 'day').date() })")));
}

void BM_ZodFunctionNode(benchmark::State& state) {
  evaluate_document(state, chain_document(function_node(
      "import { z } from 'zod'; const sum = z.object({ a: z.number(), b: z.number() }); "
      "export const handler = (input) => { const { a, b } = sum.parse(input); "
      "return { total: a + b }; }")));
}

void BM_FunctionEngine(benchmark::State& state) {
  for (auto _ : state) {
    auto engine = qel::js::create_function_engine();
    benchmark::DoNotOptimize(engine);
  }
}

BENCHMARK(BM_ExpressionNode);
BENCHMARK(BM_PlainFunctionNode);
BENCHMARK(BM_PlainFunctionNodeAfterIdle);
BENCHMARK(BM_DayjsFunctionNode);
BENCHMARK(BM_ZodFunctionNode);
BENCHMARK(BM_FunctionEngine);

}  // namespace

int main(int argc, char** argv) {
  return qel::bench::run_with_ratios(argc, argv,
                                     {{"BM_PlainFunctionNode", "BM_ExpressionNode"},
                                      {"BM_DayjsFunctionNode", "BM_ExpressionNode"},
                                      {"BM_ZodFunctionNode", "BM_ExpressionNode"},
                                      {"BM_PlainFunctionNodeAfterIdle", "BM_PlainFunctionNode"},
                                      {"BM_FunctionEngine", "BM_PlainFunctionNode"}});
}

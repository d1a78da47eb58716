// evaluate_decision of the smallest decision, input node to output node, the way the bindings run
// it: on an io_context of the worker's thread, a decision made once and evaluated many times.
// Once without a schema and once with a 10-property object schema on the input node (compiled
// once, by the first evaluation, into the decision's cache). Reports ns and heap allocations per
// evaluation once warm.

#include <benchmark/benchmark.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <string>

#include "allocation_counter.h"
#include "core/engine/decision/decision.h"
#include "core/types/decision/decision_reader.h"
#include "core/types/variable/variable_json_reader.h"

namespace {

using qel::engine::Decision;
using qel::engine::EvaluationJson;
using qel::types::Variable;

constexpr std::string_view context_json =
    R"({"p0":1,"p1":"two","p2":true,"p3":4.5,"p4":null,"p5":[6],"p6":{"seven":7},)"
    R"("p7":"eight","p8":9,"p9":false})";

constexpr std::string_view schema_json =
    R"({"type":"object","required":["p0","p1","p2"],"properties":{"p0":{"type":"integer"},)"
    R"("p1":{"type":"string","minLength":1},"p2":{"type":"boolean"},"p3":{"type":"number"},)"
    R"("p4":{"type":"null"},"p5":{"type":"array","items":{"type":"integer"}},)"
    R"("p6":{"type":"object"},"p7":{"type":"string"},"p8":{"type":"integer","minimum":0},)"
    R"("p9":{"type":"boolean"}}})";

std::string document_text(bool with_schema) {
  std::string input = R"({"id":"in","name":"In","type":"inputNode")";
  if (with_schema) input += R"(,"content":{"schema":)" + std::string(schema_json) + "}";
  input += "}";
  return R"({"nodes":[)" + input +
         R"(,{"id":"out","name":"Out","type":"outputNode"}],)"
         R"("edges":[{"id":"e","sourceId":"in","targetId":"out"}]})";
}

asio::awaitable<void> evaluate_repeatedly(benchmark::State& state, const Decision& decision,
                                          const Variable& context) {
  // Warm: the schema compiled, the coroutine frame caches filled.
  EvaluationJson warm = co_await qel::engine::evaluate_decision(decision, context, {});
  if (!warm) {
    state.SkipWithError("the evaluation failed");
    co_return;
  }
  const std::uint64_t before = qel::bench::allocation_count();
  for (auto _ : state) {
    EvaluationJson outcome = co_await qel::engine::evaluate_decision(decision, context, {});
    benchmark::DoNotOptimize(outcome);
  }
  qel::bench::report_allocations(state, before);
}

void evaluate_input_to_output(benchmark::State& state, bool with_schema) {
  auto content = qel::types::read_decision_content_json(document_text(with_schema));
  const Variable context = *qel::types::variable_from_json_document(context_json);
  if (!content) {
    state.SkipWithError("the document does not read");
    return;
  }
  const Decision decision = qel::engine::create_decision(qel::engine::DecisionEngine(), *content);
  asio::io_context worker;
  asio::co_spawn(worker, evaluate_repeatedly(state, decision, context), asio::detached);
  worker.run();
}

void BM_EvaluateInputToOutput(benchmark::State& state) { evaluate_input_to_output(state, false); }
void BM_EvaluateInputToOutputWithSchema(benchmark::State& state) {
  evaluate_input_to_output(state, true);
}

BENCHMARK(BM_EvaluateInputToOutput);
BENCHMARK(BM_EvaluateInputToOutputWithSchema);

}  // namespace

BENCHMARK_MAIN();

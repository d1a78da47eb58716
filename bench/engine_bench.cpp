// evaluate_decision of the smallest decision, input node to output node, the way the bindings run
// it: on an io_context of the worker's thread, a decision made once and evaluated many times;
// its response as a JSON value, and as the JSON text the Node.js module writes of it.
// Once without a schema and once with a 10-property object schema on the input node (compiled
// once, by the first evaluation, into the decision's cache). Then chains of 10, 100 and 1,000
// expression nodes between input and output, each adding one to the last one's number: the time
// per node must not grow with the chain ("$nodes" holds every earlier output). Reports ns and heap
// allocations per evaluation once warm.

#include <benchmark/benchmark.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <string>

#include "allocation_counter.h"
#ifdef QEL_BENCH_RESPONSE_TEXT
#include "bindings/nodejs/src/binding/result_text.h"
#endif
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

// What a caller receives: the response's JSON value, or (as the Node.js module has it) the
// response written as JSON text.
enum class Shape { JsonValue, Text };

// Each loop awaits the evaluation itself, so that the benchmark adds no coroutine frame per
// evaluation; the first evaluation warms (the schema compiled, the frame caches filled).
asio::awaitable<void> repeat_as_json_value(benchmark::State& state, const Decision& decision,
                                           const Variable& context) {
  if (!co_await qel::engine::evaluate_decision(decision, context, {})) {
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

#ifdef QEL_BENCH_RESPONSE_TEXT
std::expected<std::string, std::string> text_of(qel::engine::EvaluationResponse response) {
  if (!response) return std::unexpected(std::string("the evaluation failed"));
  return qel::bindings::write_response_text(std::move(*response), qel::types::TraceMode::None);
}

asio::awaitable<void> repeat_as_text(benchmark::State& state, const Decision& decision,
                                     const Variable& context) {
  if (!text_of(co_await qel::engine::evaluate_decision_response(decision, context, {}))) {
    state.SkipWithError("the evaluation failed");
    co_return;
  }
  const std::uint64_t before = qel::bench::allocation_count();
  for (auto _ : state) {
    auto text = text_of(co_await qel::engine::evaluate_decision_response(decision, context, {}));
    benchmark::DoNotOptimize(text);
  }
  qel::bench::report_allocations(state, before);
}
#endif

asio::awaitable<void> evaluate_repeatedly(benchmark::State& state, const Decision& decision,
                                          const Variable& context, Shape shape) {
#ifdef QEL_BENCH_RESPONSE_TEXT
  if (shape == Shape::Text) return repeat_as_text(state, decision, context);
#endif
  (void)shape;
  return repeat_as_json_value(state, decision, context);
}

// in → e1 → … → eN → out; node i reads the number node i - 1 made.
std::string chain_text(int length) {
  std::string nodes = R"({"id":"in","name":"In","type":"inputNode"})";
  std::string edges;
  std::string previous = "in";
  for (int i = 1; i <= length; ++i) {
    const std::string id = "e" + std::to_string(i);
    nodes += R"(,{"id":")" + id + R"(","name":")" + id +
             R"(","type":"expressionNode","content":{"expressions":[{"id":"x","key":"v","value":"v + 1"}]}})";
    edges += R"({"id":")" + id + R"(","sourceId":")" + previous + R"(","targetId":")" + id + R"("},)";
    previous = id;
  }
  nodes += R"(,{"id":"out","name":"Out","type":"outputNode"})";
  edges += R"({"id":"last","sourceId":")" + previous + R"(","targetId":"out"})";
  return R"({"nodes":[)" + nodes + R"(],"edges":[)" + edges + "]}";
}

void evaluate(benchmark::State& state, const std::string& document, std::string_view context_text,
              Shape shape = Shape::JsonValue) {
  auto content = qel::types::read_decision_content_json(document);
  const Variable context = *qel::types::variable_from_json_document(context_text);
  if (!content) {
    state.SkipWithError("the document does not read");
    return;
  }
  const Decision decision = qel::engine::create_decision(qel::engine::DecisionEngine(), *content);
  asio::io_context worker;
  asio::co_spawn(worker, evaluate_repeatedly(state, decision, context, shape), asio::detached);
  worker.run();
}

void BM_EvaluateInputToOutput(benchmark::State& state) {
  evaluate(state, document_text(false), context_json);
}
void BM_EvaluateInputToOutputWithSchema(benchmark::State& state) {
  evaluate(state, document_text(true), context_json);
}
#ifdef QEL_BENCH_RESPONSE_TEXT
void BM_EvaluateInputToOutputAsText(benchmark::State& state) {
  evaluate(state, document_text(false), context_json, Shape::Text);
}
BENCHMARK(BM_EvaluateInputToOutputAsText);
#endif

void BM_EvaluateExpressionChain(benchmark::State& state) {
  const auto length = static_cast<int>(state.range(0));
  evaluate(state, chain_text(length), R"({"v":0})");
  state.counters["per_node"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * length,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_EvaluateInputToOutput);
BENCHMARK(BM_EvaluateInputToOutputWithSchema);
BENCHMARK(BM_EvaluateExpressionChain)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();

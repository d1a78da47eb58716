// JSON text -> Variable against RapidJSON's DOM parse of the same ~1 MB document, and the cost
// of sharing a large Variable.

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <cstdio>
#include <string>

#include "core/types/variable/variable.h"
#include "core/types/variable/variable_json_reader.h"
#include "bench/ratio_reporter.h"

namespace {

// A decision-context-like document: records with texts, integers, decimals, flags, nested
// objects and short arrays.
std::string make_document(std::size_t target_bytes) {
  std::string text = "[";
  for (std::size_t i = 0; text.size() < target_bytes; ++i) {
    if (i != 0) {
      text += ',';
    }
    const std::string n = std::to_string(i);
    text += R"({"id":)" + n + R"(,"name":"customer number )" + n +
            R"(","email":"user)" + n + R"(@example.com","active":)" +
            (i % 3 == 0 ? "true" : "false") + R"(,"balance":)" + std::to_string(i * 37 % 10000) +
            "." + std::to_string(10 + i % 90) + R"(,"tags":["retail","tier-)" +
            std::to_string(i % 5) + R"("],"address":{"city":"City )" + std::to_string(i % 100) +
            R"(","zip":")" + std::to_string(10000 + i % 89999) + R"(","geo":{"lat":)" +
            std::to_string(i % 90) + ".12345,\"lng\":-" + std::to_string(i % 180) +
            R"(.54321}},"score":)" + std::to_string(i % 1000) + R"(,"note":null})";
  }
  text += "]";
  return text;
}

const std::string& document() {
  static const std::string text = make_document(1 << 20);
  return text;
}

void BM_RapidJsonDomParse(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    rapidjson::Document parsed;
    parsed.Parse(text.data(), text.size());
    benchmark::DoNotOptimize(parsed.IsArray());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RapidJsonDomParse);

void BM_VariableFromJsonText(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    auto parsed = qel::types::variable_from_json_document(text);
    benchmark::DoNotOptimize(parsed.has_value());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_VariableFromJsonText);

// Reading alone: the values are released outside the timed region.
void BM_VariableFromJsonTextNoRelease(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    auto parsed = qel::types::variable_from_json_document(text);
    benchmark::DoNotOptimize(parsed.has_value());
    state.PauseTiming();
    parsed = qel::types::Variable();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_VariableFromJsonTextNoRelease);

void BM_CloneLargeVariable(benchmark::State& state) {
  const qel::types::Variable value = *qel::types::variable_from_json_document(document());
  for (auto _ : state) {
    qel::types::Variable copy = qel::types::variable_shallow_clone(value);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CloneLargeVariable);

void BM_CloneSmallVariable(benchmark::State& state) {
  const qel::types::Variable value = *qel::types::variable_from_json_document(R"({"a":1})");
  for (auto _ : state) {
    qel::types::Variable copy = qel::types::variable_shallow_clone(value);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CloneSmallVariable);

}  // namespace

int main(int argc, char** argv) {
  return qel::bench::run_with_ratios(
      argc, argv,
      {{"BM_VariableFromJsonText", "BM_RapidJsonDomParse"},
       {"BM_CloneLargeVariable", "BM_CloneSmallVariable"}});
}

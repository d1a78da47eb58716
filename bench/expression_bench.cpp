// Evaluating short expressions on a reused isolate: the whole pipeline (lexer, parser, compiler,
// machine) per evaluation, and a kept Program (compiled once, run by the isolate each time), the
// way decision tables run their cells. Two baselines are measured in the same run: the machine
// alone on bytecode compiled once, and the same computation written by hand in C++ over the same
// context value. The summary gives ns per evaluation, heap allocations
// per evaluation (counted by the replaced global operator new) and the ratios to the baselines.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "core/expression/compiler/compiler.h"
#include "core/expression/isolate/isolate.h"
#include "core/expression/isolate/program.h"
#include "core/expression/lexer/lexer.h"
#include "core/expression/parser/parse.h"
#include "core/types/variable/variable_json_reader.h"

namespace {

using qel::expression::Isolate;
using qel::types::Variable;

constexpr auto Standard = qel::expression::ParseFlavour::Standard;
constexpr auto Unary = qel::expression::ParseFlavour::Unary;

constexpr std::string_view standard_source = R"(a * b + 10 > 50 and name == "x")";
constexpr std::string_view standard_context = R"({"a": 7, "b": 8, "name": "x"})";
constexpr std::string_view unary_source = "[1..10]";
constexpr std::string_view unary_context = R"({"$": 5})";

Variable context_of(std::string_view json) {
  return *qel::types::variable_from_json_document(json);
}


void BM_IsolateRunStandard(benchmark::State& state) {
  Isolate isolate;
  isolate.set_environment(context_of(standard_context));
  if (!isolate.run_standard(standard_source)) state.SkipWithError("evaluation failed");
  const std::uint64_t before = qel::bench::allocation_count();
  for (auto _ : state) {
    benchmark::DoNotOptimize(isolate.run_standard(standard_source));
  }
  qel::bench::report_allocations(state, before);
}

void BM_IsolateRunUnary(benchmark::State& state) {
  Isolate isolate;
  isolate.set_environment(context_of(unary_context));
  if (!isolate.run_unary(unary_source)) state.SkipWithError("evaluation failed");
  const std::uint64_t before = qel::bench::allocation_count();
  for (auto _ : state) {
    benchmark::DoNotOptimize(isolate.run_unary(unary_source));
  }
  qel::bench::report_allocations(state, before);
}

// A Program compiled once and run by the isolate: what a decision table's cell costs.
void run_kept_program(benchmark::State& state, std::string_view source,
                      qel::expression::ParseFlavour flavour, std::string_view context) {
  auto program = qel::expression::compile(source, flavour);
  if (!program) {
    state.SkipWithError("compiling failed");
    return;
  }
  Isolate isolate;
  isolate.set_environment(context_of(context));
  if (!isolate.run(*program)) state.SkipWithError("evaluation failed");
  const std::uint64_t before = qel::bench::allocation_count();
  for (auto _ : state) {
    benchmark::DoNotOptimize(isolate.run(*program));
  }
  qel::bench::report_allocations(state, before);
}

// Compiling alone, into a new Program each time.
void BM_CompileStandard(benchmark::State& state) {
  const std::uint64_t before = qel::bench::allocation_count();
  for (auto _ : state) {
    benchmark::DoNotOptimize(qel::expression::compile(standard_source, Standard));
  }
  qel::bench::report_allocations(state, before);
}

// The machine alone: bytecode compiled once, run again and again.
void run_machine_only(benchmark::State& state, std::string_view source,
                      qel::expression::ParseFlavour flavour, std::string_view context) {
  std::vector<qel::expression::Token> tokens;
  qel::expression::Arena arena;
  std::vector<qel::expression::Opcode> bytecode;
  if (!qel::expression::lex_source(source, tokens)) state.SkipWithError("lexing failed");
  auto root = qel::expression::parse_tokens(tokens, arena, flavour);
  if (!root || !qel::expression::compile_tree(*root, bytecode, arena)) {
    state.SkipWithError("compiling failed");
    return;
  }
  qel::expression::VM vm;
  const Variable environment = context_of(context);
  benchmark::DoNotOptimize(vm.run(bytecode, environment));
  const std::uint64_t before = qel::bench::allocation_count();
  for (auto _ : state) {
    benchmark::DoNotOptimize(vm.run(bytecode, environment));
  }
  qel::bench::report_allocations(state, before);
}

// The standard expression by hand: three lookups, exact arithmetic, two comparisons.
void BM_NativeStandard(benchmark::State& state) {
  const Variable environment = context_of(standard_context);
  const auto ten = qel::types::Decimal::from_int64(10);
  const auto fifty = qel::types::Decimal::from_int64(50);
  const std::uint64_t before = qel::bench::allocation_count();
  for (auto _ : state) {
    const auto members = (*environment.as_object())->read();
    const auto a = *members->find("a")->as_number();
    const auto b = *members->find("b")->as_number();
    const bool large = *a.multiply(b).value().add(ten) > fifty;
    const bool named = large && members->find("name")->string_view() == "x";
    benchmark::DoNotOptimize(named);
  }
  qel::bench::report_allocations(state, before);
}

// The unary test by hand: 1 <= $ <= 10.
void BM_NativeUnary(benchmark::State& state) {
  const Variable environment = context_of(unary_context);
  const auto one = qel::types::Decimal::from_int64(1);
  const auto ten = qel::types::Decimal::from_int64(10);
  const std::uint64_t before = qel::bench::allocation_count();
  for (auto _ : state) {
    const auto members = (*environment.as_object())->read();
    const auto value = *members->find("$")->as_number();
    benchmark::DoNotOptimize(one <= value && value <= ten);
  }
  qel::bench::report_allocations(state, before);
}

BENCHMARK(BM_IsolateRunStandard)->Name("standard/isolate_run_standard");
BENCHMARK_CAPTURE(run_kept_program, standard, standard_source, Standard, standard_context)
    ->Name("standard/kept_program");
BENCHMARK(BM_CompileStandard)->Name("standard/compile_only");
BENCHMARK_CAPTURE(run_machine_only, standard, standard_source, Standard, standard_context)
    ->Name("standard/machine_only");
BENCHMARK(BM_NativeStandard)->Name("standard/native");
BENCHMARK(BM_IsolateRunUnary)->Name("unary/isolate_run_unary");
BENCHMARK_CAPTURE(run_kept_program, unary, unary_source, Unary, unary_context)
    ->Name("unary/kept_program");
BENCHMARK_CAPTURE(run_machine_only, unary, unary_source, Unary, unary_context)
    ->Name("unary/machine_only");
BENCHMARK(BM_NativeUnary)->Name("unary/native");

// Keeps ns and allocations per evaluation for the summary: the median when repetitions are asked
// for, otherwise the single run.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  struct Figures {
    double ns = 0;
    double allocs = 0;
  };

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (!median && (run.run_type != Run::RT_Iteration || run.repetitions > 1)) continue;
      const std::string name = run.run_name.function_name;
      const auto slash = name.find('/');
      const auto allocs = run.counters.find("allocs");
      figures_[name.substr(0, slash)][name.substr(slash + 1)] = {
          run.GetAdjustedCPUTime(), allocs != run.counters.end() ? allocs->second.value : 0};
    }
  }

  void print_summary() const {
    std::printf("\n%-9s %-22s %10s %13s %12s\n", "case", "run", "ns/eval", "allocs/eval",
                "vs native");
    for (const auto& [group, runs] : figures_) {
      const auto native = runs.find("native");
      for (const auto& [run, figures] : runs) {
        const double ratio = native != runs.end() && native->second.ns > 0
                                 ? figures.ns / native->second.ns
                                 : 0;
        std::printf("%-9s %-22s %10.1f %13.2f %11.1fx\n", group.c_str(), run.c_str(), figures.ns,
                    figures.allocs, ratio);
      }
    }
    std::printf("\nBudget: at most 2 allocations per isolate evaluation beyond the result value;\n"
                "a kept program allocates only for the values its run makes (here the text \"x\" and\n"
                "the interval [1..10]).\n");
  }

 private:
  std::map<std::string, std::map<std::string, Figures>> figures_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_summary();
  benchmark::Shutdown();
  return 0;
}

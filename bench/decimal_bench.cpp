// The exact decimal's add, multiply and divide against GCC's _Decimal128 (through libstdc++'s
// std::decimal::decimal128, the C++ face of the same type) on the same operands. Each benchmark
// runs one pass over an operand set; the summary at the end gives ns per operation and how many
// times faster ours is.

#include <benchmark/benchmark.h>

#include <decimal/decimal>

#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/types/decimal/decimal.h"

namespace {

using qel::types::Decimal;
using Decimal128 = std::decimal::decimal128;

// The same pairs in both types, at the same index, so that the two benchmarks of an operation do
// the same work.
struct Operands {
  std::vector<std::pair<Decimal, Decimal>> ours;
  std::vector<std::pair<Decimal128, Decimal128>> baseline;
};

// Digits accumulate exactly (34 digits fit), then the scale moves the exponent.
Decimal128 decimal128_of(std::string_view text) {
  Decimal128 value(0);
  bool negative = false;
  // -1 means no decimal point has been seen; from the point on, scale counts the digits behind it.
  int scale = -1;
  for (const char ch : text) {
    if (ch == '-') {
      negative = true;
    } else if (ch == '.') {
      scale = 0;
    } else {
      value = value * Decimal128(10) + Decimal128(ch - '0');
      if (scale >= 0) ++scale;
    }
  }
  // One scaling at the end: "-12.5" gathers 125 with scale 1, becomes 125 × 10^-1 = 12.5 and is
  // negated below. A whole number leaves scale at -1 and is not scaled.
  if (scale > 0) value *= std::decimal::make_decimal128(1LL, -scale);
  return negative ? -value : value;
}

Operands operands_of(std::initializer_list<std::pair<const char*, const char*>> texts) {
  Operands operands;
  for (const auto& [left, right] : texts) {
    // Each text must be one that from_number_text accepts, since its result is dereferenced
    // without a check.
    operands.ours.emplace_back(*Decimal::from_number_text(left), *Decimal::from_number_text(right));
    operands.baseline.emplace_back(decimal128_of(left), decimal128_of(right));
  }
  return operands;
}

// Typical rule data: prices, rates and quantities of mixed scales, and a few full-width values.
const Operands& add_operands() {
  // Built on the first call and shared by later ones. The benchmarks fetch the set before their
  // loop, so parsing the texts is not timed.
  static const Operands operands = operands_of({
      {"12.345", "6.7"},
      {"1000000.25", "0.75"},
      {"1.5", "1.5"},
      {"-12.5", "100.125"},
      {"123456789.123456789", "987654321.987654321"},
      {"19.99", "-4.5"},
      {"0.3333333333333333333333333333", "0.6666666666666666666666666667"},
      {"250", "0.07"},
  });
  return operands;
}

const Operands& multiply_operands() {
  static const Operands operands = operands_of({
      {"12.345", "6.7"},
      {"1.5", "2"},
      {"0.25", "0.4"},
      {"123456.789", "1000.01"},
      {"19.99", "0.075"},
      {"-3", "7.25"},
      {"0.3333333333333333333333333333", "3"},
      {"250", "1.19"},
  });
  return operands;
}

const Operands& divide_operands() {
  // Quotients that never end (1 / 3, 2 / 7) stand beside ones that do (10 / 4 = 2.5, 100 / 8 =
  // 12.5, 6 / 3 = 2). No divisor is zero.
  static const Operands operands = operands_of({
      {"1", "3"},
      {"2", "7"},
      {"10", "4"},
      {"12.345", "6.7"},
      {"100", "8"},
      {"1000000", "3.14159"},
      {"19.99", "12"},
      {"6", "3"},
  });
  return operands;
}

enum class Op { Add, Multiply, Divide };

// Used by the benchmarks and by RatioReporter, so the time is divided by the size of the very set
// that was run.
const Operands& operands_for(Op op) {
  switch (op) {
    case Op::Add:
      return add_operands();
    case Op::Multiply:
      return multiply_operands();
    case Op::Divide:
      return divide_operands();
  }
  // Reached only by a value outside the enumerators; it gives every path a return.
  return add_operands();
}

// The operation is a template argument, so if constexpr leaves a single operation in the timed
// loop and no branch to choose it. DoNotOptimize keeps the compiler from dropping the unused
// result.
template <Op op>
void BM_Qel(benchmark::State& state) {
  const auto& pairs = operands_for(op).ours;
  for (auto _ : state) {
    for (const auto& [left, right] : pairs) {
      if constexpr (op == Op::Add) {
        benchmark::DoNotOptimize(left.add(right));
      } else if constexpr (op == Op::Multiply) {
        benchmark::DoNotOptimize(left.multiply(right));
      } else {
        benchmark::DoNotOptimize(left.divide(right));
      }
    }
  }
  // An iteration is one pass over the set, so the items are iterations times pairs: 1,000 passes
  // over 8 pairs count as 8,000 operations.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pairs.size()));
}

// Keeps the loop of BM_Qel and changes only the operand type and the arithmetic, so that the two
// times can be compared.
template <Op op>
void BM_Decimal128(benchmark::State& state) {
  const auto& pairs = operands_for(op).baseline;
  for (auto _ : state) {
    for (const auto& [left, right] : pairs) {
      if constexpr (op == Op::Add) {
        benchmark::DoNotOptimize(left + right);
      } else if constexpr (op == Op::Multiply) {
        benchmark::DoNotOptimize(left * right);
      } else {
        benchmark::DoNotOptimize(left / right);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pairs.size()));
}

// The names carry meaning: RatioReporter splits them at the slash, takes the first part as the
// operation and "qel" as our side. A renamed benchmark must keep this form.
BENCHMARK(BM_Qel<Op::Add>)->Name("add/qel");
BENCHMARK(BM_Decimal128<Op::Add>)->Name("add/_Decimal128");
BENCHMARK(BM_Qel<Op::Multiply>)->Name("multiply/qel");
BENCHMARK(BM_Decimal128<Op::Multiply>)->Name("multiply/_Decimal128");
BENCHMARK(BM_Qel<Op::Divide>)->Name("divide/qel");
BENCHMARK(BM_Decimal128<Op::Divide>)->Name("divide/_Decimal128");

// Keeps ns per operation for the summary: the median when repetitions are asked for, otherwise
// the single run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      // With repetitions, the single runs and the other aggregates are skipped and the median
      // stays; without them, there is just the one iteration run to keep.
      if (!median && (run.run_type != Run::RT_Iteration || run.repetitions > 1)) continue;
      const std::string name = run.run_name.function_name;
      const auto slash = name.find('/');
      const std::string op = name.substr(0, slash);
      // Any operation name other than "add" and "multiply" is taken for divide, so a new operation
      // needs its own case here.
      const std::size_t set_size = operands_for(op == "add"        ? Op::Add
                                                : op == "multiply" ? Op::Multiply
                                                                   : Op::Divide)
                                       .ours.size();
      // The adjusted time is per iteration, in the run's time unit (nanoseconds unless a benchmark
      // sets another). A pass of 80 ns over 8 pairs gives 10 ns per operation.
      const double ns_per_op = run.GetAdjustedCPUTime() / static_cast<double>(set_size);
      (name.substr(slash + 1) == "qel" ? ours_ : baseline_)[op] = ns_per_op;
    }
  }

  // Call it after the benchmarks have run, since ReportRuns fills the maps. Rows come in the map's
  // alphabetical order: add, divide, multiply.
  void print_ratios() const {
    std::printf("\n%-10s %12s %16s %10s\n", "operation", "qel ns/op", "_Decimal128 ns/op", "speed-up");
    for (const auto& [op, ours] : ours_) {
      const auto baseline = baseline_.find(op);
      // A filter on the command line can leave out the baseline, and such a row has no ratio; a
      // time of zero cannot be divided by. Otherwise 30 ns against our 10 ns prints 3.0x.
      if (baseline == baseline_.end() || ours <= 0) continue;
      std::printf("%-10s %12.2f %16.2f %9.1fx\n", op.c_str(), ours, baseline->second,
                  baseline->second / ours);
    }
  }

 private:
  // Both maps are keyed by the operation's name, which is how print_ratios pairs the two sides. A
  // later report for the same name replaces the earlier one.
  std::map<std::string, double> ours_;
  std::map<std::string, double> baseline_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has removed the flags it knows, so an argument still left is unknown and ends the
  // program before anything runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}

#pragma once

// Heap allocations counted by replaced global operator new (allocation_counter.cpp), so that a
// benchmark can report allocations per iteration once warm. Link the .cpp into one benchmark
// binary at most once.

#include <benchmark/benchmark.h>

#include <cstdint>

namespace qel::bench {

std::uint64_t allocation_count() noexcept;

// Reports the allocations since `before`, per iteration, as the counter "allocs".
inline void report_allocations(benchmark::State& state, std::uint64_t before) {
  const std::uint64_t total = allocation_count() - before;
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(total) /
                                                static_cast<double>(state.iterations()));
}

}  // namespace qel::bench

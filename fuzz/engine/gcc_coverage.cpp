// Coverage for libFuzzer in a GCC build.
//
// GCC's -fsanitize-coverage=trace-pc calls __sanitizer_cov_trace_pc at the start of every basic
// block. libFuzzer has dropped that hook (its own copy only reports that it is unsupported, which
// is why the build links a copy of libFuzzer with that symbol weakened), but it still reads
// "inline 8-bit counters": a table of bytes that the instrumented code increments and libFuzzer
// clears and inspects after every input. Each call here counts its caller's address in such a
// table, which turns GCC's block hook into the counters libFuzzer feeds on.
//
// The table is the one piece of global mutable state of the fuzz build, and it has to be: the
// engine reads it by address. This file itself is compiled without instrumentation, or the hook
// would call itself.

#include <cstddef>
#include <cstdint>

extern "C" void __sanitizer_cov_8bit_counters_init(std::uint8_t* begin, std::uint8_t* end);
// Set by the linker at the start of the executable's image.
extern "C" const char __executable_start;

namespace {

// 2^17 counters: distinct blocks of the tree rarely share one, and libFuzzer's scan over the
// table after each input stays a few microseconds.
constexpr unsigned counter_bits = 17;
constexpr std::size_t counter_count = std::size_t{1} << counter_bits;

alignas(64) std::uint8_t counters[counter_count];

// Registered before main, when libFuzzer has not started yet but its runtime is linked in.
struct Registration {
  Registration() { __sanitizer_cov_8bit_counters_init(counters, counters + counter_count); }
};
const Registration registration;

}  // namespace

extern "C" {

__attribute__((no_sanitize_address, no_sanitize_undefined)) void __sanitizer_cov_trace_pc() {
  // The caller's offset in the image, not its address: the image loads elsewhere in every
  // process, and a block must keep its counter from one process to the next for libFuzzer's
  // fork and merge modes, and for a corpus to mean the same in the next run.
  const std::uint64_t offset = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)) -
                               reinterpret_cast<std::uintptr_t>(&__executable_start);
  // A multiplicative hash spreads the offsets over the table.
  const std::uint64_t slot = (offset * 0x9E3779B97F4A7C15u) >> (64 - counter_bits);
  // Wrapping at 256 is what libFuzzer expects of these counters.
  counters[slot] = static_cast<std::uint8_t>(counters[slot] + 1);
}

// GCC's trace-cmp also reports floating-point comparisons, which libFuzzer has no hooks for.
void __sanitizer_cov_trace_cmpf(float, float) {}
void __sanitizer_cov_trace_cmpd(double, double) {}

}  // extern "C"

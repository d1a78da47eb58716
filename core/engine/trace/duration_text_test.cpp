#include "core/engine/trace/duration_text.h"

#include <gtest/gtest.h>

namespace qel::engine {
namespace {

using std::chrono::nanoseconds;

struct DurationCase {
  std::int64_t nanos;
  const char* text;
};

TEST(DurationText, OneDigitLargestUnitHalfUp) {
  const DurationCase cases[] = {
      {0, "0.0ns"},
      {1, "1.0ns"},
      {850, "850.0ns"},
      {999, "999.0ns"},
      {1'000, "1.0\u00b5s"},
      {1'049, "1.0\u00b5s"},
      {1'050, "1.1\u00b5s"},
      {15'000, "15.0\u00b5s"},
      {12'345, "12.3\u00b5s"},
      {999'949, "999.9\u00b5s"},
      {999'950, "1000.0\u00b5s"},
      {999'960, "1000.0\u00b5s"},  // the carry goes into the whole part; the unit stays
      {999'999, "1000.0\u00b5s"},
      {1'000'000, "1.0ms"},
      {1'234'000, "1.2ms"},
      {1'250'000, "1.3ms"},
      {999'950'000, "1000.0ms"},
      {1'000'000'000, "1.0s"},
      {2'250'000'000, "2.3s"},
      {2'249'999'999, "2.2s"},
      {3'600'000'000'000, "3600.0s"},
      {-5, "0.0ns"},  // a clock that went back counts as no time
      {INT64_MAX, "9223372036.9s"},
  };
  for (const DurationCase& row : cases) {
    EXPECT_EQ(duration_text(nanoseconds(row.nanos)), row.text) << row.nanos;
  }
}

}  // namespace
}  // namespace qel::engine

#include "core/types/variable/expansion.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/types/variable/test_values.h"

namespace qel::types {
namespace {

using testing::value_of;

// [x, x] around `value`, `levels` times: each level holds one array, the expansion doubles.
Variable shared_doubling(Variable value, int levels) {
  for (int level = 0; level < levels; ++level) value = variable_from_array({value, value});
  return value;
}

TEST(ExpandedUnits, CountsWhatTheTreeHolds) {
  struct Case {
    std::string_view json;
    std::uint64_t units;
  };
  const Case cases[] = {
      {"null", 0},
      {"12.5", 0},
      {R"("")", 4},
      {R"("0123456789abcdef")", 6},  // four for the text, one for each 8 bytes
      {"[]", 4},
      {"[1, true, null]", 7},
      {R"({"ab": [1]})", 4 + 1 + 4 + 4 + 1},  // object, member, key, array, element
      {R"([[], {}])", 4 + 2 + 4 + 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(expanded_units_within(value_of(c.json), 1000), c.units) << c.json;
  }
}

TEST(ExpandedUnits, SharedContainersCountWhereverTheyAreHeld) {
  // Three levels: seven arrays of two elements written out, eight numbers.
  const Variable three = shared_doubling(Variable(Decimal::from_uint64(1)), 3);
  EXPECT_EQ(expanded_units_within(three, 1000), 7 * 6);
  EXPECT_EQ(expanded_units_within(three, 42), 42);
  EXPECT_EQ(expanded_units_within(three, 41), std::nullopt);

  // Sixty levels would be 2^61 arrays; the walk stops at the budget.
  const Variable sixty = shared_doubling(value_of(R"({"k": "text"})"), 60);
  EXPECT_EQ(expanded_units_within(sixty, std::uint64_t{1} << 20), std::nullopt);

  // A text held 2^30 times counts its bytes each time.
  const Variable texts = shared_doubling(value_of(R"("a long text of some bytes")"), 30);
  EXPECT_EQ(expanded_units_within(texts, std::uint64_t{1} << 20), std::nullopt);
}

}  // namespace
}  // namespace qel::types

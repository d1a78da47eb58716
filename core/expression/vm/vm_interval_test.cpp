/*
 * Checks the text form of intervals and the membership test of interval_includes. The helpers
 * number and numbers build intervals from decimal text, so a table row can give ends, brackets and
 * value as short literals. Date intervals are built by hand, to show their text and to check how
 * numbers and dates are ordered against each other.
 */
#include "core/expression/vm/vm_interval.h"

#include <gtest/gtest.h>

#include "core/types/json/json_writer.h"

namespace qel::expression {
namespace {

using types::Decimal;

constexpr Bracket lp = Bracket::LeftParenthesis, rp = Bracket::RightParenthesis;
constexpr Bracket ls = Bracket::LeftSquareBracket, rs = Bracket::RightSquareBracket;
constexpr Bracket lc = Bracket::LeftCurlyBracket, rc = Bracket::RightCurlyBracket;

// Dereferenced without a check, so the text must be a valid number.
Decimal number(std::string_view text) { return *Decimal::from_number_text(text); }

VmInterval numbers(std::string_view left, std::string_view right, Bracket open, Bracket close) {
  return VmInterval(IntervalEnd(number(left)), IntervalEnd(number(right)), open, close);
}

TEST(VmIntervalTest, ShowsBracketsAndEnds) {
  EXPECT_EQ(numbers("1", "10", ls, rp).display_text(), "[1..10)");
  // The end keeps its trailing zero in the text, though 1.50 and 1.5 are the same number.
  EXPECT_EQ(numbers("1.50", "2", ls, rp).display_text(), "[1.50..2)");
  EXPECT_EQ(numbers("-1", "1", lc, rc).display_text(), "{-1..1}");
  const VmInterval dates(IntervalEnd(std::in_place_type<VmDate>, VmDate::at({0, 0}, TimeZone::utc())),
                         IntervalEnd(std::in_place_type<VmDate>, VmDate::invalid()), lp, rs);
  EXPECT_EQ(dates.display_text(), "(1970-01-01T00:00:00Z..Invalid date]");

  const VmInterval interval = numbers("1", "5", ls, rs);
  EXPECT_EQ(interval.type_name(), "interval");
  std::string json;
  types::write_json_text(interval.to_value(), json);
  EXPECT_EQ(json, R"("[1..5]")");
}

// One row: an interval, a value to look for and the expected answer.
struct IncludesCase {
  std::string_view left, right;
  Bracket open, close;
  std::string_view value;
  bool included;
};

TEST(VmIntervalTest, IncludesByTheBrackets) {
  // The rows with 5 on the left and 1 on the right show that the ends are not swapped: [5..1] and
  // 3 needs 5 <= 3 and fails, while ]5..1[ and 3 passes on 5 >= 3 alone. The row with -0 shows
  // that the sign of zero does not matter.
  const IncludesCase cases[] = {
      {"1", "5", lp, rp, "2", true},   {"1", "5", lp, rp, "4.5", true},
      {"1", "5", lp, rp, "1", false},  {"1", "5", lp, rp, "5", false},
      {"1", "5", ls, rs, "1", true},   {"1", "5", ls, rs, "5.00", true},
      {"1", "5", lp, rs, "5", true},   {"1", "5", lp, rs, "1", false},
      {"5", "1", ls, rs, "3", false},  {"5", "1", ls, rs, "5", false},
      // Outward brackets test the complement.
      {"5", "1", rs, ls, "3", true},   {"5", "1", rs, ls, "-100", true},
      {"1", "5", rs, ls, "1", true},   {"1", "5", rs, ls, "3", false},
      {"1", "5", rs, ls, "5", true},   {"1", "5", rp, lp, "1", false},
      {"1", "5", rp, lp, "0", true},   {"0", "0", ls, rs, "-0", true},
  };
  for (const IncludesCase& c : cases) {
    const auto included = interval_includes(numbers(c.left, c.right, c.open, c.close),
                                            IntervalEnd(number(c.value)));
    // Stops the test here on a failure, since the next check dereferences the result.
    ASSERT_TRUE(included.has_value());
    EXPECT_EQ(*included, c.included) << numbers(c.left, c.right, c.open, c.close).display_text()
                                     << " " << c.value;
  }
}

TEST(VmIntervalTest, OrdersNumbersBelowDatesAndRefusesCurlyBrackets) {
  const IntervalEnd early(std::in_place_type<VmDate>, VmDate::at({0, 0}, TimeZone::utc()));
  const IntervalEnd late(std::in_place_type<VmDate>, VmDate::at({86'400, 0}, TimeZone::utc()));
  const VmInterval days(early, late, ls, rs);
  // The left end is a date and so lies above 3, which fails the left comparison.
  EXPECT_FALSE(*interval_includes(days, IntervalEnd(number("3"))));
  // An invalid date still has a place in the order, and it falls outside these two days.
  EXPECT_FALSE(*interval_includes(days, IntervalEnd(std::in_place_type<VmDate>, VmDate::invalid())));
  EXPECT_TRUE(*interval_includes(days, IntervalEnd(std::in_place_type<VmDate>,
                                                   VmDate::at({3600, 0}, TimeZone::utc()))));
  // A date is above every number end.
  EXPECT_FALSE(*interval_includes(numbers("1", "5", ls, rs), early));

  // One curly bracket at a time, as each side has a switch of its own that must refuse it.
  for (const auto& [open, close] : {std::pair{lc, rs}, std::pair{ls, rc}}) {
    const auto included = interval_includes(numbers("1", "5", open, close), IntervalEnd(number("3")));
    ASSERT_FALSE(included.has_value());
    EXPECT_EQ(included.error(), "Unsupported bracket");
  }
}

}  // namespace
}  // namespace qel::expression

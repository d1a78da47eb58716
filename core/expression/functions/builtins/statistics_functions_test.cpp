/*
 * Checks the statistics functions by the text of their result or error. In the tables the outer
 * brackets hold the arguments and the inner ones the array: [[1, 2]] passes one array, while [1]
 * passes a number where an array belongs. Because text is compared, trailing zeros count, and 1
 * and 1.0 are different outcomes; the tie rules are tested through that. Dates are built in code
 * by small helpers, and their zones make ties visible in the same way.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/expression/functions/builtins/builtin_test_support.h"
#include "core/expression/functions/builtins/builtins.h"
#include "core/expression/vm/date/date_test_support.h"

namespace qel::expression {
namespace {

using testing::call;
using testing::CallCase;
using testing::run_cases;
using types::Variable;

// The "error: " in front comes from the test helper; the function's own message is the rest.
constexpr const char* not_numbers = "error: Expected a number array";

TEST(Sum, AddsInListOrder) {
  // An empty list is no error for sum, unlike for the other functions here. The last two rows keep
  // a wrong kind of argument apart from a missing one, which have different messages.
  const CallCase cases[] = {
      {"sum", builtins::sum, "[[]]", "0"},
      {"sum", builtins::sum, "[[1.10, 2]]", "3.10"},
      // The number type's addition gives the other operand when one is zero.
      {"sum", builtins::sum, "[[0.00, 1]]", "1"},
      {"sum", builtins::sum, "[[1, 0.00]]", "1"},
      {"sum", builtins::sum, "[[1, 0.50]]", "1.50"},
      {"sum", builtins::sum, "[[1, -1]]", "0"},
      {"sum", builtins::sum, R"j([[1, "2"]])j", not_numbers},
      {"sum", builtins::sum, "[[79228162514264337593543950335, 1]]", "error: Addition overflowed"},
      {"sum", builtins::sum, "[1]", "error: Argument on 0 is not a array"},
      {"sum", builtins::sum, "[]", "error: Argument on 0 position is not a valid array"},
  };
  run_cases(cases);
}

TEST(Avg, SumOverCount) {
  // The scale of a quotient is part of the expectation: 3 / 2 prints 1.50 and 0.3 / 2 prints
  // 0.150, yet 30 / 2 prints plain 15. 5 / 3 is rounded up in its last digit. The overflow row
  // fails while adding, before any division.
  const CallCase cases[] = {
      {"avg", builtins::avg, "[[]]", "error: Empty array"},
      {"avg", builtins::avg, "[[1, 2]]", "1.50"},
      {"avg", builtins::avg, "[[0.1, 0.2]]", "0.150"},
      {"avg", builtins::avg, "[[1, 1, 1]]", "1"},
      {"avg", builtins::avg, "[[10, 20]]", "15"},
      {"avg", builtins::avg, "[[1, 2, 2]]", "1.6666666666666666666666666667"},
      {"avg", builtins::avg, "[[null]]", not_numbers},
      {"avg", builtins::avg, "[[79228162514264337593543950335, 1]]", "error: Addition overflowed"},
  };
  run_cases(cases);
}

TEST(Median, MiddleOfTheSortedCopy) {
  // For 1.10 and 2 the pair adds up to 3.10 and halves to 1.55. In the row with three equal twos
  // the printed scale shows which of them was taken, so it fails if the sort stops being stable.
  const CallCase cases[] = {
      {"median", builtins::median, "[[]]", "error: Index out of bounds"},
      {"median", builtins::median, "[[3, 1, 2]]", "2"},
      {"median", builtins::median, "[[1, 2, 3, 4]]", "2.50"},
      {"median", builtins::median, "[[2, 4]]", "3"},
      {"median", builtins::median, "[[1.10, 2]]", "1.55"},
      {"median", builtins::median, "[[2.0, 1, 2, 2.00, 3]]", "2"},
      {"median", builtins::median, "[[5]]", "5"},
      {"median", builtins::median,
       "[[79228162514264337593543950335, 79228162514264337593543950335]]",
       "error: Addition overflowed"},
      {"median", builtins::median, R"j([["a"]])j", not_numbers},
  };
  run_cases(cases);
}

TEST(Median, LeavesTheCallersListAlone) {
  // The arguments are kept in a variable so they can be printed after the call. Sorting the array
  // itself would show up as [1,2,3].
  const std::vector<Variable> arguments = testing::arguments_of("[[3, 1, 2]]");
  EXPECT_EQ(call(builtins::median, arguments), "2");
  EXPECT_EQ(types::variable_display_text(arguments[0]), "[3,1,2]");
}

TEST(Mode, MostFrequentGreatestFirstRepresentative) {
  // In 5, 1 both occur once and the greater wins. In 2, 1.00, 1, 2.0, 1.0 the value 1 occurs three
  // times against two, and its first spelling, 1.00, is returned. The row with -1 shows that
  // frequency goes before size.
  const CallCase cases[] = {
      {"mode", builtins::mode, "[[]]", "error: Empty array"},
      {"mode", builtins::mode, "[[1, 2, 2, 3, 3]]", "3"},
      {"mode", builtins::mode, "[[5, 1]]", "5"},
      {"mode", builtins::mode, "[[1.0, 1, 2]]", "1.0"},
      {"mode", builtins::mode, "[[2, 1.00, 1, 2.0, 1.0]]", "1.00"},
      {"mode", builtins::mode, "[[-1, -1, 0]]", "-1"},
      {"mode", builtins::mode, "[[true]]", not_numbers},
  };
  run_cases(cases);
}

TEST(MinAndMax, NumbersWithTheirTies) {
  // 1 and 1.0 are equal, so the printed scale tells which element was taken. The array holding
  // just "a" fails on the date path and the one starting with 1 fails on the number path, with the
  // same message.
  const CallCase cases[] = {
      {"max", builtins::max, "[[1, 1.0]]", "1.0"},
      {"min", builtins::min, "[[1, 1.0]]", "1"},
      {"max", builtins::max, "[[3, 7.5, -1]]", "7.5"},
      {"min", builtins::min, "[[3, 7.5, -1]]", "-1"},
      {"max", builtins::max, "[[]]", "error: Empty array"},
      {"min", builtins::min, "[[]]", "error: Empty array"},
      {"max", builtins::max, R"j([["a"]])j", not_numbers},
      {"max", builtins::max, R"j([[1, "a"]])j", not_numbers},
      {"min", builtins::min, "[[null]]", not_numbers},
      {"max", builtins::max, R"j(["a"])j", "error: Argument on 0 is not a array"},
  };
  run_cases(cases);
}

Variable utc_date(std::string_view instant) {
  return date_variable(VmDate::at(testing::instant_of(instant), TimeZone::utc()));
}

// Gives the same instant in another zone: it ties with the UTC date when compared but prints
// differently.
Variable date_in(std::string_view instant, std::string_view zone) {
  return date_variable(VmDate::at(testing::instant_of(instant), testing::zone(zone)));
}

Variable list(std::vector<Variable> elements) {
  return types::variable_from_array(std::move(elements));
}

TEST(MinAndMax, Dates) {
  const Variable early = utc_date("2024-01-01T00:00:00Z");
  const Variable late = utc_date("2024-06-01T00:00:00Z");
  const Variable invalid = date_variable(VmDate::invalid());
  const Variable same_in_berlin = date_in("2024-06-01T00:00:00Z", "Europe/Berlin");

  // The expected date stands last in both lists, so returning the first element would not pass.
  EXPECT_EQ(call(builtins::max, {list({early, late})}), "2024-06-01T00:00:00Z");
  EXPECT_EQ(call(builtins::min, {list({late, early})}), "2024-01-01T00:00:00Z");
  // Equal instants: max takes the last one, min the first; the zone comes with the element.
  EXPECT_EQ(call(builtins::max, {list({late, same_in_berlin})}), "2024-06-01T02:00:00+02:00");
  // Berlin is two hours ahead of UTC in June, so midnight UTC prints as 02:00 with +02:00 when the
  // second element is taken, and with Z when the first is.
  EXPECT_EQ(call(builtins::min, {list({late, same_in_berlin})}), "2024-06-01T00:00:00Z");
  // An invalid date is earlier than every valid one.
  EXPECT_EQ(call(builtins::min, {list({early, invalid, late})}), "Invalid date");
  // The invalid date stands first, so max has to move off its starting element.
  EXPECT_EQ(call(builtins::max, {list({invalid, early})}), "2024-01-01T00:00:00Z");
  // Mixed lists fail whichever kind comes first.
  EXPECT_EQ(call(builtins::max, {list({early, Variable(types::Decimal::from_uint64(1))})}),
            not_numbers);
  EXPECT_EQ(call(builtins::min, {list({Variable(types::Decimal::from_uint64(1)), early})}),
            not_numbers);

  // The result is a date of its own, not the list's element.
  const std::vector<Variable> arguments{list({early})};
  const FunctionResult result = builtins::max(arguments);
  ASSERT_TRUE(result.has_value());
  // Compares the pointers behind the two values, not the dates, which are equal.
  EXPECT_NE(result->as_dynamic()->get(), early.as_dynamic()->get());
}

}  // namespace
}  // namespace qel::expression

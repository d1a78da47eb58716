// The date built-ins as expressions see them: parsed, compiled and run by the machine.

#include <gtest/gtest.h>

#include <string>

#include "core/expression/functions/date_builtins/date_builtins_test_support.h"
#include "core/expression/isolate/entry_points.h"

namespace qel::expression {
namespace {

// Evaluates the source against an empty object and turns an error into text, so that a failing
// expression is compared in the same way as a value. Text results keep their quotes, which is why
// some expected values carry them.
std::string evaluated(std::string_view source) {
  const auto result = evaluate_expression(source, types::testing::value_of("{}"));
  return result ? types::variable_display_text(*result) : "error: " + isolate_error_text(result.error());
}

TEST(DateEvaluation, Expressions) {
  struct Case {
    const char* source;
    const char* expected;
  };
  // The rows with d() and isToday depend on the mocked clock. 17 January 2024 is a Wednesday, so
  // its week starts on Monday the 15th, the same 1705276800 that date gives for that day. 31
  // December 2024 is day 366, and 366 + 2024 makes 2390.
  constexpr Case cases[] = {
      {R"(d("2024-01-15", "UTC").add(1, "day").format("%Y-%m-%d"))", R"("2024-01-16")"},
      {R"(d("2024-01-31", "UTC").add("1M").day())", "29"},
      {R"(d("2024-01-15", "UTC").isBefore(d("2024-02-01", "UTC")))", "true"},
      {R"(d("2024-01-02", "UTC").diff(d("2024-01-01", "UTC"), "hour"))", "24"},
      {R"(d("2024-01-15T00:00:00Z", "UTC").tz("Asia/Tokyo").hour())", "9"},
      {R"(d().tz("UTC").format())", R"("2024-05-01 12:00:00 UTC")"},
      {R"(d("2024-05-01", "UTC").isToday())", "true"},
      {R"(date("2024-01-15"))", "1705276800"},
      {R"(startOf("2024-01-17 10:20:30", "week"))", "1705276800"},
      {R"(dayOfYear("2024-12-31") + year("2024-01-15"))", "2390"},
      {R"(duration("1h 30m"))", "5400"},
      {R"(d("2024-01-15", "UTC").add(1, "fortnight"))",
       "error: VM error: Opcode CallMethod: Method `add` failed: Invalid duration unit"},
      {R"(time("ten"))",
       "error: VM error: Opcode CallFunction: Function `time` failed: Failed to parse date time"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.source);
    EXPECT_EQ(evaluated(row.source), row.expected);
  }
}

}  // namespace
}  // namespace qel::expression

/*
 * Checks the duration parser through a table: each text is parsed, the outcome is rendered as one
 * string, and that string is compared with the expected one. Values and failures share this form,
 * so one loop covers both.
 */
#include "core/expression/functions/date_builtins/legacy_duration.h"

#include <gtest/gtest.h>

#include <string>

namespace qel::expression {
namespace {

// Leaves the nanoseconds out when they are zero, so "999999999ns 1ns" must come back as plain "1",
// which shows the carry into seconds.
std::string parsed(std::string_view text) {
  const auto duration = parse_legacy_duration(text);
  if (!duration) return "error: " + duration.error();
  std::string out = std::to_string(duration->seconds);
  if (duration->nanoseconds != 0) out += " +" + std::to_string(duration->nanoseconds) + "ns";
  return out;
}

TEST(LegacyDuration, Texts) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // The large rows mark the limits: 18446744073709551615 is the greatest 64-bit count, one more
  // fails while the digits are read, and 30500000000000000y fails only when multiplied by the
  // length of a year.
  constexpr Case cases[] = {
      {"1h 30m", "5400"},
      {"1h30m", "5400"},
      {"90 min", "5400"},
      {" 90m ", "5400"},
      {"1 5h", "54000"},
      {"2 weeks 1 day", "1296000"},
      {"1500ms", "1 +500000000ns"},
      {"999999999ns 1ns", "1"},
      {"1us 2usec 3nsec", "0 +3003ns"},
      {"3 millis 4msec", "0 +7000000ns"},
      {"18446744073709551615ns", "18446744073 +709551615ns"},
      {"1M", "2630016"},
      {"1y", "31557600"},
      {"1M 1M", "5260032"},
      {"1 hours 1 hrs 1 hr 1 hour", "14400"},
      {"18446744073709551615s", "18446744073709551615"},
      {"18446744073709551615s 1s", "error: number is too large"},
      {"18446744073709551615s 999999999ns 1ns", "error: number is too large"},
      {"18446744073709551616s", "error: number is too large"},
      {"30500000000000000y", "error: number is too large"},
      {"", "error: value was empty"},
      {" \t ", "error: value was empty"},
      {"h", "error: expected number at 0"},
      {"-1h", "error: expected number at 0"},
      {"1h x", "error: expected number at 3"},
      {"1h  x", "error: expected number at 3"},
      {"1.5h", "error: invalid character at 1"},
      {"1h, 2m", "error: invalid character at 2"},
      {"15", "error: time unit needed, for example 15sec or 15ms"},
      {"1h 15", "error: time unit needed, for example 15sec or 15ms"},
      {"1hx",
       "error: unknown time unit \"hx\", supported units: ns, us, ms, sec, min, hours, days, weeks, "
       "months, years (and few variations)"},
      {"1H",
       "error: unknown time unit \"H\", supported units: ns, us, ms, sec, min, hours, days, weeks, "
       "months, years (and few variations)"},
  };
  for (const Case& row : cases) {
    // Adds the row's text to a failure message; EXPECT_EQ lets the remaining rows run.
    SCOPED_TRACE(row.text);
    EXPECT_EQ(parsed(row.text), row.expected);
  }
}

}  // namespace
}  // namespace qel::expression

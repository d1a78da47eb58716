/*
 * Checks both date_format overloads with tables of inputs and exact expected texts. One table runs
 * the specifiers against a single sample date, another holds patterns that must be rejected, and a
 * third varies the date and zone for cases the sample cannot show. The last covers the default
 * form. Each loop streams the failing row's pattern or date, since the rows share one assertion.
 */
#include "core/expression/vm/date/date_format.h"

#include <gtest/gtest.h>

#include "core/expression/vm/date/date_test_support.h"

namespace qel::expression {
namespace {

using testing::date_of;
using testing::instant_of;
using testing::zone;

// Sunday 2001-07-08 00:34:59.126490 at +10:00.
VmDate sample() { return VmDate::at(instant_of("2001-07-07T14:34:59.12649Z"), zone("Australia/Brisbane")); }

// The sample shows up mix-ups well: its UTC reading is 14:34 on 7 July, so a specifier that read
// UTC would give another hour, day and weekday. The single-digit day and month, and hour 0, make
// padding and the 12-hour clock visible.
TEST(DateFormat, Specifiers) {
  struct Case {
    std::string_view pattern;
    std::string_view expected;
  };
  // The sample is day 189 and a Sunday, so %U is (189 - 0 + 6) / 7 = 27 and %W is (189 - 6 + 6) /
  // 7 = 27. They agree here; dates in early January further down tell them apart.
  const Case cases[] = {
      {"%Y", "2001"}, {"%C", "20"}, {"%y", "01"}, {"%q", "3"}, {"%m", "07"}, {"%b", "Jul"},
      {"%h", "Jul"}, {"%B", "July"}, {"%d", "08"}, {"%e", " 8"}, {"%a", "Sun"}, {"%A", "Sunday"},
      {"%w", "0"}, {"%u", "7"}, {"%U", "27"}, {"%W", "27"}, {"%G", "2001"}, {"%g", "01"},
      {"%V", "27"}, {"%j", "189"}, {"%D", "07/08/01"}, {"%x", "07/08/01"}, {"%F", "2001-07-08"},
      {"%v", " 8-Jul-2001"}, {"%H", "00"}, {"%k", " 0"}, {"%I", "12"}, {"%l", "12"}, {"%P", "am"},
      {"%p", "AM"}, {"%M", "34"}, {"%S", "59"}, {"%f", "126490000"}, {"%.f", ".126490"},
      {"%.3f", ".126"}, {"%.6f", ".126490"}, {"%.9f", ".126490000"}, {"%3f", "126"},
      {"%6f", "126490"}, {"%9f", "126490000"}, {"%R", "00:34"}, {"%T", "00:34:59"},
      {"%X", "00:34:59"}, {"%r", "12:34:59 AM"}, {"%c", "Sun Jul  8 00:34:59 2001"},
      {"%+", "2001-07-08T00:34:59.126490+10:00"}, {"%s", "994516499"}, {"%Z", "AEST"},
      {"%z", "+1000"}, {"%:z", "+10:00"}, {"%::z", "+10:00:00"}, {"%:::z", "+10"}, {"%t", "\t"},
      {"%n", "\n"}, {"%%", "%"},
      // Padding modifiers on numeric specifiers.
      {"%-d", "8"}, {"%_d", " 8"}, {"%0e", "08"}, {"%-e", "8"}, {"%-m", "7"}, {"%_H", " 0"},
      {"%-j", "189"}, {"%_j", "189"}, {"%-Y", "2001"}, {"%_Y", "2001"}, {"%-f", "126490000"},
      {"%-I:%M %p", "12:34 AM"},
      // Text around specifiers is copied byte for byte.
      {"", ""}, {"plain text", "plain text"}, {"%Y年%m月", "2001年07月"}, {"%Y%m%d", "20010708"},
  };
  const VmDate date = sample();
  for (const Case& c : cases) {
    const auto text = date_format(date, c.pattern);
    // ASSERT leaves the test at once, which keeps the next line from reading the value of a result
    // that holds an error.
    ASSERT_TRUE(text.has_value()) << c.pattern;
    EXPECT_EQ(*text, c.expected) << c.pattern;
  }
}

TEST(DateFormat, InvalidPatterns) {
  const VmDate date = sample();
  // The rows cover unknown letters, a percent sign or modifier with nothing after it, modifiers
  // before non-numeric specifiers, and fraction or colon spellings close to real ones. "%Y-%m-%d
  // %" fails only at its last character, after valid parts have been written. The last row puts a
  // two-byte UTF-8 letter after the percent sign.
  for (const std::string_view pattern :
       {"%Q", "50%", "%", "%#z", "%-", "%-a", "%_b", "%0Z", "%-D", "%-F", "%-%", "%E", "%O", "%.",
        "%.4f", "%.x", "%4f", "%:", "%::", "%::::z", "%:y", "%Y-%m-%d %", "%\xC3\xA9"}) {
    const auto text = date_format(date, pattern);
    ASSERT_FALSE(text.has_value()) << pattern;
    EXPECT_EQ(text.error(), DateError(DateErrorCode::InvalidFormatPattern)) << pattern;
  }
  // The invalid date formats as "Invalid date" and the pattern is not looked at.
  EXPECT_EQ(date_format(VmDate::invalid(), "%Q"), "Invalid date");
  // This overload returns a plain string, so the text is its only sign of an invalid date.
  EXPECT_EQ(date_format(VmDate::invalid()), "Invalid date");
}

// Rows with no zone, written {}, are read in UTC, as the "+0000 +00:00 UTC" row shows.
TEST(DateFormat, PartsOfOtherDates) {
  struct Case {
    std::string_view date;
    std::optional<std::string_view> zone;
    std::string_view pattern;
    std::string_view expected;
  };
  // Some rows pin down rounding. An offset of 19 min 32 s prints as "+00:19" without seconds, so
  // it is cut, not rounded to 20. Half a second before the epoch has "%s" as -1, because the
  // fraction counts forward from the earlier whole second. "%:::z" gives "+05" for a +05:30 zone,
  // dropping the minutes.
  const Case cases[] = {
      {"2024-07-01 12:00", "Europe/Berlin", "%H:%M %Z", "12:00 CEST"},
      {"2024-07-01 12:00", "Europe/Berlin", "%z", "+0200"},
      {"2024-07-01", {}, "%Y-%m-%d %%", "2024-07-01 %"},
      {"2024-07-08", {}, "%-d/%-m", "8/7"},
      {"2024-07-01 13:05", {}, "%I %l %P %p", "01  1 pm PM"},
      {"2024-07-01 12:00", {}, "%I %p", "12 PM"},
      {"2024-07-01 12:00", "America/New_York", "%z %:z %::z %:::z %Z", "-0400 -04:00 -04:00:00 -04 EDT"},
      {"2024-07-01 12:00", "Asia/Kolkata", "%z %:::z %Z", "+0530 +05 IST"},
      {"2024-07-01 12:00", "America/Sao_Paulo", "%Z", "-03"},
      {"2024-07-01 12:00", "Asia/Colombo", "%Z", "+0530"},
      {"2024-07-01 12:00", {}, "%z %:z %Z", "+0000 +00:00 UTC"},
      // A local mean time with seconds in its offset.
      {"1850-01-01 12:00", "Europe/Amsterdam", "%::z", "+00:19:32"},
      {"1850-01-01 12:00", "Europe/Amsterdam", "%:z", "+00:19"},
      // ISO weeks and week-based years at the turn of the year.
      {"2024-12-30", {}, "%G-W%V-%u %g", "2025-W01-1 25"},
      {"2021-01-03", {}, "%G-W%V-%u", "2020-W53-7"},
      {"2024-01-07", {}, "%U %W", "01 01"},
      {"2024-01-01", {}, "%U %W %j", "00 01 001"},
      {"2023-01-01", {}, "%U %W", "01 00"},
      {"2024-07-01T10:00:00.25Z", {}, "%.f|%.3f|%3f|%f", ".250|.250|250|250000000"},
      {"2024-07-01T10:00:00.000000001Z", {}, "%.f", ".000000001"},
      {"2024-07-01", {}, "[%.f]", "[]"},
      {"1969-12-31T23:59:59.5Z", {}, "%s", "-1"},
      // Years beyond four digits or before year 0 carry a sign.
      {"+10000-01-01", {}, "%Y %C %y", "+10000 100 00"},
      {"-0001-01-01", {}, "%Y %C %y", "-0001 -1 99"},
      {"-0001-01-01", {}, "%-Y|%_Y|%0Y", "-1|   -1|-0001"},
      {"0999-01-01", {}, "%Y %-Y %_Y", "0999 999  999"},
      {"-262144-01-01", {}, "%F", "-262144-01-01"},
  };
  for (const Case& c : cases) {
    const auto text = date_format(date_of(c.date, c.zone), c.pattern);
    ASSERT_TRUE(text.has_value()) << c.pattern;
    // The date is printed along with the pattern because several rows use the same pattern with
    // different dates.
    EXPECT_EQ(*text, c.expected) << c.date << " " << c.pattern;
  }
}

TEST(DateFormat, DefaultForm) {
  struct Case {
    std::string_view date;
    std::optional<std::string_view> zone;
    std::string_view expected;
  };
  // The fraction takes three, six or nine digits, whichever is the shortest that loses nothing:
  // .25 prints as ".250" and .000250 as ".000250". São Paulo and Colombo show a numeric offset
  // where other zones have letters.
  const Case cases[] = {
      {"2024-07-01 14:05:09", "Europe/Berlin", "2024-07-01 14:05:09 CEST"},
      {"2024-07-01T14:05:09.25Z", "Europe/Berlin", "2024-07-01 14:05:09.250 CEST"},
      {"2024-07-01T14:05:09.000250Z", {}, "2024-07-01 14:05:09.000250 UTC"},
      {"2024-07-01T14:05:09.000000250Z", {}, "2024-07-01 14:05:09.000000250 UTC"},
      {"2024-01-15 08:00", "America/New_York", "2024-01-15 08:00:00 EST"},
      {"2024-01-15 08:00", "America/Sao_Paulo", "2024-01-15 08:00:00 -03"},
      {"2024-01-15 08:00", "Asia/Colombo", "2024-01-15 08:00:00 +0530"},
      {"+10000-01-01", {}, "+10000-01-01 00:00:00 UTC"},
      {"-0001-01-01", {}, "-0001-01-01 00:00:00 UTC"},
      {"not a date", {}, "Invalid date"},
  };
  for (const Case& c : cases) {
    // The row "not a date" reaches the invalid date through parsing, and is compared like the rest
    // since no error can be returned.
    EXPECT_EQ(date_format(date_of(c.date, c.zone)), c.expected) << c.date;
  }
}

}  // namespace
}  // namespace qel::expression

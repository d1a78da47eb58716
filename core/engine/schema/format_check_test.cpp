#include "core/engine/schema/format_check.h"

#include <gtest/gtest.h>

namespace qel::engine::schema {
namespace {

struct FormatCase {
  AssertedFormat format;
  const char* text;
  bool conforms;
};

const FormatCase format_cases[] = {
    {AssertedFormat::Date, "1963-06-19", true},
    {AssertedFormat::Date, "2000-02-29", true},   // divisible by 400
    {AssertedFormat::Date, "1900-02-29", false},  // divisible by 100
    {AssertedFormat::Date, "2023-04-31", false},
    {AssertedFormat::Date, "2023-12-31", true},
    {AssertedFormat::Date, "2023-13-01", false},
    {AssertedFormat::Date, "2023-00-10", false},
    {AssertedFormat::Date, "2023-01-00", false},
    {AssertedFormat::Date, "12023-01-01", false},
    {AssertedFormat::Date, "2023-1-01", false},
    {AssertedFormat::Date, "2013-350", false},
    {AssertedFormat::Date, "2023-01-01 ", false},
    {AssertedFormat::Date, "", false},
    {AssertedFormat::Time, "08:30:06.283185Z", true},
    {AssertedFormat::Time, "08:30:06z", true},
    {AssertedFormat::Time, "23:59:60+00:00", true},
    {AssertedFormat::Time, "24:00:00Z", false},
    {AssertedFormat::Time, "12:60:00Z", false},
    {AssertedFormat::Time, "12:00:61Z", false},
    {AssertedFormat::Time, "12:00:00.Z", false},
    {AssertedFormat::Time, "12:00:00+24:00", false},
    {AssertedFormat::Time, "12:00:00+01:60", false},
    {AssertedFormat::Time, "12:00:00|01:00", false},
    {AssertedFormat::Time, "01:01:01,1111", false},
    {AssertedFormat::Time, "08:30:06 PST", false},
    {AssertedFormat::DateTime, "1963-06-19T08:30:06.283185Z", true},
    {AssertedFormat::DateTime, "1963-06-19t08:30:06.283185z", true},
    {AssertedFormat::DateTime, "1937-01-01T12:00:27.87+00:20", true},
    {AssertedFormat::DateTime, "1990-02-31T15:59:59-08:00", false},
    {AssertedFormat::DateTime, "1963-06-19 08:30:06Z", false},
    {AssertedFormat::DateTime, "1963-06-19T08:30:06", false},
    {AssertedFormat::Unchecked, "anything at all", true},
};

TEST(FormatCheck, Rfc3339DatesAndTimes) {
  for (const FormatCase& row : format_cases) {
    EXPECT_EQ(conforms_to_format(row.format, row.text), row.conforms) << row.text;
  }
}

TEST(FormatCheck, NamesThatAreAsserted) {
  EXPECT_EQ(asserted_format("date"), AssertedFormat::Date);
  EXPECT_EQ(asserted_format("time"), AssertedFormat::Time);
  EXPECT_EQ(asserted_format("date-time"), AssertedFormat::DateTime);
  EXPECT_EQ(asserted_format("email"), AssertedFormat::Unchecked);
  EXPECT_EQ(asserted_format("Date"), AssertedFormat::Unchecked);
}

}  // namespace
}  // namespace qel::engine::schema

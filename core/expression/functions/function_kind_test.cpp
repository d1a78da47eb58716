#include <gtest/gtest.h>

#include <string_view>

#include "core/expression/functions/function_kind.h"
#include "core/expression/functions/method_kind.h"

namespace qel::expression {
namespace {

TEST(FunctionKind, CallNamesInOrder) {
  constexpr std::string_view internal[] = {
      "len",    "contains", "flatten", "upper",    "lower",  "trim",   "startsWith", "endsWith",
      "matches", "extract", "fuzzyMatch", "split", "abs",    "sum",    "avg",        "min",
      "max",    "rand",     "median",  "mode",     "floor",  "ceil",   "round",      "trunc",
      "isNumeric", "string", "number", "bool",     "type",   "keys",   "values",     "d"};
  constexpr std::string_view deprecated[] = {
      "date",       "time",       "duration",   "year",        "dayOfWeek",
      "dayOfMonth", "dayOfYear",  "weekOfYear", "monthOfYear", "monthString",
      "dateString", "weekdayString", "startOf", "endOf"};
  constexpr std::string_view closure[] = {"all",    "none", "some",    "one",
                                          "filter", "map",  "flatMap", "count"};
  static_assert(std::size(internal) == internal_function_count);
  static_assert(std::size(deprecated) == deprecated_function_count);
  static_assert(std::size(closure) == closure_function_count);
  for (std::size_t i = 0; i < std::size(internal); ++i) {
    const auto function = static_cast<InternalFunction>(i);
    EXPECT_EQ(internal_function_name(function), internal[i]);
    EXPECT_EQ(resolve_function_name(internal[i]), FunctionKind(function));
  }
  for (std::size_t i = 0; i < std::size(deprecated); ++i) {
    const auto function = static_cast<DeprecatedFunction>(i);
    EXPECT_EQ(deprecated_function_name(function), deprecated[i]);
    EXPECT_EQ(resolve_function_name(deprecated[i]), FunctionKind(function));
  }
  for (std::size_t i = 0; i < std::size(closure); ++i) {
    const auto function = static_cast<ClosureFunction>(i);
    EXPECT_EQ(closure_function_name(function), closure[i]);
    EXPECT_EQ(resolve_function_name(closure[i]), FunctionKind(function));
  }
}

TEST(FunctionKind, DisplayAndResolution) {
  EXPECT_EQ(function_kind_name(InternalFunction::StartsWith), "startsWith");
  EXPECT_EQ(function_kind_name(DeprecatedFunction::WeekdayString), "weekdayString");
  EXPECT_EQ(function_kind_name(ClosureFunction::FlatMap), "flatMap");
  EXPECT_EQ(resolve_function_name("d"), FunctionKind(InternalFunction::Date));
  EXPECT_EQ(resolve_function_name("date"), FunctionKind(DeprecatedFunction::Date));
  EXPECT_EQ(resolve_function_name("map"), FunctionKind(ClosureFunction::Map));
  EXPECT_EQ(resolve_function_name("startOf"), FunctionKind(DeprecatedFunction::StartOf));
  for (std::string_view unknown : {"", "Len", "LEN", "len ", "foo", "add", "isValid", "$"}) {
    EXPECT_FALSE(resolve_function_name(unknown).has_value()) << unknown;
  }
}

TEST(MethodKind, CallNamesInOrder) {
  constexpr std::string_view names[] = {
      "add",      "sub",       "set",         "format",     "startOf",       "endOf",
      "diff",     "tz",        "isSame",      "isBefore",   "isAfter",       "isSameOrBefore",
      "isSameOrAfter", "second", "minute",    "hour",       "day",           "dayOfYear",
      "week",     "weekday",   "month",       "quarter",    "year",          "timestamp",
      "offsetName", "isValid", "isYesterday", "isToday",    "isTomorrow",    "isLeapYear"};
  static_assert(std::size(names) == date_method_count);
  for (std::size_t i = 0; i < std::size(names); ++i) {
    const auto method = static_cast<DateMethod>(i);
    EXPECT_EQ(date_method_name(method), names[i]);
    EXPECT_EQ(method_kind_name(MethodKind(method)), names[i]);
    EXPECT_EQ(resolve_method_name(names[i]), method);
  }
  for (std::string_view unknown : {"", "Add", "nope", "len", "isleapyear"}) {
    EXPECT_FALSE(resolve_method_name(unknown).has_value()) << unknown;
  }
}

TEST(MethodKind, ImplementationStates) {
  EXPECT_EQ(date_comparison_of(DateMethod::IsSame), DateComparison::IsSame);
  EXPECT_EQ(date_comparison_of(DateMethod::IsSameOrAfter), DateComparison::IsSameOrAfter);
  EXPECT_FALSE(date_comparison_of(DateMethod::Tz).has_value());
  EXPECT_FALSE(date_comparison_of(DateMethod::Second).has_value());
  // The getter order puts Weekday right after Day.
  EXPECT_EQ(date_getter_of(DateMethod::Weekday), DateGetter::Weekday);
  EXPECT_EQ(static_cast<int>(DateGetter::Weekday), 4);
  EXPECT_EQ(date_getter_of(DateMethod::DayOfYear), DateGetter::DayOfYear);
  EXPECT_EQ(date_getter_of(DateMethod::IsLeapYear), DateGetter::IsLeapYear);
  EXPECT_FALSE(date_getter_of(DateMethod::IsSame).has_value());
  int with_comparison = 0;
  int with_getter = 0;
  for (std::size_t i = 0; i < date_method_count; ++i) {
    with_comparison += date_comparison_of(static_cast<DateMethod>(i)).has_value();
    with_getter += date_getter_of(static_cast<DateMethod>(i)).has_value();
  }
  EXPECT_EQ(with_comparison, 5);
  EXPECT_EQ(with_getter, 17);
}

}  // namespace
}  // namespace qel::expression

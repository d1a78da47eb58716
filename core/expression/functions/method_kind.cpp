#include "core/expression/functions/method_kind.h"

#include <array>

namespace qel::expression {

namespace {

constexpr std::array<std::string_view, date_method_count> method_names{
    "add",       "sub",       "set",          "format",        "startOf",     "endOf",
    "diff",      "tz",        "isSame",       "isBefore",      "isAfter",     "isSameOrBefore",
    "isSameOrAfter", "second", "minute",      "hour",          "day",         "dayOfYear",
    "week",      "weekday",   "month",        "quarter",       "year",        "timestamp",
    "offsetName", "isValid",  "isYesterday",  "isToday",       "isTomorrow",  "isLeapYear",
};

}  // namespace

std::string_view date_method_name(DateMethod method) noexcept {
  return method_names[static_cast<std::size_t>(method)];
}

std::string_view method_kind_name(const MethodKind& kind) noexcept {
  return date_method_name(std::get<DateMethod>(kind));
}

std::optional<DateMethod> resolve_method_name(std::string_view text) noexcept {
  for (std::size_t i = 0; i < method_names.size(); ++i) {
    if (method_names[i] == text) {
      return static_cast<DateMethod>(i);
    }
  }
  return std::nullopt;
}

std::optional<DateComparison> date_comparison_of(DateMethod method) noexcept {
  const auto number = static_cast<std::size_t>(method);
  const auto first = static_cast<std::size_t>(DateMethod::IsSame);
  if (number < first || number > static_cast<std::size_t>(DateMethod::IsSameOrAfter)) {
    return std::nullopt;
  }
  return static_cast<DateComparison>(number - first);
}

std::optional<DateGetter> date_getter_of(DateMethod method) noexcept {
  switch (method) {
    case DateMethod::Second: return DateGetter::Second;
    case DateMethod::Minute: return DateGetter::Minute;
    case DateMethod::Hour: return DateGetter::Hour;
    case DateMethod::Day: return DateGetter::Day;
    case DateMethod::DayOfYear: return DateGetter::DayOfYear;
    case DateMethod::Week: return DateGetter::Week;
    case DateMethod::Weekday: return DateGetter::Weekday;
    case DateMethod::Month: return DateGetter::Month;
    case DateMethod::Quarter: return DateGetter::Quarter;
    case DateMethod::Year: return DateGetter::Year;
    case DateMethod::Timestamp: return DateGetter::Timestamp;
    case DateMethod::OffsetName: return DateGetter::OffsetName;
    case DateMethod::IsValid: return DateGetter::IsValid;
    case DateMethod::IsYesterday: return DateGetter::IsYesterday;
    case DateMethod::IsToday: return DateGetter::IsToday;
    case DateMethod::IsTomorrow: return DateGetter::IsTomorrow;
    case DateMethod::IsLeapYear: return DateGetter::IsLeapYear;
    default: return std::nullopt;
  }
}

}  // namespace qel::expression

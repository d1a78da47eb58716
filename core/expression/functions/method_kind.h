#pragma once

// Which method a call after a "." names. Only dates have methods; the numbering is fixed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace qel::expression {

enum class DateMethod : std::uint8_t {
  Add,
  Sub,
  Set,
  Format,
  StartOf,
  EndOf,
  Diff,
  Tz,
  IsSame,
  IsBefore,
  IsAfter,
  IsSameOrBefore,
  IsSameOrAfter,
  Second,
  Minute,
  Hour,
  Day,
  DayOfYear,
  Week,
  Weekday,
  Month,
  Quarter,
  Year,
  Timestamp,
  OffsetName,
  IsValid,
  IsYesterday,
  IsToday,
  IsTomorrow,
  IsLeapYear,
};

inline constexpr std::size_t date_method_count = 30;

// The state of the one implementation shared by the five comparison methods.
enum class DateComparison : std::uint8_t { IsSame, IsBefore, IsAfter, IsSameOrBefore, IsSameOrAfter };

// The state of the one implementation shared by the seventeen reading methods. Its order differs
// from DateMethod's: Weekday comes right after Day.
enum class DateGetter : std::uint8_t {
  Second,
  Minute,
  Hour,
  Day,
  Weekday,
  DayOfYear,
  Week,
  Month,
  Quarter,
  Year,
  Timestamp,
  OffsetName,
  IsValid,
  IsYesterday,
  IsToday,
  IsTomorrow,
  IsLeapYear,
};

using MethodKind = std::variant<DateMethod>;

std::string_view date_method_name(DateMethod method) noexcept;
std::string_view method_kind_name(const MethodKind& kind) noexcept;

// Byte-for-byte match of a whole method name.
std::optional<DateMethod> resolve_method_name(std::string_view text) noexcept;

// The comparison or reading state of a method that has one.
std::optional<DateComparison> date_comparison_of(DateMethod method) noexcept;
std::optional<DateGetter> date_getter_of(DateMethod method) noexcept;

}  // namespace qel::expression

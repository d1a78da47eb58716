#pragma once

// Which method a call after a "." names, generated from the table in method_table.h. Only dates
// have methods; the numbering is fixed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "core/expression/functions/method_table.h"

namespace qel::expression {

#define QEL_DATE_METHOD_ENUMERATOR(kind, ...) kind,
#define QEL_DATE_METHOD_COUNT(kind, ...) +1

enum class DateMethod : std::uint8_t { QEL_DATE_METHOD_TABLE(QEL_DATE_METHOD_ENUMERATOR) };

inline constexpr std::size_t date_method_count = 0 QEL_DATE_METHOD_TABLE(QEL_DATE_METHOD_COUNT);

#undef QEL_DATE_METHOD_COUNT
#undef QEL_DATE_METHOD_ENUMERATOR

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

// The enumerator's name ("IsSameOrAfter"), which debug texts show.
std::string_view method_kind_debug_name(const MethodKind& kind) noexcept;

// Byte-for-byte match of a whole method name.
std::optional<DateMethod> resolve_method_name(std::string_view text) noexcept;

}  // namespace qel::expression

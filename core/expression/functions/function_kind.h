#pragma once

// Which built-in function a call names. The numbering of each family is fixed: registries and
// compiled code refer to functions by these numbers.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace qel::expression {

enum class InternalFunction : std::uint8_t {
  Len,
  Contains,
  Flatten,
  Upper,
  Lower,
  Trim,
  StartsWith,
  EndsWith,
  Matches,
  Extract,
  FuzzyMatch,
  Split,
  Abs,
  Sum,
  Avg,
  Min,
  Max,
  Rand,
  Median,
  Mode,
  Floor,
  Ceil,
  Round,
  Trunc,
  IsNumeric,
  String,
  Number,
  Bool,
  Type,
  Keys,
  Values,
  Date,  // called as `d`
};

// The older date functions, kept for existing expressions.
enum class DeprecatedFunction : std::uint8_t {
  Date,
  Time,
  Duration,
  Year,
  DayOfWeek,
  DayOfMonth,
  DayOfYear,
  WeekOfYear,
  MonthOfYear,
  MonthString,
  DateString,
  WeekdayString,
  StartOf,
  EndOf,
};

// Functions whose second argument is evaluated per element; compiled into their own
// instructions, so they have no definition in the registry.
enum class ClosureFunction : std::uint8_t { All, None, Some, One, Filter, Map, FlatMap, Count };

inline constexpr std::size_t internal_function_count = 32;
inline constexpr std::size_t deprecated_function_count = 14;
inline constexpr std::size_t closure_function_count = 8;

using FunctionKind = std::variant<InternalFunction, DeprecatedFunction, ClosureFunction>;

// Call names, which are also the display texts.
std::string_view internal_function_name(InternalFunction function) noexcept;
std::string_view deprecated_function_name(DeprecatedFunction function) noexcept;
std::string_view closure_function_name(ClosureFunction function) noexcept;
std::string_view function_kind_name(const FunctionKind& kind) noexcept;

// Byte-for-byte match of a whole call name; no name is in two families.
std::optional<FunctionKind> resolve_function_name(std::string_view text) noexcept;

}  // namespace qel::expression

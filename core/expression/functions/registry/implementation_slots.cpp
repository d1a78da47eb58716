#include "core/expression/functions/registry/implementation_slots.h"

#include <array>
#include <cstddef>

namespace qel::expression {

namespace {

// Fill a slot with the address of the function's implementation as it is written.
constexpr std::array<BuiltinFunction, internal_function_count> internal_slots{
    nullptr,  // len
    nullptr,  // contains
    nullptr,  // flatten
    nullptr,  // upper
    nullptr,  // lower
    nullptr,  // trim
    nullptr,  // startsWith
    nullptr,  // endsWith
    nullptr,  // matches
    nullptr,  // extract
    nullptr,  // fuzzyMatch
    nullptr,  // split
    nullptr,  // abs
    nullptr,  // sum
    nullptr,  // avg
    nullptr,  // min
    nullptr,  // max
    nullptr,  // rand
    nullptr,  // median
    nullptr,  // mode
    nullptr,  // floor
    nullptr,  // ceil
    nullptr,  // round
    nullptr,  // trunc
    nullptr,  // isNumeric
    nullptr,  // string
    nullptr,  // number
    nullptr,  // bool
    nullptr,  // type
    nullptr,  // keys
    nullptr,  // values
    nullptr,  // d
};

constexpr std::array<BuiltinFunction, deprecated_function_count> deprecated_slots{
    nullptr,  // date
    nullptr,  // time
    nullptr,  // duration
    nullptr,  // year
    nullptr,  // dayOfWeek
    nullptr,  // dayOfMonth
    nullptr,  // dayOfYear
    nullptr,  // weekOfYear
    nullptr,  // monthOfYear
    nullptr,  // monthString
    nullptr,  // dateString
    nullptr,  // weekdayString
    nullptr,  // startOf
    nullptr,  // endOf
};

// Methods add ... tz; the comparison and reading methods share the two slots below.
constexpr std::array<BuiltinFunction, 8> date_method_slots{
    nullptr,  // add
    nullptr,  // sub
    nullptr,  // set
    nullptr,  // format
    nullptr,  // startOf
    nullptr,  // endOf
    nullptr,  // diff
    nullptr,  // tz
};

constexpr DateComparisonFunction date_comparison = nullptr;
constexpr DateGetterFunction date_getter = nullptr;

}  // namespace

BuiltinFunction internal_function_slot(InternalFunction function) noexcept {
  return internal_slots[static_cast<std::size_t>(function)];
}

BuiltinFunction deprecated_function_slot(DeprecatedFunction function) noexcept {
  return deprecated_slots[static_cast<std::size_t>(function)];
}

BuiltinFunction date_method_slot(DateMethod method) noexcept {
  const auto number = static_cast<std::size_t>(method);
  return number < date_method_slots.size() ? date_method_slots[number] : nullptr;
}

DateComparisonFunction date_comparison_slot() noexcept { return date_comparison; }

DateGetterFunction date_getter_slot() noexcept { return date_getter; }

FunctionError unimplemented_error(std::string_view name) {
  return FunctionError{"Function `" + std::string(name) + "` is not implemented"};
}

}  // namespace qel::expression

// abs, floor, ceil, round and trunc: the scale of each result is part of the result.

#include <cstdint>
#include <optional>

#include "core/expression/functions/builtins/arguments.h"
#include "core/expression/functions/builtins/builtin_support.h"
#include "core/expression/functions/builtins/builtins.h"
#include "core/types/support/expected.h"

namespace qel::expression::builtins {

namespace {

using types::Decimal;
using types::Variable;

template <class Operation>
FunctionResult map_number(Arguments arguments, Operation operation) {
  QEL_ASSIGN_OR_RETURN(const Decimal number, number_argument(arguments, 0));
  return Variable(operation(number));
}

// The places argument of round and trunc: absent means 0; its fraction is dropped; a negative
// sign (also on a zero) and integers from 2^32 up are refused.
std::expected<std::uint32_t, FunctionError> decimal_places(Arguments arguments) {
  const ArgumentResult<std::optional<Decimal>> places = optional_number_argument(arguments, 1);
  if (!places) {
    return std::unexpected(places.error());
  }
  if (!*places) {
    return 0;
  }
  const std::optional<std::uint64_t> whole = (*places)->to_uint64();
  if (!whole || *whole > UINT32_MAX) {
    return std::unexpected(FunctionError{"Invalid number of decimal places"});
  }
  return static_cast<std::uint32_t>(*whole);
}

template <class Operation>
FunctionResult at_places(Arguments arguments, Operation operation) {
  QEL_ASSIGN_OR_RETURN(const Decimal number, number_argument(arguments, 0));
  QEL_ASSIGN_OR_RETURN(const std::uint32_t places, decimal_places(arguments));
  return Variable(operation(number, places));
}

}  // namespace

FunctionResult abs(Arguments arguments) {
  return map_number(arguments, [](const Decimal& number) { return number.abs(); });
}

FunctionResult floor(Arguments arguments) {
  return map_number(arguments, [](const Decimal& number) { return number.floor(); });
}

FunctionResult ceil(Arguments arguments) {
  return map_number(arguments, [](const Decimal& number) { return number.ceil(); });
}

FunctionResult round(Arguments arguments) {
  return at_places(arguments, [](const Decimal& number, std::uint32_t places) {
    return number.rounded(places, types::RoundingMode::HalfAwayFromZero);
  });
}

FunctionResult trunc(Arguments arguments) {
  return at_places(arguments, [](const Decimal& number, std::uint32_t places) {
    return number.truncated(places);
  });
}

}  // namespace qel::expression::builtins

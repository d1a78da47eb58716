#pragma once

// How every built-in function and date method reads the values of its call. Each accessor hands
// out the argument in the form the implementation works with, or fails with a text that names
// the argument's position. None of them converts a value from one kind to another: conversions
// are the business of the functions that offer them.

#include <cstddef>
#include <expected>
#include <optional>
#include <string_view>

#include "core/expression/functions/definition/function_definition.h"
#include "core/types/decimal/decimal.h"
#include "core/types/variable/variable.h"

namespace qel::expression {

class VmDate;

template <class T>
using ArgumentResult = std::expected<T, FunctionError>;

// The value itself; never null on success.
ArgumentResult<const types::Variable*> any_argument(Arguments arguments, std::size_t index);

// The text of a String argument, borrowed from the call's values.
ArgumentResult<std::string_view> string_argument(Arguments arguments, std::size_t index);
// Nothing when the call has no argument at that index; a Null argument is present (and fails).
ArgumentResult<std::optional<std::string_view>> optional_string_argument(Arguments arguments,
                                                                         std::size_t index);

ArgumentResult<types::Decimal> number_argument(Arguments arguments, std::size_t index);
ArgumentResult<std::optional<types::Decimal>> optional_number_argument(Arguments arguments,
                                                                       std::size_t index);

// New shared handles to the argument's container.
ArgumentResult<types::ArrayPtr> array_argument(Arguments arguments, std::size_t index);
ArgumentResult<types::ObjectPtr> object_argument(Arguments arguments, std::size_t index);

// The date held by a Dynamic argument, read in place; never null on success.
ArgumentResult<const VmDate*> date_argument(Arguments arguments, std::size_t index);

// "Argument on {index}{suffix}": the one shape of every accessor's failure.
FunctionError argument_error(std::size_t index, std::string_view suffix);

}  // namespace qel::expression

#pragma once

// The implementations of the built-in functions, one per InternalFunction (the date functions
// excepted), in the order of that enumeration. Each reads its arguments through the accessors of
// arguments.h and returns a new value or the message it fails with; each is named in its row of
// the built-in table (functions/function_table.h), from which the registry builds its definition.

#include "core/expression/functions/definition/function_definition.h"

namespace qel::expression::builtins {

// Texts (string_functions.cpp, regex_functions.cpp, fuzzy_match.cpp).
FunctionResult len(Arguments arguments);
FunctionResult contains(Arguments arguments);
FunctionResult upper(Arguments arguments);
FunctionResult lower(Arguments arguments);
FunctionResult trim(Arguments arguments);
FunctionResult starts_with(Arguments arguments);
FunctionResult ends_with(Arguments arguments);
FunctionResult matches(Arguments arguments);
FunctionResult extract(Arguments arguments);
FunctionResult fuzzy_match(Arguments arguments);
FunctionResult split(Arguments arguments);

// Numbers (number_functions.cpp, statistics_functions.cpp, random_function.cpp).
FunctionResult abs(Arguments arguments);
FunctionResult sum(Arguments arguments);
FunctionResult avg(Arguments arguments);
FunctionResult min(Arguments arguments);
FunctionResult max(Arguments arguments);
FunctionResult rand(Arguments arguments);
FunctionResult median(Arguments arguments);
FunctionResult mode(Arguments arguments);
FunctionResult floor(Arguments arguments);
FunctionResult ceil(Arguments arguments);
FunctionResult round(Arguments arguments);
FunctionResult trunc(Arguments arguments);

// Conversions (conversion_functions.cpp) and collections (collection_functions.cpp).
FunctionResult is_numeric(Arguments arguments);
FunctionResult string(Arguments arguments);
FunctionResult number(Arguments arguments);
FunctionResult boolean(Arguments arguments);  // `bool`, a keyword in C++
FunctionResult type(Arguments arguments);
FunctionResult keys(Arguments arguments);
FunctionResult values(Arguments arguments);
FunctionResult flatten(Arguments arguments);

}  // namespace qel::expression::builtins

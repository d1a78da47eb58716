#pragma once

// Test helpers: calls written with their arguments as a JSON array (numbers keep the scale they
// are written with), outcomes as one text: the result's display text or "error: " and the
// message.

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/expression/functions/definition/function_definition.h"
#include "core/types/variable/test_values.h"
#include "core/types/variable/variable.h"

namespace qel::expression::testing {

using types::testing::value_of;

using Builtin = FunctionResult (*)(Arguments);

inline std::vector<types::Variable> arguments_of(std::string_view json_array) {
  const types::Variable list = value_of(json_array);
  if (!list.is_array()) {
    ADD_FAILURE() << "arguments must be a JSON array: " << json_array;
    return {};
  }
  const auto elements = (*list.as_array())->read();
  return std::vector<types::Variable>(elements->begin(), elements->end());
}

inline std::string outcome(const FunctionResult& result) {
  return result ? types::variable_display_text(*result) : "error: " + result.error().message;
}

inline std::string call(Builtin function, std::string_view json_arguments) {
  const std::vector<types::Variable> arguments = arguments_of(json_arguments);
  return outcome(function(arguments));
}

inline std::string call(Builtin function, const std::vector<types::Variable>& arguments) {
  return outcome(function(arguments));
}

inline types::Variable text(std::string_view value) { return types::variable_from_str(value); }

// One row of a table: the function, its arguments as a JSON array and the expected outcome.
struct CallCase {
  const char* name;
  Builtin function;
  const char* arguments;
  const char* expected;
};

inline void run_cases(std::span<const CallCase> cases) {
  for (const CallCase& row : cases) {
    SCOPED_TRACE(std::string(row.name) + row.arguments);
    EXPECT_EQ(call(row.function, row.arguments), row.expected);
  }
}

}  // namespace qel::expression::testing

#pragma once

// Calls of the date built-ins through the registries, with the process's clock fixed at
// 2024-05-01T12:00:00Z by the mock variable before any test runs. The local zone of the machine
// is never relied on: dates are made in named zones, and what depends on the local zone is
// tested through the forms that take an environment.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/expression/functions/builtins/builtin_test_support.h"
#include "core/expression/functions/registry/function_registry.h"
#include "core/expression/functions/registry/method_registry.h"
#include "core/expression/vm/date/vm_date.h"

namespace qel::expression::testing {

class MockClockEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_EQ(setenv("__QEL_MOCK_UTC_TIME", "2024-05-01T12:00:00Z", 1), 0); }
};

// Registered once per test program, before any test reads the process's clock.
inline ::testing::Environment* const mock_clock_environment =
    ::testing::AddGlobalTestEnvironment(new MockClockEnvironment);

inline std::vector<types::Variable> concatenated(std::vector<types::Variable> first,
                                                 const std::vector<types::Variable>& rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

inline FunctionResult call_function(FunctionKind kind, const std::vector<types::Variable>& arguments) {
  const FunctionDefinitionPtr definition = function_registry_get(kind);
  if (!definition) return std::unexpected(FunctionError{"no definition"});
  return definition->call(arguments);
}

inline FunctionResult call_method(DateMethod method, const std::vector<types::Variable>& arguments) {
  const FunctionDefinitionPtr definition = method_registry_get(method);
  if (!definition) return std::unexpected(FunctionError{"no definition"});
  return definition->call(arguments);
}

// d(text, zone) through the registry.
inline types::Variable date_in(std::string_view text, std::string_view zone) {
  const FunctionResult date =
      call_function(InternalFunction::Date, {types::variable_from_str(text), types::variable_from_str(zone)});
  EXPECT_TRUE(date.has_value()) << text;
  return date.value_or(types::Variable());
}

}  // namespace qel::expression::testing

#pragma once

// What the expression, unary-test and template targets check alike: a value or an orderly
// error, and the same outcome for the same input (and, where a target can keep a compiled
// Program, the same outcome from it). Each target says only how it evaluates and how its errors
// are shown.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/types/limits.h"
#include "core/types/variable/expansion.h"
#include "core/types/variable/variable.h"
#include "fuzz/support/evaluation_input.h"

namespace qel::fuzz {

template <class Value, class Error>
struct EvaluationTarget {
  using Outcome = std::expected<Value, Error>;

  Outcome (*evaluate)(const EvaluationInput& input);
  std::string (*error_text)(const Error& error);
  std::string (*error_json)(const Error& error);
  // The same evaluation through a Program compiled once, when the target has one.
  Outcome (*evaluate_kept)(const EvaluationInput& input) = nullptr;
};

// A value sharing its containers past the conversion budget is shown by a marker, not written out.
inline std::string shown_value(const types::Variable& value) {
  if (!types::expanded_units_within(value, types::limits::max_result_expansion_units)) {
    return "a value too large to convert";
  }
  return types::variable_display_text(value);
}
inline std::string shown_value(bool value) { return value ? "true" : "false"; }

template <class Value, class Error>
std::string shown(const EvaluationTarget<Value, Error>& target,
                  const typename EvaluationTarget<Value, Error>::Outcome& outcome) {
  return outcome ? shown_value(*outcome) : "error: " + target.error_text(outcome.error());
}

template <class Value, class Error>
void check_evaluation(const EvaluationTarget<Value, Error>& target, const EvaluationInput& input) {
  const auto outcome = target.evaluate(input);
  if (outcome) {
    if constexpr (std::is_same_v<Value, types::Variable>) {
      if (is_utf8(input.source)) {
        check_result_value(*outcome);
      }
    }
  } else {
    check_error_json(target.error_json(outcome.error()), target.error_text(outcome.error()));
  }
  if (is_deterministic(input.source)) {
    const auto again = target.evaluate(input);
    if (shown(target, again) != shown(target, outcome)) {
      fail("the same input gives the same outcome twice",
           shown(target, outcome) + " | " + shown(target, again));
    }
    if (target.evaluate_kept != nullptr) {
      const auto kept = target.evaluate_kept(input);
      if (shown(target, kept) != shown(target, outcome)) {
        fail("a kept Program gives what compiling afresh gives",
             shown(target, outcome) + " | " + shown(target, kept));
      }
    }
  }
}

// The body of LLVMFuzzerTestOneInput of an evaluation target.
template <class Value, class Error>
int fuzz_evaluation(const EvaluationTarget<Value, Error>& target, const std::uint8_t* data,
                    std::size_t size) {
  check_evaluation(target,
                   split_evaluation_input(std::string_view(reinterpret_cast<const char*>(data), size)));
  return 0;
}

}  // namespace qel::fuzz

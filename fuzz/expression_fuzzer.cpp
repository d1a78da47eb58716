// Standard expressions end to end (lexer, parser, compiler, machine), each in a fresh isolate as
// the stand-alone entry point runs them, with scaled-down budgets. Whatever the source and
// context, the outcome is a value that can leave the engine or an error with a display text
// and a JSON form; the same input gives the same outcome again.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "core/expression/isolate/isolate.h"
#include "core/expression/isolate/isolate_error.h"
#include "fuzz/support/evaluation_input.h"

namespace qel::fuzz {
namespace {

using Outcome = std::expected<types::Variable, expression::IsolateError>;

std::string shown(const Outcome& outcome) {
  return outcome ? types::variable_display_text(*outcome)
                 : "error: " + expression::isolate_error_text(outcome.error());
}

// What evaluate_expression does, with the budgets scaled down.
Outcome evaluate(const EvaluationInput& input) {
  expression::Isolate isolate;
  isolate.set_limits(scaled_down_limits());
  isolate.set_environment(input.context);
  return isolate.run_standard(input.source);
}

void check(const EvaluationInput& input) {
  const Outcome outcome = evaluate(input);
  if (outcome) {
    if (is_utf8(input.source)) {
      check_result_value(*outcome);
    }
  } else {
    check_error_json(expression::serialize_isolate_error(outcome.error()),
                     expression::isolate_error_text(outcome.error()));
  }
  if (is_deterministic(input.source)) {
    const Outcome again = evaluate(input);
    if (shown(again) != shown(outcome)) {
      fail("the same input evaluates alike twice", shown(outcome) + " | " + shown(again));
    }
  }
}

}  // namespace
}  // namespace qel::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qel::fuzz::fix_the_clock();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qel::fuzz::check(
      qel::fuzz::split_evaluation_input(std::string_view(reinterpret_cast<const char*>(data), size)));
  return 0;
}

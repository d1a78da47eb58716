// Unary tests ("> 5, < 10", "in [1, 2]") of a value, each in a fresh isolate as the stand-alone
// entry point runs them, with scaled-down budgets. The first line of the input is the value
// under test, "$" of the context; the outcome is a boolean or an error with a display text and
// a JSON form, and the same input gives the same outcome again, and so does a Program compiled
// from the source and kept.

#include <cstddef>
#include <cstdint>
#include <utility>

#include "core/expression/isolate/isolate.h"
#include "core/expression/isolate/isolate_error.h"
#include "core/expression/isolate/program.h"
#include "core/types/support/expected.h"
#include "fuzz/support/evaluation_target.h"

namespace qel::fuzz {
namespace {

using Target = EvaluationTarget<bool, expression::IsolateError>;

types::Variable context_of(types::Variable tested) {
  types::VariableMap members;
  members.insert(types::shared_text("$"), std::move(tested));
  return types::variable_from_map(std::move(members));
}

// What evaluate_unary_expression does with a context that holds "$", budgets scaled down.
Target::Outcome evaluate(const EvaluationInput& input) {
  expression::Isolate isolate;
  isolate.set_limits(scaled_down_limits());
  isolate.set_environment(context_of(input.context));
  return isolate.run_unary(input.source);
}

// The source compiled once and run twice on one isolate; the second run is the outcome.
Target::Outcome evaluate_kept(const EvaluationInput& input) {
  QEL_ASSIGN_OR_RETURN(const auto program,
                       expression::compile(input.source, expression::ParseFlavour::Unary));
  expression::Isolate isolate;
  isolate.set_limits(scaled_down_limits());
  isolate.set_environment(context_of(input.context));
  (void)isolate.run_unary(program);
  isolate.set_environment(context_of(input.context));
  return isolate.run_unary(program);
}

constexpr Target target{evaluate, expression::isolate_error_text,
                        expression::serialize_isolate_error, evaluate_kept};

}  // namespace
}  // namespace qel::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qel::fuzz::fix_the_clock();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return qel::fuzz::fuzz_evaluation(qel::fuzz::target, data, size);
}

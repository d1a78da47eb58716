// Standard expressions end to end (lexer, parser, compiler, machine), each in a fresh isolate as
// the stand-alone entry point runs them, with scaled-down budgets. Whatever the source and
// context, the outcome is a value that can leave the engine or an error with a display text
// and a JSON form; the same input gives the same outcome again, and so does a Program compiled
// from the source and kept.

#include <cstddef>
#include <cstdint>

#include "core/expression/isolate/isolate.h"
#include "core/expression/isolate/isolate_error.h"
#include "core/expression/isolate/program.h"
#include "core/types/support/expected.h"
#include "fuzz/support/evaluation_target.h"

namespace qel::fuzz {
namespace {

using Target = EvaluationTarget<types::Variable, expression::IsolateError>;

// What evaluate_expression does, with the budgets scaled down.
Target::Outcome evaluate(const EvaluationInput& input) {
  expression::Isolate isolate;
  isolate.set_limits(scaled_down_limits());
  isolate.set_environment(input.context);
  return isolate.run_standard(input.source);
}

// The source compiled once and run twice on one isolate; the second run is the outcome.
Target::Outcome evaluate_kept(const EvaluationInput& input) {
  QEL_ASSIGN_OR_RETURN(const auto program,
                       expression::compile(input.source, expression::ParseFlavour::Standard));
  expression::Isolate isolate;
  isolate.set_limits(scaled_down_limits());
  isolate.set_environment(input.context);
  (void)isolate.run(program);
  isolate.set_environment(input.context);
  return isolate.run(program);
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

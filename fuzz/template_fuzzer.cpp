// String templates ("Hello {{ name }}") rendered against a context. The outcome is a value that
// can leave the engine or an error with a display text and a JSON form; the same input gives
// the same outcome again. The renderer runs with the default budgets (it takes no others), so
// an input that spends them takes many seconds here.

#include <cstddef>
#include <cstdint>

#include "core/template/render_template.h"
#include "core/template/template_error.h"
#include "fuzz/support/evaluation_target.h"

namespace qel::fuzz {
namespace {

using Target = EvaluationTarget<types::Variable, templating::TemplateRenderError>;

Target::Outcome evaluate(const EvaluationInput& input) {
  return templating::render_template(input.source, input.context);
}

constexpr Target target{evaluate, templating::template_render_error_display,
                        templating::serialize_template_error};

}  // namespace
}  // namespace qel::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qel::fuzz::fix_the_clock();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return qel::fuzz::fuzz_evaluation(qel::fuzz::target, data, size);
}

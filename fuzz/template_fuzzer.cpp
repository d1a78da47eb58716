// String templates ("Hello {{ name }}") rendered against a context. The outcome is a value that
// can leave the engine or an error with a display text and a JSON form; the same input gives
// the same outcome again. The renderer runs with the default budgets (it takes no others), so
// an input that spends them takes many seconds here.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "core/template/render_template.h"
#include "core/template/template_error.h"
#include "fuzz/support/evaluation_input.h"

namespace qel::fuzz {
namespace {

using Outcome = std::expected<types::Variable, templating::TemplateRenderError>;

std::string shown(const Outcome& outcome) {
  return outcome ? types::variable_display_text(*outcome)
                 : "error: " + templating::template_render_error_display(outcome.error());
}

void check(const EvaluationInput& input) {
  const Outcome outcome = templating::render_template(input.source, input.context);
  if (outcome) {
    if (is_utf8(input.source)) {
      check_result_value(*outcome);
    }
  } else {
    check_error_json(templating::serialize_template_error(outcome.error()),
                     templating::template_render_error_display(outcome.error()));
  }
  if (is_deterministic(input.source)) {
    const Outcome again = templating::render_template(input.source, input.context);
    if (shown(again) != shown(outcome)) {
      fail("the same input renders alike twice", shown(outcome) + " | " + shown(again));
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

// The error text of a failed script.

#include "core/js/error_text.h"
#include "core/js/js_value.h"
#include "core/js/value_conversion.h"

namespace qel::js {

std::string script_exception_error(JSContext* context, const JsError& step_error) {
  const JsValue exception = take_exception(context);
  std::expected<types::Variable, JsError> thrown = js_to_variable(context, exception.get());
  if (!thrown) {
    // The conversion's own failure must not stay pending in its place.
    JS_FreeValue(context, JS_GetException(context));
    return bounded_error_text(step_error.display_text());
  }
  return bounded_error_text(types::variable_display_text(*thrown));
}

}  // namespace qel::js

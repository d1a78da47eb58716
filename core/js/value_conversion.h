#pragma once

// The one pair of conversions between JavaScript values and Variables. Both build a complete
// copy: afterwards nothing is shared between the two worlds. Both run on the thread that owns the
// context, and JavaScript that js_to_variable triggers (getters, proxy traps, promise jobs) runs
// in the same context.
//
// Neither follows a value deeper than the value layer's nesting limit, and neither follows a
// container into itself; js_to_variable also stops after a bounded number of values, since
// JavaScript can reference one object any number of times. Each of these refusals throws its own
// message and reports a limit error, whose text survives nesting.

#include <quickjs.h>

#include <expected>
#include <string>

#include "core/js/js_error.h"
#include "core/js/js_value.h"
#include "core/types/variable/variable.h"

namespace qel::js {

// A new JavaScript value of the context holding a copy of the Variable. Numbers become the
// engine's 32-bit integers when they fit, else doubles; dynamic values their display text.
std::expected<JsValue, JsError> variable_to_js(JSContext* context, const types::Variable& value);

// A new Variable holding a copy of the (borrowed) JavaScript value. A promise is settled on the
// spot by running the job queue; one that cannot settle so is the would-block error. Failures
// inside arrays and objects are thrown again as their display text; at the top level they are
// returned as they are.
std::expected<types::Variable, JsError> js_to_variable(JSContext* context, JSValue value);

// The error text of a failed script: the pending exception (taken out of the context) converted
// and shown as a Variable's display text, or, when it does not convert, the display text of the
// error the script step reported; either way bounded by bounded_error_text.
std::string script_exception_error(JSContext* context, const JsError& step_error);

}  // namespace qel::js

// string, number, isNumeric, bool and type: the conversions a caller asks for by name. No other
// part of the language converts between kinds.

#include <string>

#include "core/expression/functions/builtins/arguments.h"
#include "core/expression/functions/builtins/builtin_support.h"
#include "core/expression/functions/builtins/builtins.h"
#include "core/expression/functions/builtins/number_text.h"
#include "core/expression/functions/builtins/unicode_text.h"
#include "core/types/support/expected.h"

namespace qel::expression::builtins {

namespace {

using types::Decimal;
using types::Variable;
using types::VariableKind;

// Gives an owned string, so that the failure messages can be joined with +.
std::string kind_name(const Variable& value) {
  return std::string(types::variable_type_name(value));
}

}  // namespace

FunctionResult string(Arguments arguments) {
  QEL_ASSIGN_OR_RETURN(const Variable* value, any_argument(arguments, 0));
  const Variable& x = *value;
  switch (x.kind()) {
    case VariableKind::Null: return types::variable_from_str("null");
    case VariableKind::Bool: return types::variable_from_str(*x.as_bool() ? "true" : "false");
    // The number's scale shows in the text: 1.50 becomes "1.50", not "1.5".
    case VariableKind::Number: return types::variable_from_str(x.as_number()->display_text());
    case VariableKind::String: return x;  // the same shared text
    case VariableKind::Array:
    case VariableKind::Object:
    case VariableKind::Dynamic: break;
  }
  return failure("Cannot convert type " + kind_name(x) + " to string");
}

// A number comes back unchanged with its scale, a bool becomes 1 or 0, and a text must be readable
// as a number. A text that is not fails with "Invalid number", while the remaining kinds fail with
// their kind's name.
FunctionResult number(Arguments arguments) {
  QEL_ASSIGN_OR_RETURN(const Variable* value, any_argument(arguments, 0));
  const Variable& x = *value;
  if (x.is_number()) {
    return x;
  }
  // The pointer tells whether the value is a bool at all, and only the pointee is its truth; false
  // therefore converts to 0 and does not fall through to the failure.
  if (const bool* flag = x.as_bool()) {
    return Variable(Decimal::from_uint64(*flag ? 1 : 0));
  }
  if (const std::optional<std::string_view> text = x.string_view()) {
    if (const std::optional<Decimal> parsed = read_number_text(*text)) {
      return Variable(*parsed);
    }
    return failure("Invalid number");
  }
  return failure("Cannot convert type " + kind_name(x) + " to number");
}

// Shares read_number_text with number, so both accept the same texts. Bools differ: number turns
// true into 1, but here true is not numeric. Kinds that number refuses give false here, not an
// error.
FunctionResult is_numeric(Arguments arguments) {
  QEL_ASSIGN_OR_RETURN(const Variable* value, any_argument(arguments, 0));
  const Variable& x = *value;
  if (x.is_number()) {
    return Variable(true);
  }
  const std::optional<std::string_view> text = x.string_view();
  return Variable(text.has_value() && read_number_text(*text).has_value());
}

FunctionResult boolean(Arguments arguments) {
  QEL_ASSIGN_OR_RETURN(const Variable* value, any_argument(arguments, 0));
  const Variable& x = *value;
  switch (x.kind()) {
    case VariableKind::Null: return Variable(false);
    case VariableKind::Bool: return x;
    // Zero is false whatever its scale or sign, so 0.00 and -0.0 are false too.
    case VariableKind::Number: return Variable(!x.as_number()->is_zero());
    case VariableKind::String: {
      const std::string_view text = *x.string_view();
      // Trimming serves only the two comparisons, which are case-sensitive: " true " is true,
      // "TRUE" is false. The emptiness check below must use the untrimmed text, or a blank text
      // such as "   " would become true.
      const std::string_view trimmed = trim_white_space(text);
      if (trimmed == "true") return Variable(true);
      if (trimmed == "false") return Variable(false);
      // Only the empty text is true; "yes", "0" and blank texts are false.
      return Variable(text.empty());
    }
    case VariableKind::Array:
    case VariableKind::Object:
    case VariableKind::Dynamic: return Variable(true);
  }
  // Every listed kind has returned by now; this gives the function a result on the remaining path.
  return Variable(true);
}

FunctionResult type(Arguments arguments) {
  QEL_ASSIGN_OR_RETURN(const Variable* value, any_argument(arguments, 0));
  // A dynamic value reports its own name, so a date gives "date".
  return types::variable_from_str(types::variable_type_name(*value));
}

}  // namespace qel::expression::builtins

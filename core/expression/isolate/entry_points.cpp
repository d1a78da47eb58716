/*
 * Runs one source in a temporary isolate: the context becomes its environment, then the source is
 * run as a standard or a unary expression.
 */
#include "core/expression/isolate/entry_points.h"

#include "core/expression/isolate/isolate.h"

namespace qel::expression {

std::expected<types::Variable, IsolateError> evaluate_expression(std::string_view source,
                                                                 types::Variable context) {
  Isolate isolate;
  isolate.set_environment(std::move(context));
  return isolate.run_standard(source);
}

std::expected<bool, IsolateError> evaluate_unary_expression(std::string_view source,
                                                            types::Variable context) {
  // Null for a context that is not an object. This check has to precede the move below, which
  // gives the context away.
  const types::ObjectPtr* object = context.as_object();
  if (object == nullptr || !(*object)->read()->contains("$")) {
    return std::unexpected(IsolateError::missing_context_reference());
  }
  Isolate isolate;
  isolate.set_environment(std::move(context));
  return isolate.run_unary(source);
}

}  // namespace qel::expression

// The scope opcodes behind the loops of the closure functions.

#include <limits>

#include "core/expression/vm/number_conversion.h"
#include "core/expression/vm/run_state.h"
#include "core/expression/vm/vm_interval.h"
#include "core/types/limits.h"
#include "core/types/support/expected.h"

namespace qel::expression::vm_detail {

namespace {

using types::Decimal;
using types::Variable;

VMError unsupported_begin(const RunState& state) { return state.fail("Unsupported type"); }

// The integers a number interval holds, as a new array; refused beyond the interval limit.
std::expected<Variable, VMError> expand_interval(RunState& state, const VmInterval& interval) {
  // Both ends must be numbers; a date at either end cannot be walked.
  const Decimal* left = std::get_if<Decimal>(&interval.left());
  const Decimal* right = std::get_if<Decimal>(&interval.right());
  if (left == nullptr || right == nullptr) return std::unexpected(unsupported_begin(state));

  const Bracket opening = interval.left_bracket();
  const Bracket closing = interval.right_bracket();
  // Only inward brackets are walked. Outward ones stand for the complement, which has no finite
  // list of integers, and curly ones have no membership test either.
  if ((opening != Bracket::LeftParenthesis && opening != Bracket::LeftSquareBracket) ||
      (closing != Bracket::RightParenthesis && closing != Bracket::RightSquareBracket)) {
    return std::unexpected(unsupported_begin(state));
  }
  // The fraction is dropped before the brackets are applied: 1.9 becomes 1 and -1.5 becomes -1. An
  // end outside the signed 64-bit range gives no value and is refused.
  const std::optional<std::int64_t> first_end = number_to_signed(*left);
  const std::optional<std::int64_t> last_end = number_to_signed(*right);
  if (!first_end || !last_end) return std::unexpected(unsupported_begin(state));

  // In 128 bits the bracket adjustments cannot overflow at the ends of the 64-bit range.
  const __int128 first = __int128{*first_end} + (opening == Bracket::LeftParenthesis ? 1 : 0);
  // (1..3) gives first 2 and last 2, so one element; (1..2) gives first 2 and last 1, so none.
  const __int128 last = __int128{*last_end} - (closing == Bracket::RightParenthesis ? 1 : 0);
  // An interval with its ends reversed is empty, not an error. The clamp to 0 also keeps a
  // negative count out of the unsigned casts below.
  const __int128 count = last < first ? 0 : last - first + 1;
  if (count > static_cast<__int128>(types::limits::max_interval_elements)) {
    return std::unexpected(state.fail("Interval holds more than " +
                                      std::to_string(types::limits::max_interval_elements) +
                                      " elements to iterate"));
  }
  // Accounted for before the memory is reserved, so a refusal ends the opcode before an element is
  // made.
  QEL_TRY(state.build(container_units(static_cast<std::uint64_t>(count))));
  types::VariableArray elements;
  elements.reserve(static_cast<std::size_t>(count));
  // The counter stays in 128 bits because stepping past a last value of 9223372036854775807 would
  // overflow 64.
  for (__int128 value = first; value <= last; ++value) {
    elements.emplace_back(Decimal::from_int64(static_cast<std::int64_t>(value)));
  }
  return types::variable_from_array(std::move(elements));
}

}  // namespace

OpResult run_begin(RunState& state) {
  QEL_ASSIGN_OR_RETURN(auto collection, state.pop());
  // interval points into the value that collection holds, so the expansion is finished in a
  // variable of its own before collection is overwritten. Do not use interval after that.
  if (const VmInterval* interval = variable_as_interval(collection)) {
    QEL_ASSIGN_OR_RETURN(auto expanded, expand_interval(state, *interval));
    collection = std::move(expanded);
  }
  const types::ArrayPtr* array = collection.as_array();
  if (array == nullptr) return std::unexpected(unsupported_begin(state));
  // Read before the move, as array points into collection. GetLen reports this stored length for
  // as long as the scope is open.
  const std::uint64_t length = (*array)->read()->size();
  state.scopes.push_back(Scope{std::move(collection), length, 0, 0});
  return {};
}

OpResult run_end(RunState& state) {
  if (!state.scopes.empty()) state.scopes.pop_back();
  return {};
}

OpResult run_pointer(RunState& state) {
  const Scope* scope = state.current_scope();
  if (scope == nullptr) return std::unexpected(state.fail("Empty scope"));
  const types::ArrayPtr* array = scope->array.as_array();
  if (array == nullptr) return std::unexpected(state.fail("Unsupported scope type"));
  // The element is copied out in an inner block, so read access to the array has ended before the
  // push.
  Variable element;
  {
    const auto elements = (*array)->read();
    // Checked against the present size of the array, not against the length stored by run_begin.
    if (scope->iter >= elements->size()) {
      return std::unexpected(state.fail("Scope array out of bounds"));
    }
    element = (*elements)[scope->iter];
  }
  state.push(std::move(element));
  return {};
}

// Serves four opcodes that work on the innermost scope; another kind changes nothing and succeeds.
// iter may run past the end here, and it is run_pointer that reports it.
OpResult run_scope_step(RunState& state, OpcodeKind kind) {
  Scope* scope = state.current_scope();
  if (scope == nullptr) return std::unexpected(state.fail("Empty scope"));
  switch (kind) {
    case OpcodeKind::IncrementIt: ++scope->iter; break;
    case OpcodeKind::IncrementCount: ++scope->count; break;
    case OpcodeKind::GetCount: state.push(Variable(Decimal::from_uint64(scope->count))); break;
    case OpcodeKind::GetLen: state.push(Variable(Decimal::from_uint64(scope->len))); break;
    default: break;
  }
  return {};
}

}  // namespace qel::expression::vm_detail

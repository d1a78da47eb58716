// The operators: negation, equality, ordering, arithmetic and membership.

#include "core/expression/vm/date_order.h"
#include "core/expression/vm/run_state.h"
#include "core/expression/vm/vm_interval.h"
#include "core/types/support/expected.h"

namespace qel::expression::vm_detail {

namespace {

using types::Decimal;
using types::Variable;

// Texts compared byte for byte cost their length; everything else is one unit.
std::expected<bool, VMError> values_equal(RunState& state, const Variable& a, const Variable& b) {
  // Values of different kinds are unequal rather than an error, so 1 and "1" compare as false.
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case types::VariableKind::Null: return true;
    case types::VariableKind::Bool: return *a.as_bool() == *b.as_bool();
    case types::VariableKind::Number: return *a.as_number() == *b.as_number();
    case types::VariableKind::String: {
      const std::string_view left = *a.string_view();
      const std::string_view right = *b.string_view();
      // Texts of different length are settled here, before anything is spent on comparing them.
      if (left.size() != right.size()) return false;
      QEL_TRY(state.spend(text_steps(left.size())));
      return left == right;
    }
    case types::VariableKind::Dynamic: {
      // Dates are the only dynamic values that can be equal. For an interval the pointer is null,
      // so two intervals are unequal even with the same ends and brackets.
      const VmDate* left = variable_as_date(a);
      const VmDate* right = variable_as_date(b);
      return left != nullptr && right != nullptr && date_order(*left, *right) == 0;
    }
    default: return false;  // arrays and objects are never equal, not even to themselves
  }
}

VMError unsupported(const RunState& state) { return state.fail("Unsupported type"); }

// Checks the operands that have no real result before handing the rest to pow; a failure of pow
// itself gives the same message. A power of zero skips the checks, so even a zero base goes
// straight to pow.
std::expected<Decimal, VMError> exponent(const RunState& state, const Decimal& base,
                                         const Decimal& power) {
  const auto failed = [&] { return std::unexpected(state.fail("Failed to calculate exponent")); };
  if (!power.is_zero()) {
    // Zero to a negative power is a division by zero, and a negative base has no real root:
    // both are failures, not 0 and not the root of the magnitude with a minus sign.
    if (base.is_zero() && power.is_negative()) return failed();
    // A negative base is fine with a whole power, so -2 to the 3 goes on, while -2 to the 0.5
    // fails. The is_zero test lets a zero through even if it carries a minus sign.
    if (base.is_negative() && !base.is_zero() && !power.is_integer()) return failed();
  }
  auto result = base.pow(power);
  if (!result) return failed();
  return *result;
}

std::expected<Variable, VMError> arithmetic(RunState& state, OpcodeKind kind, const Variable& left,
                                            const Variable& right) {
  // Only two texts are joined. A text with a number falls through to the check for numbers below
  // and fails as an unsupported type, with no conversion either way.
  if (kind == OpcodeKind::Add && left.is_string() && right.is_string()) {
    const std::string_view a = *left.string_view();
    const std::string_view b = *right.string_view();
    // The joined size is accounted for before memory is reserved, so a refusal costs no
    // allocation.
    QEL_TRY(state.build(text_units(a.size() + b.size())));
    std::string joined;
    joined.reserve(a.size() + b.size());
    joined.append(a).append(b);
    return types::variable_from_str(joined);
  }
  const Decimal* a = left.as_number();
  const Decimal* b = right.as_number();
  if (a == nullptr || b == nullptr) return std::unexpected(unsupported(state));

  switch (kind) {
    case OpcodeKind::Add:
      if (auto sum = a->add(*b)) return Variable(*sum);
      return std::unexpected(state.fail("Addition overflowed"));
    case OpcodeKind::Subtract:
      if (auto difference = a->subtract(*b)) return Variable(*difference);
      return std::unexpected(state.fail("Subtraction overflowed"));
    case OpcodeKind::Multiply:
      if (auto product = a->multiply(*b)) return Variable(*product);
      return std::unexpected(state.fail("Multiplication overflowed"));
    case OpcodeKind::Divide:
      // A zero divisor and an unrepresentable quotient give Null rather than an error.
      if (auto quotient = a->divide(*b)) return Variable(*quotient);
      return Variable();
    case OpcodeKind::Modulo:
      // Unlike Divide, a zero divisor is an error here and does not give Null.
      if (b->is_zero()) return std::unexpected(state.fail("Division by zero"));
      if (auto remainder = a->remainder(*b)) return Variable(*remainder);
      return std::unexpected(state.fail("Division by zero"));
    case OpcodeKind::Exponent: {
      QEL_ASSIGN_OR_RETURN(auto power, exponent(state, *a, *b));
      return Variable(power);
    }
    default: return std::unexpected(unsupported(state));
  }
}

// Membership of a needle in an array: by kind and value; containers never match.
std::expected<bool, VMError> array_holds(RunState& state, const Variable& array,
                                         const Variable& needle) {
  const auto elements = (*array.as_array())->read();
  // The whole array is paid for up front, even if the first element matches. Texts of equal length
  // add their own cost in values_equal.
  QEL_TRY(state.spend(elements->size()));
  for (const Variable& element : *elements) {
    // The needle is a scalar by the time it gets here, so a container could not equal it.
    if (element.is_array() || element.is_object()) continue;
    QEL_ASSIGN_OR_RETURN(auto equal, values_equal(state, needle, element));
    if (equal) return true;
  }
  return false;
}

// The kind of the collection picks the test: equality with an element for arrays, presence of a
// key for objects, the brackets for intervals. Branches that cannot use the needle fall through to
// the error at the end, so a number looked for in an object fails instead of giving false.
std::expected<bool, VMError> membership(RunState& state, const Variable& needle,
                                        const Variable& collection) {
  const VmDate* needle_date = variable_as_date(needle);
  if (collection.is_array()) {
    // Arrays, objects and intervals are not accepted as needles, so looking for one in an array is
    // an error and not false.
    const bool scalar = needle.is_null() || needle.is_bool() || needle.is_number() ||
                        needle.is_string() || needle_date != nullptr;
    if (scalar) return array_holds(state, collection, needle);
  } else if (const types::ObjectPtr* object = collection.as_object()) {
    if (const auto key = needle.string_view()) return (*object)->read()->contains(*key);
  } else if (const VmInterval* interval = variable_as_interval(collection)) {
    // The initial false is a placeholder; both branches that go on replace it.
    std::expected<bool, std::string_view> included = false;
    if (const Decimal* number = needle.as_number()) {
      included = interval_includes(*interval, IntervalEnd(*number));
    } else if (needle_date != nullptr) {
      included =
          interval_includes(*interval, IntervalEnd(std::in_place_type<VmDate>, *needle_date));
    } else {
      return std::unexpected(state.fail("Unsupported type"));
    }
    // interval_includes knows nothing of the running opcode, so its bare text is wrapped by
    // state.fail into a VMError.
    if (!included) return std::unexpected(state.fail(included.error()));
    return *included;
  }
  return std::unexpected(state.fail("Unsupported type"));
}

}  // namespace

// The operand is popped before its kind is checked, so it is gone from the stack on failure too.
OpResult run_negate(RunState& state) {
  QEL_ASSIGN_OR_RETURN(auto value, state.pop());
  const Decimal* number = value.as_number();
  if (number == nullptr) return std::unexpected(state.fail("Unsupported type"));
  state.push(Variable(number->negated()));
  return {};
}

OpResult run_not(RunState& state) {
  QEL_ASSIGN_OR_RETURN(auto value, state.pop());
  const bool* boolean = value.as_bool();
  if (boolean == nullptr) return std::unexpected(state.fail("Unsupported type"));
  state.push(Variable(!*boolean));
  return {};
}

// The binary operators share this shape: take the top two operands, compute, and put one result in
// their place. An error returns before replace_top_two is reached.
OpResult run_equal(RunState& state) {
  QEL_ASSIGN_OR_RETURN(auto operands, state.top_two());
  QEL_ASSIGN_OR_RETURN(auto equal, values_equal(state, operands.left, operands.right));
  state.replace_top_two(Variable(equal));
  return {};
}

// Orders two numbers or two dates. Other pairs fail, including two texts, and so does a number
// with a date, although interval ends of those kinds do have an order.
OpResult run_compare(RunState& state, CompareKind kind) {
  QEL_ASSIGN_OR_RETURN(auto operands, state.top_two());
  // Just a starting value; the branches that do not fail overwrite it.
  std::strong_ordering order = std::strong_ordering::equal;
  const Decimal* a = operands.left.as_number();
  const Decimal* b = operands.right.as_number();
  const VmDate* left_date = variable_as_date(operands.left);
  const VmDate* right_date = variable_as_date(operands.right);
  if (a != nullptr && b != nullptr) {
    order = *a <=> *b;
  } else if (left_date != nullptr && right_date != nullptr) {
    order = date_order(*left_date, *right_date);
  } else {
    return std::unexpected(state.fail("Unsupported type"));
  }
  bool result = false;
  // The order is left against right, so 2 and 5 give less, which makes Less and LessOrEqual true.
  switch (kind) {
    case CompareKind::More: result = order > 0; break;
    case CompareKind::Less: result = order < 0; break;
    case CompareKind::MoreOrEqual: result = order >= 0; break;
    case CompareKind::LessOrEqual: result = order <= 0; break;
  }
  state.replace_top_two(Variable(result));
  return {};
}

OpResult run_arithmetic(RunState& state, OpcodeKind kind) {
  QEL_ASSIGN_OR_RETURN(auto operands, state.top_two());
  // A division without a quotient is a success that carries Null, so it replaces the operands like
  // another result.
  QEL_ASSIGN_OR_RETURN(auto result, arithmetic(state, kind, operands.left, operands.right));
  state.replace_top_two(std::move(result));
  return {};
}

// The left operand is the value looked for and the right one the collection, so the collection is
// on top of the stack.
OpResult run_in(RunState& state) {
  QEL_ASSIGN_OR_RETURN(auto operands, state.top_two());
  QEL_ASSIGN_OR_RETURN(auto found, membership(state, operands.left, operands.right));
  state.replace_top_two(Variable(found));
  return {};
}

}  // namespace qel::expression::vm_detail

// Opcodes that build arrays, objects, texts and intervals from the stack, cut slices and measure
// lengths. Each builds a new container or text; elements stay shared with where they came from.

#include "core/expression/functions/builtins/builtins.h"
#include "core/expression/functions/registry/function_registry.h"
#include "core/expression/vm/number_conversion.h"
#include "core/expression/vm/run_state.h"
#include "core/expression/vm/vm_interval.h"
#include "core/types/support/expected.h"

namespace qel::expression::vm_detail {

namespace {

using types::Decimal;
using types::Variable;

// Pops the count of Array and Object.
std::expected<std::uint64_t, VMError> pop_count(RunState& state) {
  QEL_ASSIGN_OR_RETURN(auto count, state.pop());
  const Decimal* number = count.as_number();
  if (number == nullptr) return std::unexpected(state.fail("Unsupported type"));
  const std::optional<std::uint64_t> converted = number_to_count(*number);
  if (!converted) return std::unexpected(state.fail("Failed to extract argument"));
  return *converted;
}

bool is_char_boundary(std::string_view text, std::uint64_t at) noexcept {
  return at == text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

VMError slice_out_of_range(const RunState& state) { return state.fail("Index out of range"); }

}  // namespace

OpResult run_array(RunState& state) {
  QEL_ASSIGN_OR_RETURN(auto count, pop_count(state));
  if (count > state.stack.size()) return std::unexpected(state.stack_out_of_bounds());
  QEL_TRY(state.build(container_units(count)));
  const auto first = state.stack.end() - static_cast<std::ptrdiff_t>(count);
  types::VariableArray elements(std::make_move_iterator(first),
                                std::make_move_iterator(state.stack.end()));
  state.stack.erase(first, state.stack.end());
  state.push(types::variable_from_array(std::move(elements)));
  return {};
}

OpResult run_object(RunState& state) {
  QEL_ASSIGN_OR_RETURN(auto count, pop_count(state));
  // Pairs are checked from the last written to the first, as they lie on the stack.
  std::vector<Variable>& stack = state.stack;
  for (std::uint64_t pair = 0; pair < count; ++pair) {
    if (stack.size() < 2 * (pair + 1)) return std::unexpected(state.stack_out_of_bounds());
    if (!stack[stack.size() - 2 * (pair + 1)].is_string()) {
      return std::unexpected(state.fail("Unexpected key value"));
    }
  }
  QEL_TRY(state.build(container_units(count)));
  // Members go in in the order they were written, and the first of two equal keys stays.
  const std::size_t first = stack.size() - 2 * count;
  types::VariableMap members(count);
  for (std::size_t at = first; at < stack.size(); at += 2) {
    const types::SharedTextPtr& key = *stack[at].as_string();
    if (!members.contains(key->view())) {
      members.insert(key, std::move(stack[at + 1]));
    }
  }
  stack.resize(first);
  state.push(types::variable_from_map(std::move(members)));
  return {};
}

OpResult run_flatten(RunState& state) {
  QEL_ASSIGN_OR_RETURN(auto value, state.pop());
  const types::ArrayPtr* array = value.as_array();
  if (array == nullptr) return std::unexpected(state.fail("Unsupported type"));
  types::VariableArray flat;
  {
    const auto elements = (*array)->read();
    const std::uint64_t total = builtins::flattened_size(*elements);
    // The same inner array may appear many times, so the result is charged before it is built.
    QEL_TRY(state.build(container_units(total)));
    flat = builtins::flattened(*elements, total);
  }
  state.push(types::variable_from_array(std::move(flat)));
  return {};
}

OpResult run_join(RunState& state) {
  QEL_ASSIGN_OR_RETURN(auto separator, state.pop());
  auto array = state.pop();
  if (!array) return std::unexpected(std::move(array.error()));
  const types::ArrayPtr* elements_ptr = array->as_array();
  const std::optional<std::string_view> glue = separator.string_view();
  if (elements_ptr == nullptr || !glue) {
    return std::unexpected(state.fail("Unsupported type"));
  }
  std::string joined;
  {
    const auto elements = (*elements_ptr)->read();
    std::size_t total = 0;
    for (std::size_t i = 0; i < elements->size(); ++i) {
      const std::optional<std::string_view> text = (*elements)[i].string_view();
      if (!text) {
        return std::unexpected(
            state.fail("Unexpected type in array on index " + std::to_string(i)));
      }
      total += text->size() + (i != 0 ? glue->size() : 0);
    }
    QEL_TRY(state.spend(elements->size()));
    QEL_TRY(state.build(text_units(total)));
    joined.reserve(total);
    for (std::size_t i = 0; i < elements->size(); ++i) {
      if (i != 0) joined += *glue;
      joined += *(*elements)[i].string_view();
    }
  }
  state.push(types::variable_from_str(joined));
  return {};
}

OpResult run_slice(RunState& state) {
  QEL_ASSIGN_OR_RETURN(auto start, state.pop());
  QEL_ASSIGN_OR_RETURN(auto end, state.pop());
  QEL_ASSIGN_OR_RETURN(auto value, state.pop());

  const Decimal* start_number = start.as_number();
  const Decimal* end_number = end.as_number();
  if (start_number == nullptr || end_number == nullptr) {
    return std::unexpected(state.fail("Unsupported type"));
  }
  const std::optional<std::uint64_t> from = number_to_index(*start_number);
  if (!from) return std::unexpected(state.fail("Failed to get range from"));
  const std::optional<std::uint64_t> to = number_to_index(*end_number);
  if (!to) return std::unexpected(state.fail("Failed to get range to"));

  if (const types::ArrayPtr* array = value.as_array()) {
    types::VariableArray part;
    {
      const auto elements = (*array)->read();
      if (*to >= elements->size() || *to + 1 < *from) return std::unexpected(slice_out_of_range(state));
      QEL_TRY(state.build(container_units(*to + 1 - *from)));
      part.assign(elements->begin() + static_cast<std::ptrdiff_t>(*from),
                  elements->begin() + static_cast<std::ptrdiff_t>(*to + 1));
    }
    state.push(types::variable_from_array(std::move(part)));
    return {};
  }
  if (const std::optional<std::string_view> text = value.string_view()) {
    if (*to >= text->size() || *to + 1 < *from || !is_char_boundary(*text, *from) ||
        !is_char_boundary(*text, *to + 1)) {
      return std::unexpected(slice_out_of_range(state));
    }
    QEL_TRY(state.build(text_units(*to + 1 - *from)));
    state.push(types::variable_from_str(text->substr(*from, *to + 1 - *from)));
    return {};
  }
  return std::unexpected(state.fail("Unsupported type"));
}

OpResult run_len(RunState& state) {
  const Variable* top = state.peek();
  if (top == nullptr) return std::unexpected(state.fail("Empty stack"));
  const FunctionDefinitionPtr len = function_registry_get(InternalFunction::Len);
  const Variable argument = *top;
  FunctionResult result = len->call(std::span<const Variable>(&argument, 1));
  if (!result) return std::unexpected(state.fail(result.error().message));
  state.push(std::move(*result));
  return {};
}

OpResult run_interval(RunState& state, const IntervalOperand& brackets) {
  QEL_ASSIGN_OR_RETURN(auto right, state.pop());
  QEL_ASSIGN_OR_RETURN(auto left, state.pop());
  const Decimal* left_number = left.as_number();
  const Decimal* right_number = right.as_number();
  const VmDate* left_date = variable_as_date(left);
  const VmDate* right_date = variable_as_date(right);
  if (left_number != nullptr && right_number != nullptr) {
    state.push(Variable(types::make_dynamic<VmInterval>(
        IntervalEnd(*left_number), IntervalEnd(*right_number), brackets.left_bracket,
        brackets.right_bracket)));
    return {};
  }
  if (left_date != nullptr && right_date != nullptr) {
    state.push(Variable(types::make_dynamic<VmInterval>(
        IntervalEnd(std::in_place_type<VmDate>, *left_date),
        IntervalEnd(std::in_place_type<VmDate>, *right_date), brackets.left_bracket,
        brackets.right_bracket)));
    return {};
  }
  return std::unexpected(state.fail("Unsupported type"));
}

}  // namespace qel::expression::vm_detail

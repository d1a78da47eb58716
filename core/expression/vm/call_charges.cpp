#include "core/expression/vm/call_charges.h"

#include <bit>
#include <limits>
#include <string_view>

#include "core/expression/functions/builtins/regex_size.h"
#include "core/expression/vm/run_state.h"

namespace qel::expression::vm_detail {

namespace {

using types::Variable;

// The rates below were measured on the release build. A plain step takes a few nanoseconds (2^26
// of them under half a second); heavier work is charged at about 15 ns a step, so that no run
// spending its whole budget on it goes much past a second.

// A cell of the edit distance table of fuzzyMatch takes about 2 ns; each text of a list is also
// decoded into characters of its own.
constexpr std::uint64_t distance_cells_per_step = 3;
constexpr std::uint64_t fuzzy_steps_per_text = 4;
// Compiling a pattern (with its translation) takes about 200 ns an instruction.
constexpr std::uint64_t compile_steps_per_instruction = 24;
// A search runs the text through a cached automaton, a few nanoseconds a byte, until the cache
// fills up; with a pattern made to fill it, every byte of the text meets every instruction of the
// program, about 8 ns each (16 units). Looking for groups copies their bounds too, half a
// nanosecond (one unit) for each group. Charged by the worst case, at 12 ns a step: patterns
// are compiled from text the caller wrote, so the worst case is one a caller can ask for.
constexpr std::uint64_t search_units_per_position = 16;
constexpr std::uint64_t search_units_per_step = 24;
// d() reads a zone and converts between calendar and instant (about 370 ns); arithmetic on a
// date converts back and forth (about 200 ns), formatting about 100 ns; the older date functions
// read a fixed form (about 90 ns). Reading a part or comparing costs next to nothing. A million
// iterations that each add a day to a date still fit.
constexpr std::uint64_t date_reading_steps = 40;
constexpr std::uint64_t date_arithmetic_steps = 24;
constexpr std::uint64_t date_formatting_steps = 12;
constexpr std::uint64_t legacy_date_steps = 8;
constexpr std::uint64_t date_part_steps = 2;

constexpr std::uint64_t saturated = std::numeric_limits<std::uint64_t>::max();

constexpr std::uint64_t times(std::uint64_t a, std::uint64_t b) noexcept {
  if (a != 0 && b > saturated / a) return saturated;
  return a * b;
}

constexpr std::uint64_t plus(std::uint64_t a, std::uint64_t b) noexcept {
  return a > saturated - b ? saturated : a + b;
}

std::size_t text_size(std::span<const Variable> arguments, std::size_t index) noexcept {
  if (index >= arguments.size()) return 0;
  const std::optional<std::string_view> text = arguments[index].string_view();
  return text ? text->size() : 0;
}

std::uint64_t regex_steps(std::span<const Variable> arguments, bool with_groups) {
  const std::size_t text = text_size(arguments, 0);
  const std::string_view pattern =
      arguments.size() > 1 ? arguments[1].string_view().value_or("") : "";
  const std::uint64_t program = regex_program_size_bound(pattern);
  const std::uint64_t groups = with_groups ? regex_capturing_groups_at_most(pattern) : 0;
  const std::uint64_t positions = times(text, program);
  return plus(times(program, compile_steps_per_instruction),
              times(positions, search_units_per_position + groups) / search_units_per_step);
}

std::uint64_t fuzzy_steps(std::span<const Variable> arguments) {
  if (arguments.empty()) return 0;
  const std::size_t wanted = text_size(arguments, 1);
  const types::ArrayPtr* array = arguments[0].as_array();
  if (array == nullptr) return times(text_size(arguments, 0), wanted) / distance_cells_per_step;
  std::uint64_t steps = 0;
  const auto elements = (*array)->read();
  for (const Variable& element : *elements) {
    if (const std::optional<std::string_view> text = element.string_view()) {
      const std::uint64_t table = times(text->size(), wanted) / distance_cells_per_step;
      steps = plus(steps, plus(table, fuzzy_steps_per_text));
    }
  }
  return steps;
}

// Each element of the list that is a text as long as the wanted one is compared byte for byte.
std::uint64_t membership_steps(std::span<const Variable> arguments) {
  if (arguments.size() < 2 || !arguments[0].is_array()) return 0;
  const std::optional<std::string_view> wanted = arguments[1].string_view();
  if (!wanted) return 0;
  const auto elements = (*arguments[0].as_array())->read();
  std::uint64_t same_length = 0;
  for (const Variable& element : *elements) {
    const std::optional<std::string_view> text = element.string_view();
    if (text && text->size() == wanted->size()) ++same_length;
  }
  return times(same_length, text_steps(wanted->size()));
}

std::uint64_t array_size(std::span<const Variable> arguments) {
  if (arguments.empty()) return 0;
  const types::ArrayPtr* array = arguments[0].as_array();
  return array ? (*array)->read()->size() : 0;
}

// Sorting and tallying compare each element about log2(n) times; a comparison of two numbers is
// a step's worth of work, and a tally in a map about four.
std::uint64_t sorting_steps(std::span<const Variable> arguments, std::uint64_t per_comparison) {
  const std::uint64_t n = array_size(arguments);
  return times(times(n, std::bit_width(n)), per_comparison);
}

std::uint64_t internal_steps(InternalFunction function, std::span<const Variable> arguments) {
  switch (function) {
    case InternalFunction::Contains: return membership_steps(arguments);
    case InternalFunction::FuzzyMatch: return fuzzy_steps(arguments);
    case InternalFunction::Matches: return regex_steps(arguments, false);
    case InternalFunction::Extract: return regex_steps(arguments, true);
    // Case mapping and splitting decode every character and build a new text: about twice the
    // cost of the comparison a step stands for.
    case InternalFunction::Upper:
    case InternalFunction::Lower:
    case InternalFunction::Split: return text_steps(text_size(arguments, 0)) * 2;
    // Reading a number trims it and looks for its exponent byte by byte, about 3 ns a byte.
    case InternalFunction::Number:
    case InternalFunction::IsNumeric: return text_steps(text_size(arguments, 0)) * 4;
    case InternalFunction::Median: return sorting_steps(arguments, 1);
    case InternalFunction::Mode: return sorting_steps(arguments, 4);
    case InternalFunction::Date: return date_reading_steps;
    default: return 0;
  }
}

std::uint64_t made_units(const Variable& value) {
  if (const types::SharedTextPtr* text = value.as_string()) {
    return text->is_unique() ? text_units((*text)->size()) : 0;
  }
  if (const types::ArrayPtr* array = value.as_array()) {
    if (!array->is_unique()) return 0;
    const auto elements = (*array)->read();
    std::uint64_t units = container_units(elements->size());
    for (const Variable& element : *elements) units += made_units(element);
    return units;
  }
  if (const types::ObjectPtr* object = value.as_object()) {
    if (!object->is_unique()) return 0;
    const auto members = (*object)->read();
    std::uint64_t units = container_units(members->size());
    for (const auto& [key, member] : *members) {
      if (key.is_unique()) units += text_units(key->size());
      units += made_units(member);
    }
    return units;
  }
  // Dates are small and never grow; the steps of the call that made one pay for it, so a loop
  // over a million days is not stopped by the memory it gives back at once.
  return 0;
}

}  // namespace

std::uint64_t function_work_steps(const FunctionKind& kind, std::span<const Variable> arguments) {
  if (const auto* internal = std::get_if<InternalFunction>(&kind)) {
    return internal_steps(*internal, arguments);
  }
  if (std::holds_alternative<DeprecatedFunction>(kind)) return legacy_date_steps;
  return 0;
}

std::uint64_t method_work_steps(DateMethod method) {
  switch (method) {
    case DateMethod::Add:
    case DateMethod::Sub:
    case DateMethod::Set:
    case DateMethod::StartOf:
    case DateMethod::EndOf:
    case DateMethod::Diff:
    case DateMethod::Tz: return date_arithmetic_steps;
    case DateMethod::Format: return date_formatting_steps;
    default: return date_part_steps;
  }
}

std::uint64_t made_value_units(const Variable& result) { return made_units(result); }

}  // namespace qel::expression::vm_detail

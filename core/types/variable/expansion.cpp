#include "core/types/variable/expansion.h"

#include "core/types/support/stack_growth.h"

namespace qel::types {
namespace {

constexpr std::uint64_t header_units = 4;

constexpr std::uint64_t text_expansion(std::size_t bytes) noexcept {
  return header_units + bytes / 8;
}

// Adds the units of `value` to `spent`; false once they pass `budget`.
bool add_expansion(const Variable& value, std::uint64_t budget, std::uint64_t& spent) {
  const auto add = [&](std::uint64_t units) {
    spent += units;
    return spent <= budget;
  };
  switch (value.kind()) {
    case VariableKind::Null:
    case VariableKind::Bool:
    case VariableKind::Number:
      return true;
    case VariableKind::String:
      return add(text_expansion((*value.as_string())->size()));
    case VariableKind::Dynamic:
      return add(header_units);
    case VariableKind::Array:
      return with_stack_growth([&] {
        auto elements = (*value.as_array())->read();
        if (!add(header_units + elements->size())) return false;
        for (const Variable& element : *elements) {
          if (!add_expansion(element, budget, spent)) return false;
        }
        return true;
      });
    case VariableKind::Object:
      return with_stack_growth([&] {
        auto members = (*value.as_object())->read();
        if (!add(header_units + members->size())) return false;
        for (const auto& [key, member] : *members) {
          if (!add(text_expansion(key->size()))) return false;
          if (!add_expansion(member, budget, spent)) return false;
        }
        return true;
      });
  }
  return true;
}

}  // namespace

std::optional<std::uint64_t> expanded_units_within(const Variable& value, std::uint64_t budget) {
  std::uint64_t spent = 0;
  if (!add_expansion(value, budget, spent)) return std::nullopt;
  return spent;
}

}  // namespace qel::types

/*
 * Translates between function kinds and their names through three constant arrays, one per family,
 * expanded from the same tables as the enums. Going from kind to name is a direct index by
 * enumerator value, with std::visit choosing the array when the family is known only at run time.
 * Going from name to kind is a linear search through the families in turn.
 */
#include "core/expression/functions/function_kind.h"

#include <array>

#include "core/expression/functions/kind_names.h"

namespace qel::expression {

namespace {

// Size and rows come from the same table, so position i holds the names of enumerator i; names_of
// indexes without a bounds check and depends on this.
constexpr std::array<KindNames, internal_function_count> internal_names{
    QEL_INTERNAL_FUNCTION_TABLE(QEL_KIND_NAMES)};
constexpr std::array<KindNames, deprecated_function_count> deprecated_names{
    QEL_DEPRECATED_FUNCTION_TABLE(QEL_KIND_NAMES)};
constexpr std::array<KindNames, closure_function_count> closure_names{
    QEL_CLOSURE_FUNCTION_TABLE(QEL_KIND_NAMES)};

// Picks the array by the variant's alternative, since equal numbers in different families mean
// different functions: InternalFunction 0 is "len", DeprecatedFunction 0 is "date". The returned
// references point into static arrays and stay valid after the visit.
struct NamesOf {
  const KindNames& operator()(InternalFunction f) const noexcept {
    return names_of(internal_names, f);
  }
  const KindNames& operator()(DeprecatedFunction f) const noexcept {
    return names_of(deprecated_names, f);
  }
  const KindNames& operator()(ClosureFunction f) const noexcept {
    return names_of(closure_names, f);
  }
};

}  // namespace

std::string_view internal_function_name(InternalFunction function) noexcept {
  return names_of(internal_names, function).call;
}

std::string_view deprecated_function_name(DeprecatedFunction function) noexcept {
  return names_of(deprecated_names, function).call;
}

std::string_view closure_function_name(ClosureFunction function) noexcept {
  return names_of(closure_names, function).call;
}

std::string_view function_kind_name(const FunctionKind& kind) noexcept {
  return std::visit(NamesOf{}, kind).call;
}

std::string_view function_kind_debug_name(const FunctionKind& kind) noexcept {
  return std::visit(NamesOf{}, kind).debug;
}

// For "date", the internal search misses because that family's Date is called "d", and the
// deprecated search then yields DeprecatedFunction::Date.
std::optional<FunctionKind> resolve_function_name(std::string_view text) noexcept {
  if (auto internal = find_call_name<InternalFunction>(internal_names, text)) {
    return FunctionKind(*internal);
  }
  if (auto deprecated = find_call_name<DeprecatedFunction>(deprecated_names, text)) {
    return FunctionKind(*deprecated);
  }
  if (auto closure = find_call_name<ClosureFunction>(closure_names, text)) {
    return FunctionKind(*closure);
  }
  return std::nullopt;
}

}  // namespace qel::expression

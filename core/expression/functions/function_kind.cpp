#include "core/expression/functions/function_kind.h"

#include <array>

namespace qel::expression {

namespace {

constexpr std::array<std::string_view, internal_function_count> internal_names{
    "len",   "contains", "flatten",   "upper",  "lower",  "trim",   "startsWith", "endsWith",
    "matches", "extract", "fuzzyMatch", "split", "abs",    "sum",    "avg",        "min",
    "max",   "rand",     "median",    "mode",   "floor",  "ceil",   "round",      "trunc",
    "isNumeric", "string", "number",  "bool",   "type",   "keys",   "values",     "d",
};

constexpr std::array<std::string_view, deprecated_function_count> deprecated_names{
    "date",        "time",       "duration",    "year",          "dayOfWeek",
    "dayOfMonth",  "dayOfYear",  "weekOfYear",  "monthOfYear",   "monthString",
    "dateString",  "weekdayString", "startOf",  "endOf",
};

constexpr std::array<std::string_view, closure_function_count> closure_names{
    "all", "none", "some", "one", "filter", "map", "flatMap", "count",
};

template <class Enum, std::size_t N>
std::optional<Enum> find_name(const std::array<std::string_view, N>& names,
                              std::string_view text) noexcept {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == text) {
      return static_cast<Enum>(i);
    }
  }
  return std::nullopt;
}

}  // namespace

std::string_view internal_function_name(InternalFunction function) noexcept {
  return internal_names[static_cast<std::size_t>(function)];
}

std::string_view deprecated_function_name(DeprecatedFunction function) noexcept {
  return deprecated_names[static_cast<std::size_t>(function)];
}

std::string_view closure_function_name(ClosureFunction function) noexcept {
  return closure_names[static_cast<std::size_t>(function)];
}

std::string_view function_kind_name(const FunctionKind& kind) noexcept {
  struct Namer {
    std::string_view operator()(InternalFunction f) const noexcept { return internal_function_name(f); }
    std::string_view operator()(DeprecatedFunction f) const noexcept { return deprecated_function_name(f); }
    std::string_view operator()(ClosureFunction f) const noexcept { return closure_function_name(f); }
  };
  return std::visit(Namer{}, kind);
}

std::optional<FunctionKind> resolve_function_name(std::string_view text) noexcept {
  if (auto internal = find_name<InternalFunction>(internal_names, text)) {
    return FunctionKind(*internal);
  }
  if (auto deprecated = find_name<DeprecatedFunction>(deprecated_names, text)) {
    return FunctionKind(*deprecated);
  }
  if (auto closure = find_name<ClosureFunction>(closure_names, text)) {
    return FunctionKind(*closure);
  }
  return std::nullopt;
}

}  // namespace qel::expression

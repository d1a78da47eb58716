#include "core/expression/functions/function_kind.h"

#include <array>

namespace qel::expression {

namespace {

#define QEL_CALL_NAME(kind, name, ...) name,
#define QEL_DEBUG_NAME(kind, ...) #kind,

constexpr std::array<std::string_view, internal_function_count> internal_names{
    QEL_INTERNAL_FUNCTION_TABLE(QEL_CALL_NAME)};
constexpr std::array<std::string_view, deprecated_function_count> deprecated_names{
    QEL_DEPRECATED_FUNCTION_TABLE(QEL_CALL_NAME)};
constexpr std::array<std::string_view, closure_function_count> closure_names{
    QEL_CLOSURE_FUNCTION_TABLE(QEL_CALL_NAME)};

constexpr std::array<std::string_view, internal_function_count> internal_debug_names{
    QEL_INTERNAL_FUNCTION_TABLE(QEL_DEBUG_NAME)};
constexpr std::array<std::string_view, deprecated_function_count> deprecated_debug_names{
    QEL_DEPRECATED_FUNCTION_TABLE(QEL_DEBUG_NAME)};
constexpr std::array<std::string_view, closure_function_count> closure_debug_names{
    QEL_CLOSURE_FUNCTION_TABLE(QEL_DEBUG_NAME)};

#undef QEL_DEBUG_NAME
#undef QEL_CALL_NAME

template <class Enum, std::size_t N>
std::string_view name_in(const std::array<std::string_view, N>& names, Enum value) noexcept {
  return names[static_cast<std::size_t>(value)];
}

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
  return name_in(internal_names, function);
}

std::string_view deprecated_function_name(DeprecatedFunction function) noexcept {
  return name_in(deprecated_names, function);
}

std::string_view closure_function_name(ClosureFunction function) noexcept {
  return name_in(closure_names, function);
}

std::string_view function_kind_name(const FunctionKind& kind) noexcept {
  struct Namer {
    std::string_view operator()(InternalFunction f) const noexcept { return internal_function_name(f); }
    std::string_view operator()(DeprecatedFunction f) const noexcept { return deprecated_function_name(f); }
    std::string_view operator()(ClosureFunction f) const noexcept { return closure_function_name(f); }
  };
  return std::visit(Namer{}, kind);
}

std::string_view function_kind_debug_name(const FunctionKind& kind) noexcept {
  struct Namer {
    std::string_view operator()(InternalFunction f) const noexcept {
      return name_in(internal_debug_names, f);
    }
    std::string_view operator()(DeprecatedFunction f) const noexcept {
      return name_in(deprecated_debug_names, f);
    }
    std::string_view operator()(ClosureFunction f) const noexcept {
      return name_in(closure_debug_names, f);
    }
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

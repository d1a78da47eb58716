#pragma once

// Which built-in function a call names, generated from the table in function_table.h. The
// numbering of each family is fixed: registries and compiled code refer to functions by it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "core/expression/functions/function_table.h"

namespace qel::expression {

#define QEL_FUNCTION_KIND_ENUMERATOR(kind, ...) kind,
#define QEL_FUNCTION_KIND_COUNT(kind, ...) +1

enum class InternalFunction : std::uint8_t {
  QEL_INTERNAL_FUNCTION_TABLE(QEL_FUNCTION_KIND_ENUMERATOR)
};

enum class DeprecatedFunction : std::uint8_t {
  QEL_DEPRECATED_FUNCTION_TABLE(QEL_FUNCTION_KIND_ENUMERATOR)
};

enum class ClosureFunction : std::uint8_t {
  QEL_CLOSURE_FUNCTION_TABLE(QEL_FUNCTION_KIND_ENUMERATOR)
};

inline constexpr std::size_t internal_function_count =
    0 QEL_INTERNAL_FUNCTION_TABLE(QEL_FUNCTION_KIND_COUNT);
inline constexpr std::size_t deprecated_function_count =
    0 QEL_DEPRECATED_FUNCTION_TABLE(QEL_FUNCTION_KIND_COUNT);
inline constexpr std::size_t closure_function_count =
    0 QEL_CLOSURE_FUNCTION_TABLE(QEL_FUNCTION_KIND_COUNT);

#undef QEL_FUNCTION_KIND_COUNT
#undef QEL_FUNCTION_KIND_ENUMERATOR

using FunctionKind = std::variant<InternalFunction, DeprecatedFunction, ClosureFunction>;

// Call names, which are also the display texts.
std::string_view internal_function_name(InternalFunction function) noexcept;
std::string_view deprecated_function_name(DeprecatedFunction function) noexcept;
std::string_view closure_function_name(ClosureFunction function) noexcept;
std::string_view function_kind_name(const FunctionKind& kind) noexcept;

// The enumerator's name ("StartsWith"), which debug texts show.
std::string_view function_kind_debug_name(const FunctionKind& kind) noexcept;

// Byte-for-byte match of a whole call name; no name is in two families.
std::optional<FunctionKind> resolve_function_name(std::string_view text) noexcept;

}  // namespace qel::expression

#pragma once

// The names of one family of built-ins, by kind number, as the tables of function_table.h and
// method_table.h give them: the call name and the enumerator's name for debug texts.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace qel::expression {

struct KindNames {
  std::string_view call;
  std::string_view debug;
};

// The KindNames of one table row, as an element of an initialiser list.
#define QEL_KIND_NAMES(kind, name, ...) ::qel::expression::KindNames{name, #kind},

template <class Enum, std::size_t N>
constexpr const KindNames& names_of(const std::array<KindNames, N>& names, Enum kind) noexcept {
  return names[static_cast<std::size_t>(kind)];
}

// Byte-for-byte match of a whole call name.
template <class Enum, std::size_t N>
constexpr std::optional<Enum> find_call_name(const std::array<KindNames, N>& names,
                                             std::string_view text) noexcept {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i].call == text) {
      return static_cast<Enum>(i);
    }
  }
  return std::nullopt;
}

}  // namespace qel::expression

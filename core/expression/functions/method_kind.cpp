#include "core/expression/functions/method_kind.h"

#include <array>

namespace qel::expression {

namespace {

#define QEL_CALL_NAME(kind, name, ...) name,
#define QEL_DEBUG_NAME(kind, ...) #kind,

constexpr std::array<std::string_view, date_method_count> method_names{
    QEL_DATE_METHOD_TABLE(QEL_CALL_NAME)};
constexpr std::array<std::string_view, date_method_count> method_debug_names{
    QEL_DATE_METHOD_TABLE(QEL_DEBUG_NAME)};

#undef QEL_DEBUG_NAME
#undef QEL_CALL_NAME

}  // namespace

std::string_view date_method_name(DateMethod method) noexcept {
  return method_names[static_cast<std::size_t>(method)];
}

std::string_view method_kind_name(const MethodKind& kind) noexcept {
  return date_method_name(std::get<DateMethod>(kind));
}

std::string_view method_kind_debug_name(const MethodKind& kind) noexcept {
  return method_debug_names[static_cast<std::size_t>(std::get<DateMethod>(kind))];
}

std::optional<DateMethod> resolve_method_name(std::string_view text) noexcept {
  for (std::size_t i = 0; i < method_names.size(); ++i) {
    if (method_names[i] == text) {
      return static_cast<DateMethod>(i);
    }
  }
  return std::nullopt;
}

}  // namespace qel::expression

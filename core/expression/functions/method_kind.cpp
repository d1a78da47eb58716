/*
 * Maps date methods to their call and debug names and back, using one constant array whose
 * positions match the DateMethod numbers.
 */
#include "core/expression/functions/method_kind.h"

#include <array>

#include "core/expression/functions/kind_names.h"

namespace qel::expression {

namespace {

constexpr std::array<KindNames, date_method_count> method_names{
    QEL_DATE_METHOD_TABLE(QEL_KIND_NAMES)};

}  // namespace

std::string_view date_method_name(DateMethod method) noexcept {
  return names_of(method_names, method).call;
}

std::string_view method_kind_name(const MethodKind& kind) noexcept {
  // std::get throws on a different alternative, which would terminate inside this noexcept
  // function; it cannot mismatch while DateMethod is the variant's only alternative.
  return date_method_name(std::get<DateMethod>(kind));
}

std::string_view method_kind_debug_name(const MethodKind& kind) noexcept {
  return names_of(method_names, std::get<DateMethod>(kind)).debug;
}

std::optional<DateMethod> resolve_method_name(std::string_view text) noexcept {
  return find_call_name<DateMethod>(method_names, text);
}

}  // namespace qel::expression

#include <algorithm>

#include "core/types/variable_type/variable_type.h"

namespace qel::types {

ValueList clone_value_list(const ValueList& values) { return values; }

bool value_list_contains(const ValueList& values, std::string_view text) {
  return std::any_of(values.begin(), values.end(),
                     [text](const SharedTextPtr& value) { return value->view() == text; });
}

void push_value(ValueList& values, SharedTextPtr text) { values.push_back(std::move(text)); }

bool all_values_equal(const ValueList& values, std::string_view text) {
  return std::all_of(values.begin(), values.end(),
                     [text](const SharedTextPtr& value) { return value->view() == text; });
}

bool any_value_equals(const ValueList& values, std::string_view text) {
  return value_list_contains(values, text);
}

bool all_values_in(const ValueList& values, const ValueList& allowed) {
  return std::all_of(values.begin(), values.end(), [&allowed](const SharedTextPtr& value) {
    return value_list_contains(allowed, value->view());
  });
}

SharedTextPtr text_to_shared(std::string_view built) { return shared_text(built); }

}  // namespace qel::types

#pragma once

// Test helpers: values written as JSON text, numbers keeping the scale they are written with.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/types/variable/variable.h"
#include "core/types/variable/variable_json_reader.h"

namespace qel::types::testing {

inline Variable value_of(std::string_view json) {
  auto read = variable_from_json_document(json);
  if (!read) {
    ADD_FAILURE() << "bad test JSON " << json << ": " << read.error().display();
    return Variable();
  }
  return std::move(*read);
}

inline Variable number_of(std::string_view text) {
  auto number = Decimal::from_number_text(text);
  if (!number) {
    ADD_FAILURE() << "bad test number " << text;
    return Variable();
  }
  return Variable(*number);
}

inline std::string display(const Variable& value) { return variable_display_text(value); }

}  // namespace qel::types::testing

#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "core/types/json/json_reader.h"
#include "core/types/json/json_value.h"

namespace qel::engine::testing {

inline types::JsonValue parse_json(std::string_view text) {
  auto value = types::read_json_document(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value ? std::move(*value) : types::JsonValue();
}

}  // namespace qel::engine::testing

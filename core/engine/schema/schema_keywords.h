#pragma once

// How draft 7 uses the value of a keyword, for the walks over schemas that we make ourselves.

#include <string_view>

namespace qel::engine::schema {

// Values that are data, not schemas: nothing inside them is a keyword.
inline bool is_data_keyword(std::string_view key) noexcept {
  return key == "const" || key == "default" || key == "enum" || key == "examples";
}

// Objects whose member names are names (of properties, definitions, patterns) and whose member
// values are schemas.
inline bool is_name_map_keyword(std::string_view key) noexcept {
  return key == "definitions" || key == "dependencies" || key == "patternProperties" ||
         key == "properties";
}

}  // namespace qel::engine::schema

#pragma once

// The keywords whose checks we run ourselves instead of valijson: "pattern", "format" and
// "multipleOf".
//
// valijson 1.0 matches the first two with std::regex, which backtracks and recurses once per
// character: a long string overflows the stack (and a crafted pattern takes exponential time);
// it divides doubles for the third. Registering a constraint of our own under the same name
// would run valijson's check as well, so the schema valijson reads has these keywords renamed to
// names no JSON text can hold (they begin with the byte 0xFF, never part of UTF-8), and our
// constraints are registered under the new names: "pattern" is matched by RE2 through the
// expression language's regex translator, "format" by the hand-written checks of
// format_check.h, "multipleOf" on the numbers' exact texts (multiple_of.h). patternProperties,
// whose subschemas only valijson's parser can build, is checked by visitor_overrides.h.
//
// Only keywords in schema positions are renamed: the values of "enum", "const", "default" and
// "examples" are data and stay as written, and the members of "properties", "patternProperties",
// "definitions" and "dependencies" are names, so a property called "pattern" keeps its name
// while its schema is walked. A keyword is renamed only when its value is of the one type the
// meta-schema allows it there (a string; a number for "multipleOf").

#include <string>
#include <string_view>
#include <vector>

#include <valijson/schema_parser.hpp>

#include "core/types/json/json_value.h"

namespace qel::engine::schema {

inline constexpr std::string_view own_pattern_keyword = "\xFF" "pattern";
inline constexpr std::string_view own_format_keyword = "\xFF" "format";
inline constexpr std::string_view own_multiple_of_keyword = "\xFF" "multipleOf";

struct TakenOverSchema {
  types::JsonValue schema;
  // The patterns of every "patternProperties", compiled with the schema for visitor_overrides.h.
  std::vector<std::string> pattern_properties;
};

TakenOverSchema take_over_keywords(const types::JsonValue& schema);

// Registers the constraints behind the renamed keywords with `parser`.
void register_own_keywords(valijson::SchemaParser& parser);

}  // namespace qel::engine::schema

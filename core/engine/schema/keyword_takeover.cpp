#include "core/engine/schema/keyword_takeover.h"

#include <string>
#include <utility>
#include <vector>

#include "core/engine/schema/own_constraints.h"
#include "core/engine/schema/schema_keywords.h"
#include "core/types/support/stack_growth.h"

namespace qel::engine::schema {

namespace {

class KeywordRenamer {
 public:
  std::vector<std::string> take_pattern_properties() noexcept {
    return std::move(pattern_properties_);
  }

  // Anything in a schema position, and the values of unknown keywords: a "$ref" may point into
  // those and make a schema of them.
  types::JsonValue schema(const types::JsonValue& value) {
    return types::with_stack_growth([&]() -> types::JsonValue {
      if (const types::JsonArray* array = value.as_array()) {
        types::JsonArray renamed;
        renamed.reserve(array->size());
        for (const types::JsonValue& element : *array) renamed.push_back(schema(element));
        return types::JsonValue(std::move(renamed));
      }
      if (const types::JsonObject* object = value.as_object()) return schema_object(*object);
      return value;
    });
  }

 private:
  types::JsonValue schema_object(const types::JsonObject& object) {
    std::vector<types::JsonMember> members;
    members.reserve(object.size());
    for (const types::JsonMember& member : object) {
      const std::string_view key = member.key;
      if (member.value.is_string() && key == "pattern") {
        members.push_back({std::string(own_pattern_keyword), member.value});
      } else if (member.value.is_string() && key == "format") {
        members.push_back({std::string(own_format_keyword), member.value});
      } else if (member.value.is_number() && key == "multipleOf") {
        members.push_back({std::string(own_multiple_of_keyword), member.value});
      } else if (is_data_keyword(key)) {
        members.push_back(member);
      } else if (is_name_map_keyword(key) && member.value.is_object()) {
        std::vector<types::JsonMember> named;
        named.reserve(member.value.as_object()->size());
        for (const types::JsonMember& entry : *member.value.as_object()) {
          if (key == "patternProperties") pattern_properties_.push_back(entry.key);
          named.push_back({entry.key, schema(entry.value)});
        }
        members.push_back({member.key, types::JsonValue(types::JsonObject(std::move(named)))});
      } else {
        members.push_back({member.key, schema(member.value)});
      }
    }
    return types::JsonValue(types::JsonObject(std::move(members)));
  }

  std::vector<std::string> pattern_properties_;
};

}  // namespace

TakenOverSchema take_over_keywords(const types::JsonValue& schema) {
  KeywordRenamer renamer;
  types::JsonValue renamed = renamer.schema(schema);
  return TakenOverSchema{std::move(renamed), renamer.take_pattern_properties()};
}

void register_own_keywords(valijson::SchemaParser& parser) {
  // The parser takes ownership of each builder and deletes it with itself.
  parser.addConstraintBuilder(std::string(own_pattern_keyword), new RegexPatternBuilder());
  parser.addConstraintBuilder(std::string(own_format_keyword), new FormatBuilder());
  parser.addConstraintBuilder(std::string(own_multiple_of_keyword), new MultipleOfBuilder());
}

}  // namespace qel::engine::schema

#include "core/engine/schema/visitor_overrides.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/schema/schema_equality.h"
#include "core/engine/schema/schema_regex.h"

namespace {

namespace ours = qel::engine::schema;
using ours::JsonValueAdapter;

// valijson keeps its names as C strings: a name holding a NUL byte is cut there.
template <class ValijsonString>
std::string name_of(const ValijsonString& name) {
  return std::string(name.c_str());
}

}  // namespace

namespace valijson {

template <>
bool ValidationVisitor<JsonValueAdapter>::visit(
    const constraints::PropertiesConstraint& constraint) {
  if ((m_strictTypes && !m_target.isObject()) || !m_target.maybeObject()) return true;
  const qel::types::JsonObject* object =
      m_target.json() != nullptr ? m_target.json()->as_object() : nullptr;
  if (object == nullptr) return true;  // a default-made adapter: an empty object
  const ours::PropertyPatterns* patterns = m_target.property_patterns();

  // Which members "properties" or a pattern has checked, by their position in the object.
  std::vector<bool> matched(object->size(), false);
  std::size_t matched_count = 0;
  const auto mark = [&](std::size_t index) {
    if (!matched[index]) {
      matched[index] = true;
      ++matched_count;
    }
  };
  const auto member_conforms = [&](const qel::types::JsonMember& member,
                                   const Subschema& subschema) {
    std::vector<std::string> context = m_context;
    context.push_back("[" + member.key + "]");
    ValidationVisitor member_visitor(JsonValueAdapter(member.value, patterns), std::move(context),
                                     m_strictTypes, m_results, m_regexesCache);
    return member_visitor.validateSchema(subschema);
  };

  bool validated = true;
  constraint.applyToProperties([&](const auto& property, const Subschema* subschema) {
    const std::string name = name_of(property);
    const auto position = std::lower_bound(object->begin(), object->end(), std::string_view(name),
                                           [](const qel::types::JsonMember& member,
                                              std::string_view key) { return member.key < key; });
    if (position == object->end() || position->key != name) return true;
    mark(static_cast<std::size_t>(position - object->begin()));
    if (member_conforms(*position, *subschema)) return true;
    if (m_results != nullptr) {
      m_results->pushError(
          m_context,
          "Failed to validate against schema associated with property name '" + name + "'.");
    }
    validated = false;
    return m_results != nullptr;
  });
  if (!validated && m_results == nullptr) return false;

  constraint.applyToPatternProperties([&](const auto& pattern_text, const Subschema* subschema) {
    const std::string pattern = name_of(pattern_text);
    const re2::RE2* regex = patterns != nullptr ? patterns->find(pattern) : nullptr;
    if (regex == nullptr) {
      throw std::logic_error("The 'patternProperties' pattern " + pattern +
                             " was not compiled with its schema");
    }
    for (std::size_t index = 0; index < object->size(); ++index) {
      const qel::types::JsonMember& member =
          *(object->begin() + static_cast<std::ptrdiff_t>(index));
      if (!ours::regex_finds(*regex, member.key)) continue;
      mark(index);
      if (member_conforms(member, *subschema)) continue;
      if (m_results != nullptr) {
        m_results->pushError(
            m_context,
            "Failed to validate against schema associated with pattern '" + pattern + "'.");
      }
      validated = false;
      return false;
    }
    return true;
  });

  const Subschema* additional = constraint.getAdditionalPropertiesSubschema();
  if (additional == nullptr) {
    if (matched_count == object->size()) return validated;
    if (m_results != nullptr) {
      const auto unwanted = std::find(matched.begin(), matched.end(), false) - matched.begin();
      m_results->pushError(m_context,
                           "Object contains a property that could not be validated using "
                           "'properties' or 'additionalProperties' constraints: '" +
                               (object->begin() + unwanted)->key + "'.");
    }
    return false;
  }
  for (std::size_t index = 0; index < object->size(); ++index) {
    if (matched[index]) continue;
    if (member_conforms(*(object->begin() + static_cast<std::ptrdiff_t>(index)), *additional)) {
      continue;
    }
    if (m_results == nullptr) return false;
    m_results->pushError(m_context, "Failed to validate against additional properties schema");
    validated = false;
  }
  return validated;
}

template <>
bool ValidationVisitor<JsonValueAdapter>::visit(const constraints::UniqueItemsConstraint&) {
  if ((m_strictTypes && !m_target.isArray()) || !m_target.maybeArray()) return true;
  const qel::types::JsonArray* array =
      m_target.json() != nullptr ? m_target.json()->as_array() : nullptr;
  if (array == nullptr) return true;
  const auto repeated = ours::first_equal_elements(*array);
  if (!repeated) return true;
  if (m_results != nullptr) {
    m_results->pushError(m_context, "Elements at indexes #" + std::to_string(repeated->first) +
                                        " and #" + std::to_string(repeated->second) +
                                        " violate uniqueness constraint.");
  }
  return false;
}

}  // namespace valijson

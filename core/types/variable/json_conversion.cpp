#include "core/types/variable/json_conversion.h"

#include <optional>
#include <vector>

#include "core/types/support/stack_growth.h"

namespace qel::types {
namespace {

std::expected<Variable, JsonConversionError> number_from_text(const JsonNumber& number) {
  std::optional<Decimal> decimal = Decimal::from_number_text(number.text());
  if (!decimal) {
    return std::unexpected(JsonConversionError::InvalidNumber);
  }
  return Variable(*decimal);
}

// The consuming form has nothing to gain from owning its input: every text becomes a new shared
// text and every list a list of another element type. Both forms share this walk.
std::expected<Variable, JsonConversionError> convert(const JsonValue& value) {
  switch (value.kind()) {
    case JsonKind::Null:
      return Variable();
    case JsonKind::Bool:
      return Variable(*value.as_bool());
    case JsonKind::Number:
      return number_from_text(*value.as_number());
    case JsonKind::String:
      return variable_from_str(*value.as_string());
    case JsonKind::Array:
      return with_stack_growth([&]() -> std::expected<Variable, JsonConversionError> {
        const JsonArray& elements = *value.as_array();
        VariableArray converted;
        converted.reserve(elements.size());
        for (const JsonValue& element : elements) {
          std::expected<Variable, JsonConversionError> inner = convert(element);
          if (!inner) {
            return inner;
          }
          converted.push_back(std::move(*inner));
        }
        return variable_from_array(std::move(converted));
      });
    case JsonKind::Object:
      return with_stack_growth([&]() -> std::expected<Variable, JsonConversionError> {
        const JsonObject& members = *value.as_object();
        VariableMap converted(members.size());
        for (const JsonMember& member : members) {
          std::expected<Variable, JsonConversionError> inner = convert(member.value);
          if (!inner) {
            return inner;
          }
          converted.insert(shared_text(member.key), std::move(*inner));
        }
        return variable_from_map(std::move(converted));
      });
  }
  return Variable();
}

class GraphConversion {
 public:
  explicit GraphConversion(const JsonGraph& graph) : graph_(graph), converted_(graph.size()) {}

  std::expected<Variable, JsonConversionError> convert(JsonGraph::Index at) {
    if (converted_[at]) return *converted_[at];
    return with_stack_growth([&]() -> std::expected<Variable, JsonConversionError> {
      const JsonGraph::Node& node = graph_.node(at);
      if (const auto* scalar = std::get_if<JsonValue>(&node)) return types::convert(*scalar);
      std::expected<Variable, JsonConversionError> made =
          std::holds_alternative<JsonGraph::Array>(node)
              ? convert_array(std::get<JsonGraph::Array>(node))
              : convert_object(std::get<JsonGraph::Object>(node));
      if (made) converted_[at] = *made;
      return made;
    });
  }

 private:
  std::expected<Variable, JsonConversionError> convert_array(const JsonGraph::Array& array) {
    VariableArray converted;
    converted.reserve(array.elements.size());
    for (const JsonGraph::Index element : array.elements) {
      std::expected<Variable, JsonConversionError> inner = convert(element);
      if (!inner) return inner;
      converted.push_back(std::move(*inner));
    }
    return variable_from_array(std::move(converted));
  }

  std::expected<Variable, JsonConversionError> convert_object(const JsonGraph::Object& object) {
    VariableMap converted(object.members.size());
    for (const JsonGraph::Member& member : object.members) {
      std::expected<Variable, JsonConversionError> inner = convert(member.value);
      if (!inner) return inner;
      converted.insert(shared_text(member.key), std::move(*inner));
    }
    return variable_from_map(std::move(converted));
  }

  const JsonGraph& graph_;
  // Containers only; a scalar is made again at each place (texts are short or rarely repeated).
  std::vector<std::optional<Variable>> converted_;
};

// `owned`: the Variable handed in belongs to the conversion, so a container that nobody else
// holds may be emptied into the result instead of copied. Below a shared container nothing is
// owned, however its elements are counted.
JsonValue into_json(const Variable& value, bool owned, DynamicJson dynamic);

JsonValue array_into_json(const ArrayPtr& array, bool owned, DynamicJson dynamic) {
  return with_stack_growth([&] {
    JsonArray converted;
    if (owned && array.is_unique()) {
      VariableArray elements = array->take_unique();
      converted.reserve(elements.size());
      for (Variable& element : elements) {
        converted.push_back(into_json(element, true, dynamic));
      }
    } else {
      auto elements = array->read();
      converted.reserve(elements->size());
      for (const Variable& element : *elements) {
        converted.push_back(into_json(element, false, dynamic));
      }
    }
    return JsonValue(std::move(converted));
  });
}

JsonValue object_into_json(const ObjectPtr& object, bool owned, DynamicJson dynamic) {
  return with_stack_growth([&] {
    std::vector<JsonMember> members;
    if (owned && object.is_unique()) {
      VariableMap map = object->take_unique();
      members.reserve(map.size());
      for (const auto& [key, member] : map) {
        members.push_back(JsonMember{std::string(key->view()), into_json(member, true, dynamic)});
      }
    } else {
      auto map = object->read();
      members.reserve(map->size());
      for (const auto& [key, member] : *map) {
        members.push_back(JsonMember{std::string(key->view()), into_json(member, false, dynamic)});
      }
    }
    return JsonValue(JsonObject(std::move(members)));
  });
}

JsonValue into_json(const Variable& value, bool owned, DynamicJson dynamic) {
  switch (value.kind()) {
    case VariableKind::Null:
      return JsonValue();
    case VariableKind::Bool:
      return JsonValue(*value.as_bool());
    case VariableKind::Number:
      return json_number_of(*value.as_number());
    case VariableKind::String:
      return JsonValue(JsonString((*value.as_string())->view()));
    case VariableKind::Array:
      return array_into_json(*value.as_array(), owned, dynamic);
    case VariableKind::Object:
      return object_into_json(*value.as_object(), owned, dynamic);
    case VariableKind::Dynamic:
      if (dynamic == DynamicJson::DisplayText) {
        std::string text;
        (*value.as_dynamic())->display(text);
        return JsonValue(std::move(text));
      }
      return (*value.as_dynamic())->to_value();
  }
  return JsonValue();
}

}  // namespace

std::string_view json_conversion_error_text(JsonConversionError error) {
  switch (error) {
    case JsonConversionError::InvalidNumber:
      return "invalid number";
  }
  return "invalid number";
}

std::expected<Variable, JsonConversionError> variable_from_json(JsonValue&& value) {
  return convert(std::move(value));
}

std::expected<Variable, JsonConversionError> variable_from_json_ref(const JsonValue& value) {
  return convert(value);
}

std::expected<Variable, JsonConversionError> variable_from_json_graph(const JsonGraph& graph) {
  if (graph.size() == 0) return Variable();
  return GraphConversion(graph).convert(graph.root());
}

JsonValue variable_into_json(Variable value) {
  return into_json(value, true, DynamicJson::JsonForm);
}

JsonValue variable_to_json(const Variable& value) {
  return into_json(value, false, DynamicJson::JsonForm);
}

JsonValue variable_to_json(const Variable& value, DynamicJson dynamic) {
  return into_json(value, false, dynamic);
}

JsonValue json_number_of(const Decimal& number) {
  std::string text;
  number.append_json_number(text);
  return JsonValue(JsonNumber(std::move(text)));
}

}  // namespace qel::types

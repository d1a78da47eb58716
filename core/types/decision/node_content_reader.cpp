#include "core/types/decision/node_content_reader.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <utility>

#include "core/types/decision/table_content_reader.h"
#include "core/types/json/json_reader.h"
#include "core/types/limits.h"
#include "core/types/support/white_space.h"

namespace qel::types {

namespace {

constexpr std::string_view untagged_string_or_null =
    "data did not match any variant of untagged enum StringOrNull";
constexpr std::string_view untagged_function_content =
    "data did not match any variant of untagged enum FunctionNodeContent";

// A schema stands four containers deep in every form of a document (the document, its node list,
// the node, the content), so its own nesting gets what the reader has left there; that keeps the
// written document, with the schema in place, readable.
constexpr std::uint32_t schema_nesting_budget = limits::json_nesting_budget - 4;

constexpr std::array<std::string_view, 2> execution_mode_names = {
    transform_execution_mode_text(TransformExecutionMode::Single),
    transform_execution_mode_text(TransformExecutionMode::Loop)};

ContentRead<std::size_t> read_kind_tag(const UntypedValue& value) {
  if (const std::string* text = value.as_string()) {
    for (std::size_t index = 0; index < decision_node_kind_tags.size(); ++index) {
      if (decision_node_kind_tags[index] == *text) {
        return index;
      }
    }
    return content_error(json_unknown_variant_message(*text, decision_node_kind_tags));
  }
  if (const JsonNumber* number = value.as_number()) {
    // Only a plain integer: no sign, fraction or exponent, and within 64 bits.
    const std::string& digits = number->text();
    std::uint64_t index = 0;
    const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    const bool plain = !digits.empty() && digits[0] != '-' && parsed.ec == std::errc() &&
                       parsed.ptr == digits.data() + digits.size();
    if (plain) {
      if (index < decision_node_kind_tags.size()) {
        return static_cast<std::size_t>(index);
      }
      return content_error(
          json_invalid_value_message(untyped_found_text(value), "variant index 0 <= i < 8"));
    }
  }
  return invalid_type(value, "variant identifier");
}

template <std::size_t Index, class Content>
ContentRead<DecisionNodeKind> as_kind(ContentRead<Content>&& content) {
  if (!content) {
    return std::unexpected(std::move(content.error()));
  }
  return DecisionNodeKind(std::in_place_index<Index>, std::move(*content));
}

ContentRead<DecisionNodeKind> read_content_of_kind(std::size_t tag, UntypedValue&& value) {
  switch (tag) {
    case 0:
      return as_kind<0>(read_input_node_content(std::move(value)));
    case 1:
      return as_kind<1>(read_output_node_content(std::move(value)));
    case 2:
      return as_kind<2>(read_function_node_content(std::move(value)));
    case 3:
      return as_kind<3>(read_decision_node_content(std::move(value)));
    case 4:
      return as_kind<4>(read_decision_table_content(std::move(value)));
    case 5:
      return as_kind<5>(read_expression_node_content(std::move(value)));
    case 6:
      return as_kind<6>(read_switch_node_content(std::move(value)));
    default:
      return as_kind<7>(read_custom_node_content(std::move(value)));
  }
}

// Input and output contents: {"schema": ...} or [] or [schema].
template <class Content>
ContentRead<Content> read_schema_content(UntypedValue&& value, std::string_view expectation) {
  Content content;
  if (UntypedValue::Members* members = value.as_members()) {
    bool seen = false;
    for (UntypedMember& member : *members) {
      if (member.key != "schema") {
        continue;
      }
      if (seen) {
        return duplicate_field("schema");
      }
      seen = true;
      auto schema = read_schema_field(std::move(member.value));
      if (!schema) {
        return std::unexpected(std::move(schema.error()));
      }
      content.schema = std::move(*schema);
    }
    return content;
  }
  if (UntypedValue::Elements* elements = value.as_elements()) {
    if (!elements->empty()) {
      auto schema = read_schema_field(std::move(elements->front()));
      if (!schema) {
        return std::unexpected(std::move(schema.error()));
      }
      content.schema = std::move(*schema);
    }
    if (elements->size() > 1) {
      return too_many_elements(elements->size(), 1);
    }
    return content;
  }
  return invalid_type(value, expectation);
}

ContentRead<FunctionContent> read_function_content(UntypedValue& value) {
  FunctionContent content;
  if (UntypedValue::Members* members = value.as_members()) {
    bool seen_source = false;
    bool seen_omit_nodes = false;
    for (UntypedMember& member : *members) {
      if (member.key == "source") {
        if (seen_source) {
          return duplicate_field("source");
        }
        seen_source = true;
        auto source = take_string(member.value);
        if (!source) {
          return std::unexpected(std::move(source.error()));
        }
        content.source = std::move(*source);
      } else if (member.key == "omitNodes") {
        if (seen_omit_nodes) {
          return duplicate_field("omitNodes");
        }
        seen_omit_nodes = true;
        auto omit_nodes = take_bool(member.value);
        if (!omit_nodes) {
          return std::unexpected(std::move(omit_nodes.error()));
        }
        content.omit_nodes = *omit_nodes;
      }
    }
    if (!seen_source) {
      return missing_field("source");
    }
    return content;
  }
  if (UntypedValue::Elements* elements = value.as_elements()) {
    if (elements->empty()) {
      return content_error(
          json_invalid_length_message(0, "struct FunctionContent with 2 elements"));
    }
    auto source = take_string((*elements)[0]);
    if (!source) {
      return std::unexpected(std::move(source.error()));
    }
    content.source = std::move(*source);
    if (elements->size() > 1) {
      auto omit_nodes = take_bool((*elements)[1]);
      if (!omit_nodes) {
        return std::unexpected(std::move(omit_nodes.error()));
      }
      content.omit_nodes = *omit_nodes;
    }
    if (elements->size() > 2) {
      return too_many_elements(elements->size(), 2);
    }
    return content;
  }
  return invalid_type(value, "struct FunctionContent");
}

ContentRead<Expression> read_expression(UntypedValue& value) {
  Expression expression;
  SharedString* const slots[] = {&expression.id, &expression.key, &expression.value};
  constexpr std::string_view names[] = {"id", "key", "value"};
  if (auto read = read_string_record(value, "struct Expression", names, slots); !read) {
    return std::unexpected(std::move(read.error()));
  }
  return expression;
}

}  // namespace

ContentRead<DecisionNodeKind> read_decision_node_kind(std::vector<UntypedMember>&& members) {
  std::optional<std::size_t> tag;
  std::vector<UntypedMember*> set_aside;
  set_aside.reserve(members.size());
  for (UntypedMember& member : members) {
    if (member.key != "type") {
      set_aside.push_back(&member);
      continue;
    }
    if (tag) {
      return duplicate_field("type");
    }
    auto read = read_kind_tag(member.value);
    if (!read) {
      return std::unexpected(std::move(read.error()));
    }
    tag = *read;
  }
  if (!tag) {
    return missing_field("type");
  }
  std::optional<DecisionNodeKind> kind;
  for (UntypedMember* member : set_aside) {
    if (member->key != "content") {
      continue;
    }
    if (kind) {
      return duplicate_field("content");
    }
    auto read = read_content_of_kind(*tag, std::move(member->value));
    if (!read) {
      return read;
    }
    kind = std::move(*read);
  }
  if (kind) {
    return std::move(*kind);
  }
  switch (*tag) {
    case 0:
      return DecisionNodeKind(std::in_place_index<0>);
    case 1:
      return DecisionNodeKind(std::in_place_index<1>);
    default:
      return missing_field("content");
  }
}

ContentRead<InputNodeContent> read_input_node_content(UntypedValue&& value) {
  return read_schema_content<InputNodeContent>(std::move(value), "struct InputNodeContent");
}

ContentRead<OutputNodeContent> read_output_node_content(UntypedValue&& value) {
  return read_schema_content<OutputNodeContent>(std::move(value), "struct OutputNodeContent");
}

ContentRead<FunctionNodeContent> read_function_node_content(UntypedValue&& value) {
  // A string can only be version 1: the object and array forms of version 2 never take one.
  if (std::string* source = value.as_string()) {
    FunctionNodeContent content;
    content.version.emplace<SharedString>(std::move(*source));
    return content;
  }
  if (value.as_members() != nullptr || value.as_elements() != nullptr) {
    auto version2 = read_function_content(value);
    if (version2) {
      FunctionNodeContent content;
      content.version.emplace<FunctionContent>(std::move(*version2));
      return content;
    }
  }
  return content_error(std::string(untagged_function_content));
}

ContentRead<DecisionNodeContent> read_decision_node_content(UntypedValue&& value) {
  UntypedValue::Members* members = value.as_members();
  if (members == nullptr) {
    return invalid_type(value, "struct DecisionNodeContent");
  }
  DecisionNodeContent content;
  bool seen_key = false;
  std::vector<UntypedMember> kept;
  for (UntypedMember& member : *members) {
    if (member.key != "key") {
      kept.push_back(std::move(member));
      continue;
    }
    if (seen_key) {
      return duplicate_field("key");
    }
    seen_key = true;
    auto key = take_string(member.value);
    if (!key) {
      return std::unexpected(std::move(key.error()));
    }
    content.key = std::move(*key);
  }
  if (!seen_key) {
    return missing_field("key");
  }
  auto attributes = read_transform_attributes(std::move(kept));
  if (!attributes) {
    return std::unexpected(std::move(attributes.error()));
  }
  content.transform_attributes = std::move(*attributes);
  return content;
}

ContentRead<ExpressionNodeContent> read_expression_node_content(UntypedValue&& value) {
  UntypedValue::Members* members = value.as_members();
  if (members == nullptr) {
    return invalid_type(value, "struct ExpressionNodeContent");
  }
  ExpressionNodeContent content;
  bool seen_expressions = false;
  std::vector<UntypedMember> kept;
  for (UntypedMember& member : *members) {
    if (member.key != "expressions") {
      kept.push_back(std::move(member));
      continue;
    }
    if (seen_expressions) {
      return duplicate_field("expressions");
    }
    seen_expressions = true;
    UntypedValue::Elements* elements = member.value.as_elements();
    if (elements == nullptr) {
      return invalid_type(member.value, "a sequence");
    }
    std::vector<Expression> expressions;
    expressions.reserve(elements->size());
    for (UntypedValue& element : *elements) {
      auto expression = read_expression(element);
      if (!expression) {
        return std::unexpected(std::move(expression.error()));
      }
      expressions.push_back(std::move(*expression));
    }
    content.expressions = SharedList<Expression>(std::move(expressions));
  }
  if (!seen_expressions) {
    return missing_field("expressions");
  }
  auto attributes = read_transform_attributes(std::move(kept));
  if (!attributes) {
    return std::unexpected(std::move(attributes.error()));
  }
  content.transform_attributes = std::move(*attributes);
  return content;
}

ContentRead<CustomNodeContent> read_custom_node_content(UntypedValue&& value) {
  CustomNodeContent content;
  if (UntypedValue::Members* members = value.as_members()) {
    bool seen_kind = false;
    bool seen_config = false;
    for (UntypedMember& member : *members) {
      if (member.key == "kind") {
        if (seen_kind) {
          return duplicate_field("kind");
        }
        seen_kind = true;
        auto kind = take_string(member.value);
        if (!kind) {
          return std::unexpected(std::move(kind.error()));
        }
        content.kind = std::move(*kind);
      } else if (member.key == "config") {
        if (seen_config) {
          return duplicate_field("config");
        }
        seen_config = true;
        content.config = SharedJson(untyped_into_json(std::move(member.value)));
      }
    }
    if (!seen_kind) {
      return missing_field("kind");
    }
    if (!seen_config) {
      return missing_field("config");
    }
    return content;
  }
  if (UntypedValue::Elements* elements = value.as_elements()) {
    if (elements->empty()) {
      return content_error(
          json_invalid_length_message(0, "struct CustomNodeContent with 2 elements"));
    }
    auto kind = take_string((*elements)[0]);
    if (!kind) {
      return std::unexpected(std::move(kind.error()));
    }
    content.kind = std::move(*kind);
    if (elements->size() < 2) {
      return content_error(
          json_invalid_length_message(1, "struct CustomNodeContent with 2 elements"));
    }
    content.config = SharedJson(untyped_into_json(std::move((*elements)[1])));
    if (elements->size() > 2) {
      return too_many_elements(elements->size(), 2);
    }
    return content;
  }
  return invalid_type(value, "struct CustomNodeContent");
}

ContentRead<std::optional<SharedString>> read_string_or_null(UntypedValue&& value) {
  if (std::string* text = value.as_string()) {
    if (is_blank_text(*text)) {
      return std::optional<SharedString>();
    }
    return std::optional<SharedString>(SharedString(std::move(*text)));
  }
  if (value.is_null()) {
    return std::optional<SharedString>();
  }
  return content_error(std::string(untagged_string_or_null));
}

ContentRead<std::optional<SharedJson>> read_schema_field(UntypedValue&& value) {
  switch (value.kind()) {
    case JsonKind::Object:
    case JsonKind::Array:
    case JsonKind::Bool:
      return std::optional<SharedJson>(SharedJson(untyped_into_json(std::move(value))));
    case JsonKind::Null:
      return std::optional<SharedJson>();
    case JsonKind::Number:
      return content_error(std::string(untagged_string_or_null));
    case JsonKind::String:
      break;
  }
  const std::string& text = *value.as_string();
  if (is_blank_text(text)) {
    return std::optional<SharedJson>();
  }
  JsonReader reader(text, schema_nesting_budget);
  auto parsed = read_json_value(reader);
  if (!parsed) {
    return std::optional<SharedJson>();
  }
  for (std::size_t at = reader.offset(); at < text.size(); ++at) {
    if (!json_detail::is_whitespace(text[at])) {
      return std::optional<SharedJson>();
    }
  }
  return std::optional<SharedJson>(SharedJson(std::move(*parsed)));
}

ContentRead<TransformAttributes> read_transform_attributes(std::vector<UntypedMember>&& members) {
  TransformAttributes attributes;
  bool seen_input_field = false;
  bool seen_output_path = false;
  bool seen_execution_mode = false;
  bool seen_pass_through = false;
  const auto first_time = [](bool& seen) {
    const bool was_seen = seen;
    seen = true;
    return !was_seen;
  };
  for (UntypedMember& member : members) {
    if (member.key == "inputField" || member.key == "outputPath") {
      const bool input = member.key == "inputField";
      if (!first_time(input ? seen_input_field : seen_output_path)) {
        return duplicate_field(member.key);
      }
      auto text = read_string_or_null(std::move(member.value));
      if (!text) {
        return std::unexpected(std::move(text.error()));
      }
      (input ? attributes.input_field : attributes.output_path) = std::move(*text);
    } else if (member.key == "executionMode") {
      if (!first_time(seen_execution_mode)) {
        return duplicate_field(member.key);
      }
      auto mode = read_execution_mode(std::move(member.value));
      if (!mode) {
        return std::unexpected(std::move(mode.error()));
      }
      attributes.execution_mode = *mode;
    } else if (member.key == "passThrough") {
      if (!first_time(seen_pass_through)) {
        return duplicate_field(member.key);
      }
      auto pass_through = take_bool(member.value);
      if (!pass_through) {
        return std::unexpected(std::move(pass_through.error()));
      }
      attributes.pass_through = *pass_through;
    }
  }
  return attributes;
}

ContentRead<TransformExecutionMode> read_execution_mode(UntypedValue&& value) {
  auto index = read_unit_variant(value, execution_mode_names);
  if (!index) {
    return std::unexpected(std::move(index.error()));
  }
  return static_cast<TransformExecutionMode>(*index);
}

}  // namespace qel::types

// The codecs of content_fields.h that do more than take a value apart or write it as it is.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "core/types/decision/content_fields.h"
#include "core/types/json/json_reader.h"
#include "core/types/limits.h"
#include "core/types/support/white_space.h"

namespace qel::types {

namespace {

constexpr std::string_view untagged_string_or_null =
    "data did not match any variant of untagged enum StringOrNull";

// A schema stands four containers deep in every form of a document (the document, its node list,
// the node, the content), so its own nesting gets what the reader has left there; that keeps the
// written document, with the schema in place, readable.
constexpr std::uint32_t schema_nesting_budget = limits::json_nesting_budget - 4;

// Room reserved up front for a rule's cells, capped near 1 MiB like the lists around it.
constexpr std::size_t reserved_cells = 32768;

}  // namespace

ContentRead<std::optional<SharedString>> OptionalTextCodec::read(UntypedValue& value) {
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

ContentRead<std::optional<SharedJson>> SchemaCodec::read(UntypedValue& value) {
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

void SchemaCodec::write(std::string& out, const std::optional<SharedJson>& schema) {
  if (!schema) {
    out += "null";
    return;
  }
  const JsonValue& value = **schema;
  if (value.is_object() || value.is_array() || value.is_bool()) {
    write_json_text(value, out);
    return;
  }
  std::string text;
  write_json_text(value, text);
  append_json_string(out, text);
}

ContentRead<DecisionTableRule> RuleCodec::read(UntypedValue& value) {
  UntypedValue::Members* members = value.as_members();
  if (members == nullptr) {
    return invalid_type(value, "a map");
  }
  DecisionTableRule rule;
  rule.reserve(std::min(members->size(), reserved_cells));
  for (UntypedMember& member : *members) {
    const std::string* cell = member.value.as_string();
    if (cell == nullptr) {
      return invalid_type(member.value, "a string");
    }
    rule.set_cell(SharedString(std::move(member.key)), SharedString(trim_white_space(*cell)));
  }
  return rule;
}

void RuleCodec::write(std::string& out, const DecisionTableRule& rule) {
  out.push_back('{');
  bool first = true;
  for (const auto& [key, cell] : rule) {
    if (!first) {
      out.push_back(',');
    }
    first = false;
    append_json_string(out, key.view());
    out.push_back(':');
    append_json_string(out, cell.view());
  }
  out.push_back('}');
}

}  // namespace qel::types

#include "core/engine/graph/graph_validation_error.h"

#include <string_view>
#include <vector>

#include "core/engine/errors/boxed_error.h"
#include "core/types/json/json_writer.h"
#include "core/types/support/expected.h"

namespace qel::engine {
namespace {

using types::JsonMember;
using types::JsonNumber;
using types::JsonValue;

std::string_view type_tag(const GraphValidationError::Variant& variant) {
  return std::visit(support::Overloaded{
                        [](const GraphValidationError::InvalidInputCount&) {
                          return std::string_view("invalidInputCount");
                        },
                        [](const GraphValidationError::CyclicGraph&) {
                          return std::string_view("cyclicGraph");
                        },
                        [](const GraphValidationError::MissingNode&) {
                          return std::string_view("missingNode");
                        },
                    },
                    variant);
}

}  // namespace

std::string GraphValidationError::display() const {
  return std::visit(support::Overloaded{
                        [](const InvalidInputCount& error) {
                          return "Invalid input node count: " + std::to_string(error.count);
                        },
                        [](const CyclicGraph&) { return std::string("Cyclic graph detected"); },
                        [](const MissingNode&) { return std::string("Missing node"); },
                    },
                    variant_);
}

std::string GraphValidationError::debug() const {
  return std::visit(support::Overloaded{
                        [](const InvalidInputCount& error) {
                          return "InvalidInputCount(" + std::to_string(error.count) + ")";
                        },
                        [](const CyclicGraph&) { return std::string("CyclicGraph"); },
                        [](const MissingNode& error) {
                          return "MissingNode(" + quoted_debug_text(error.id) + ")";
                        },
                    },
                    variant_);
}

types::JsonValue GraphValidationError::to_json() const {
  std::vector<JsonMember> members;
  members.push_back({"type", JsonValue(std::string(type_tag(variant_)))});
  if (const auto* count = std::get_if<InvalidInputCount>(&variant_)) {
    members.push_back({"nodeCount", JsonValue(JsonNumber::from_unsigned(count->count))});
  } else if (const auto* missing = std::get_if<MissingNode>(&variant_)) {
    members.push_back({"nodeId", JsonValue(missing->id)});
  }
  return JsonValue(types::JsonObject(std::move(members)));
}

std::string GraphValidationError::to_json_text() const {
  std::string out = "{\"type\":";
  types::append_json_string(out, type_tag(variant_));
  if (const auto* count = std::get_if<InvalidInputCount>(&variant_)) {
    out += ",\"nodeCount\":" + std::to_string(count->count);
  } else if (const auto* missing = std::get_if<MissingNode>(&variant_)) {
    out += ",\"nodeId\":";
    types::append_json_string(out, missing->id);
  }
  out += '}';
  return out;
}

std::string graph_error_display(const GraphValidationError& error) { return error.display(); }

}  // namespace qel::engine

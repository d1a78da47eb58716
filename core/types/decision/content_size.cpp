#include "core/types/decision/content_size.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qel::types {
namespace {

// What the allocator keeps beside each block, and a shared pointer's control block.
constexpr std::size_t allocation_overhead = 16;
constexpr std::size_t control_block = 16 + allocation_overhead;
// A table rule's key index: one hash node and one bucket for each cell.
constexpr std::size_t index_entry = 48 + 8;

// Each overload gives the bytes held outside the value itself (its own size is counted by
// whatever holds it). All are declared first, so that the templates find every one of them.
std::size_t held(const std::string& text);
std::size_t held(const JsonValue& value);
std::size_t held(const JsonMember& member);
std::size_t held(const SharedString& text);
std::size_t held(const TransformAttributes& attributes);
std::size_t held(const DecisionTableRule& rule);
std::size_t held(const DecisionTableInputField& input);
std::size_t held(const DecisionTableOutputField& output);
std::size_t held(const Expression& expression);
std::size_t held(const SwitchStatement& statement);
std::size_t held(const DecisionNode& node);
std::size_t held(const DecisionEdge& edge);
template <class T>
std::size_t held(const std::vector<T>& elements);
template <class T>
std::size_t held(const std::vector<std::shared_ptr<const T>>& items);
template <class T>
std::size_t held(const Shared<T>& shared);
template <class T>
std::size_t held(const std::optional<T>& value);

std::size_t held(const std::string& text) {
  // Short texts live inside the string object.
  return text.capacity() > 15 ? text.capacity() + 1 + allocation_overhead : 0;
}

std::size_t held(const JsonMember& member) { return held(member.key) + held(member.value); }

template <class T>
std::size_t held(const std::vector<T>& elements) {
  std::size_t bytes = elements.capacity() * sizeof(T) + allocation_overhead;
  for (const T& element : elements) bytes += held(element);
  return bytes;
}

std::size_t held(const JsonValue& value) {
  if (const JsonString* text = value.as_string()) return held(*text);
  if (const JsonNumber* number = value.as_number()) return held(number->text());
  if (const JsonArray* elements = value.as_array()) return held(*elements);
  if (const JsonObject* members = value.as_object()) {
    std::size_t bytes = members->size() * sizeof(JsonMember) + allocation_overhead;
    for (const JsonMember& member : *members) bytes += held(member);
    return bytes;
  }
  return 0;
}

template <class T>
std::size_t held(const Shared<T>& shared) {
  return control_block + sizeof(T) + held(shared.get());
}

std::size_t held(const SharedString& text) { return held(static_cast<const Shared<std::string>&>(text)); }

template <class T>
std::size_t held(const std::optional<T>& value) {
  return value ? held(*value) : 0;
}

std::size_t held(const TransformAttributes& attributes) {
  return held(attributes.input_field) + held(attributes.output_path);
}

std::size_t held(const DecisionTableRule& rule) {
  std::size_t bytes = rule.size() * (sizeof(DecisionTableRule::Cell) + index_entry) +
                      2 * allocation_overhead;
  for (const DecisionTableRule::Cell& cell : rule) bytes += held(cell.key) + held(cell.text);
  return bytes;
}

std::size_t held(const DecisionTableInputField& input) {
  return held(input.id) + held(input.name) + held(input.field);
}
std::size_t held(const DecisionTableOutputField& output) {
  return held(output.id) + held(output.name) + held(output.field);
}
std::size_t held(const Expression& expression) {
  return held(expression.id) + held(expression.key) + held(expression.value);
}
std::size_t held(const SwitchStatement& statement) {
  return held(statement.id) + held(statement.condition);
}

std::size_t held(const InputNodeContent& node) { return held(node.schema); }
std::size_t held(const OutputNodeContent& node) { return held(node.schema); }
std::size_t held(const FunctionNodeContent& node) {
  if (const FunctionContent* content = node.version2()) return held(content->source);
  return held(*node.version1());
}
std::size_t held(const DecisionNodeContent& node) {
  return held(node.key) + held(node.transform_attributes);
}
std::size_t held(const DecisionTableContent& node) {
  return held(node.rules) + held(node.inputs) + held(node.outputs) +
         held(node.transform_attributes);
}
std::size_t held(const ExpressionNodeContent& node) {
  return held(node.expressions) + held(node.transform_attributes);
}
std::size_t held(const SwitchNodeContent& node) { return held(node.statements); }
std::size_t held(const CustomNodeContent& node) { return held(node.kind) + held(node.config); }

std::size_t held(const DecisionNode& node) {
  return held(node.id) + held(node.name) +
         std::visit([](const auto& kind) { return held(kind); }, node.kind);
}

std::size_t held(const DecisionEdge& edge) {
  return held(edge.id) + held(edge.source_id) + held(edge.target_id) + held(edge.source_handle);
}

template <class T>
std::size_t held(const std::vector<std::shared_ptr<const T>>& items) {
  std::size_t bytes = items.capacity() * sizeof(std::shared_ptr<const T>) + allocation_overhead;
  for (const auto& item : items) bytes += control_block + sizeof(T) + held(*item);
  return bytes;
}

}  // namespace

std::size_t approximate_native_bytes(const DecisionContent& content) {
  return sizeof(DecisionContent) + control_block + held(content.nodes) + held(content.edges);
}

}  // namespace qel::types

#include "bindings/nodejs/src/types/json_path.h"

#include <charconv>
#include <optional>
#include <string>

namespace qel::bindings {
namespace {

struct Split {
  std::string segment;
  std::string_view rest;
  bool has_rest;
};

// None for a path ending in a backslash, which has no character to make part of the segment.
std::optional<Split> split_first(std::string_view path) {
  Split split{{}, {}, false};
  for (std::size_t at = 0; at < path.size(); ++at) {
    const char c = path[at];
    if (c == '\\') {
      if (at + 1 == path.size()) return std::nullopt;
      split.segment.push_back(path[++at]);
      continue;
    }
    if (c == '.') {
      split.rest = path.substr(at + 1);
      split.has_rest = true;
      return split;
    }
    split.segment.push_back(c);
  }
  return split;
}

// "<", ">", or decimal digits after one optional "+".
std::optional<std::size_t> element_index(std::string_view segment, std::size_t size) {
  if (segment == "<") return 0;
  if (segment == ">") return size - 1;
  if (segment.starts_with('+')) segment.remove_prefix(1);
  if (segment.empty()) return std::nullopt;
  std::size_t index = 0;
  const auto [end, error] = std::from_chars(segment.data(), segment.data() + segment.size(), index);
  if (error != std::errc() || end != segment.data() + segment.size()) return std::nullopt;
  return index;
}

}  // namespace

const types::JsonValue* find_json_path(const types::JsonValue& root, std::string_view path) {
  const types::JsonValue* at = &root;
  for (;;) {
    if (at->is_null()) return nullptr;
    if (const types::JsonObject* object = at->as_object()) {
      const std::optional<Split> first = split_first(path);
      if (!first || first->segment.empty()) return nullptr;
      const Split& split = *first;
      const types::JsonValue* member = object->find(split.segment);
      if (member == nullptr || member->is_null()) return nullptr;
      if (!split.has_rest) return member;
      at = member;
      path = split.rest;
      continue;
    }
    if (const types::JsonArray* array = at->as_array()) {
      if (array->empty()) return nullptr;
      const std::optional<Split> first = split_first(path);
      if (!first || first->segment.empty()) return nullptr;
      const Split& split = *first;
      const std::optional<std::size_t> index = element_index(split.segment, array->size());
      if (!index || *index >= array->size()) return nullptr;
      const types::JsonValue* element = &(*array)[*index];
      if (element->is_null()) return nullptr;
      if (!split.has_rest) return element;
      at = element;
      path = split.rest;
      continue;
    }
    // A boolean, number or string ends the walk: only an empty path is left to match it.
    return path.empty() ? at : nullptr;
  }
}

}  // namespace qel::bindings

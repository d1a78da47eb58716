// Keywords split into two kinds: those that apply a subschema to the value itself (allOf,
// anyOf, oneOf, not, if, then, else, schema dependencies, $ref) and those that apply it to a
// member or element (properties, items, ...), which descend into a smaller value and so end.
// A loop made only of the first kind never ends; the search is a depth-first walk with an
// explicit stack over every schema of the document.

#include "core/engine/schema/reference_loops.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/engine/schema/schema_keywords.h"
#include "core/engine/schema/validation_path.h"
#include "core/types/limits.h"

namespace qel::engine::schema {

namespace {

using types::JsonValue;

struct Located {
  const JsonValue* value;
  std::vector<std::string> path;
};

int hex_value(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void replace_all(std::string& text, std::string_view search, std::string_view replacement) {
  for (std::size_t at = text.find(search); at != std::string::npos;
       at = text.find(search, at + replacement.size())) {
    text.replace(at, search.size(), replacement);
  }
}

// A pointer token read as valijson reads it: "~1", then "~0", then %-escapes. Null when
// valijson would refuse it.
std::optional<std::string> reference_token(std::string_view raw) {
  std::string token(raw);
  replace_all(token, "~1", "/");
  replace_all(token, "~0", "~");
  for (std::size_t at = token.find('%'); at != std::string::npos; at = token.find('%', at + 1)) {
    if (at + 2 >= token.size()) return std::nullopt;
    const int high = hex_value(token[at + 1]);
    const int low = hex_value(token[at + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    token.replace(at, 3, 1, static_cast<char>(high * 16 + low));
  }
  return token;
}

// An array index as std::stoul reads it (white space, a "+", then digits; the rest ignored).
std::optional<std::size_t> array_index(std::string_view token) {
  std::size_t at = 0;
  while (at < token.size() && (token[at] == ' ' || (token[at] >= '\t' && token[at] <= '\r'))) {
    ++at;
  }
  if (at < token.size() && token[at] == '+') ++at;
  std::size_t index = 0;
  std::size_t digits = 0;
  for (; at < token.size() && token[at] >= '0' && token[at] <= '9'; ++at, ++digits) {
    if (index > (std::size_t{1} << 48)) return std::nullopt;
    index = index * 10 + static_cast<std::size_t>(token[at] - '0');
  }
  if (digits == 0) return std::nullopt;
  return index;
}

// The schema a reference names, resolved as valijson resolves it: a reference to another
// document (an absolute URI or a URN) is its compile error and names nothing here; any other
// document part is ignored and the pointer after "#" is read against the root, empty tokens
// skipped.
const JsonValue* resolve_reference(const JsonValue& root, std::string_view reference) {
  const std::size_t hash = reference.find('#');
  const std::string_view document = reference.substr(0, hash);
  if (document.find("://") != std::string_view::npos || document.starts_with("urn:") ||
      document.starts_with("URN:")) {
    return nullptr;
  }
  std::string_view pointer = hash == std::string_view::npos ? std::string_view()
                                                            : reference.substr(hash + 1);
  while (!pointer.empty() && pointer.back() == '/') pointer.remove_suffix(1);
  if (!pointer.empty() && pointer.front() != '/') return nullptr;
  const JsonValue* at = &root;
  while (!pointer.empty()) {
    pointer.remove_prefix(1);
    const std::size_t end = pointer.find('/');
    const std::optional<std::string> token = reference_token(pointer.substr(0, end));
    pointer = end == std::string_view::npos ? std::string_view() : pointer.substr(end);
    if (!token) return nullptr;
    if (token->empty()) continue;
    if (const types::JsonArray* array = at->as_array()) {
      const std::optional<std::size_t> index = array_index(*token);
      if (!index || *index >= array->size()) return nullptr;
      at = &(*array)[*index];
    } else if (const types::JsonObject* object = at->as_object()) {
      at = object->find(*token);
      if (at == nullptr) return nullptr;
    } else {
      return nullptr;
    }
  }
  return at;
}

bool applies_to_same_value_list(std::string_view key) {
  return key == "allOf" || key == "anyOf" || key == "oneOf";
}

bool applies_to_same_value_single(std::string_view key) {
  return key == "not" || key == "if" || key == "then" || key == "else";
}

class LoopSearch {
 public:
  explicit LoopSearch(const JsonValue& root) : root_(root) {}

  std::optional<std::string> run() {
    collect_schemas();
    if (too_long_reference_) {
      return "The \"$ref\" at \"" + *too_long_reference_ + "\" is longer than " +
             std::to_string(types::limits::schema_reference_limit) + " bytes";
    }
    for (const Located& schema : schemas_) {
      if (state_[schema.value] == State::Unvisited) {
        if (std::optional<std::string> loop = search_from(schema)) return loop;
      }
    }
    return std::nullopt;
  }

 private:
  enum class State { Unvisited, OnPath, Done };

  // Every object in a schema position, each with its pointer, by an explicit worklist.
  void collect_schemas() {
    std::vector<Located> pending{{&root_, {}}};
    while (!pending.empty()) {
      Located at = std::move(pending.back());
      pending.pop_back();
      auto push = [&](const JsonValue& value, std::vector<std::string> path) {
        if (value.is_object() || value.is_array()) pending.push_back({&value, std::move(path)});
      };
      if (const types::JsonArray* array = at.value->as_array()) {
        for (std::size_t i = 0; i < array->size(); ++i) {
          auto path = at.path;
          path.push_back(std::to_string(i));
          push((*array)[i], std::move(path));
        }
        continue;
      }
      const types::JsonObject* object = at.value->as_object();
      if (object == nullptr) continue;
      if (state_.emplace(at.value, State::Unvisited).second) schemas_.push_back(at);
      if (const JsonValue* reference = object->find("$ref");
          reference != nullptr && reference->is_string() &&
          reference->as_string()->size() > types::limits::schema_reference_limit &&
          !too_long_reference_) {
        too_long_reference_ = json_pointer(at.path);
      }
      for (const types::JsonMember& member : *object) {
        if (is_data_keyword(member.key)) continue;
        auto path = at.path;
        path.push_back(member.key);
        push(member.value, std::move(path));
      }
    }
  }

  // The schemas applied to the same value as `schema`.
  std::vector<const JsonValue*> same_value_targets(const JsonValue& schema) const {
    std::vector<const JsonValue*> targets;
    const types::JsonObject* object = schema.as_object();
    if (object == nullptr) return targets;
    if (const JsonValue* reference = object->find("$ref"); reference && reference->is_string()) {
      // valijson reads a schema with "$ref" as its target alone, as draft 7 says.
      if (const JsonValue* target = resolve_reference(root_, *reference->as_string())) {
        targets.push_back(target);
      }
      return targets;
    }
    for (const types::JsonMember& member : *object) {
      if (applies_to_same_value_list(member.key) && member.value.is_array()) {
        for (const JsonValue& element : *member.value.as_array()) targets.push_back(&element);
      } else if (applies_to_same_value_single(member.key)) {
        targets.push_back(&member.value);
      } else if (member.key == "dependencies" && member.value.is_object()) {
        for (const types::JsonMember& dependency : *member.value.as_object()) {
          if (dependency.value.is_object()) targets.push_back(&dependency.value);
        }
      }
    }
    return targets;
  }

  std::optional<std::string> search_from(const Located& start) {
    struct Frame {
      const JsonValue* schema;
      std::vector<const JsonValue*> targets;
      std::size_t next = 0;
    };
    std::vector<Frame> stack;
    state_[start.value] = State::OnPath;
    stack.push_back({start.value, same_value_targets(*start.value)});
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (top.next == top.targets.size()) {
        state_[top.schema] = State::Done;
        stack.pop_back();
        continue;
      }
      const JsonValue* target = top.targets[top.next++];
      if (!target->is_object()) continue;
      State& state = state_[target];
      if (state == State::OnPath) {
        return "The schema at \"" + pointer_of(target) +
               "\" applies itself to the same value without end";
      }
      if (state == State::Done) continue;
      state = State::OnPath;
      stack.push_back({target, same_value_targets(*target)});
    }
    return std::nullopt;
  }

  std::string pointer_of(const JsonValue* schema) const {
    for (const Located& located : schemas_) {
      if (located.value == schema) return json_pointer(located.path);
    }
    return {};
  }

  const JsonValue& root_;
  std::vector<Located> schemas_;
  std::optional<std::string> too_long_reference_;
  std::unordered_map<const JsonValue*, State> state_;
};

}  // namespace

std::optional<std::string> find_reference_fault(const JsonValue& root) {
  return LoopSearch(root).run();
}

}  // namespace qel::engine::schema

// Keywords split into two kinds: those that apply a subschema to the value itself (allOf,
// anyOf, oneOf, not, if, then, else, schema dependencies, $ref) and those that apply it to a
// member or element (properties, items, ...), which descend into a smaller value and so end.
// A loop made only of the first kind never ends; the search is a depth-first walk with an
// explicit stack over every schema of the document.

#include "core/engine/schema/reference_loops.h"

#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/engine/schema/schema_keywords.h"
#include "core/engine/schema/validation_path.h"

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

std::string percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The value a local reference names, or null when it names nothing or is not local.
const JsonValue* resolve_local(const JsonValue& root, std::string_view reference) {
  if (reference.empty() || reference.front() != '#') return nullptr;
  const std::string pointer = percent_decoded(reference.substr(1));
  if (pointer.empty()) return &root;
  if (pointer.front() != '/') return nullptr;
  const JsonValue* at = &root;
  std::size_t start = 1;
  while (true) {
    const std::size_t end = pointer.find('/', start);
    std::string token;
    const std::string_view raw = std::string_view(pointer).substr(
        start, end == std::string::npos ? std::string::npos : end - start);
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '~' && i + 1 < raw.size() && (raw[i + 1] == '0' || raw[i + 1] == '1')) {
        token += raw[i + 1] == '0' ? '~' : '/';
        ++i;
      } else {
        token += raw[i];
      }
    }
    if (const types::JsonObject* object = at->as_object()) {
      at = object->find(token);
    } else if (const types::JsonArray* array = at->as_array()) {
      std::size_t index = 0;
      bool digits = !token.empty();
      for (const char c : token) {
        if (c < '0' || c > '9' || index > array->size()) {
          digits = false;
          break;
        }
        index = index * 10 + static_cast<std::size_t>(c - '0');
      }
      at = digits && index < array->size() ? &(*array)[index] : nullptr;
    } else {
      at = nullptr;
    }
    if (at == nullptr || end == std::string::npos) return at;
    start = end + 1;
  }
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
      if (const JsonValue* target = resolve_local(root_, *reference->as_string())) {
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
      if (state == State::OnPath) return pointer_of(target);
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
  std::unordered_map<const JsonValue*, State> state_;
};

}  // namespace

std::optional<std::string> find_reference_loop(const JsonValue& root) {
  return LoopSearch(root).run();
}

}  // namespace qel::engine::schema

/*
 * Builds a decision document out of a JSON value already in memory, taking the value apart and
 * moving its texts out. Control goes from the document through its two lists to single nodes and
 * edges, and the first failure ends the read and travels up as a message without a position. A
 * node is read in two steps: its id and name are taken at once, while its other members are kept
 * untyped until all are collected and its kind can be read from them. Documents and edges may be
 * objects or arrays, but a node must be an object.
 */
#include <cstdint>
#include <utility>
#include <vector>

#include "core/types/decision/decision_reader.h"
#include "core/types/decision/node_content_reader.h"
#include "core/types/decision/untyped_value.h"
#include "core/types/json/json_data_errors.h"
#include "core/types/limits.h"
#include "core/types/support/expected.h"

namespace qel::types {

namespace {

template <class T>
using Read = std::expected<T, JsonReadError>;

// A node's members stand three containers deep (the document, its node list, the node): what the
// text reader's budget has left there is what their values get here.
constexpr std::uint32_t node_member_budget = limits::json_nesting_budget - 3;

// Sets only the message: a held value has no line or column to report.
std::unexpected<JsonReadError> fail(std::string message) {
  return std::unexpected(JsonReadError{std::move(message)});
}

// The message describes the value that was found, so callers check the type and report it before
// they move anything out.
std::unexpected<JsonReadError> invalid_type(const JsonValue& found, std::string_view expectation) {
  return fail(json_invalid_type_message(json_found_text(found), expectation));
}

// Empties the value it is given, so each value may be taken only once. A value of another type is
// left alone for the error message.
Read<SharedString> take_text(JsonValue& value) {
  if (!value.is_string()) {
    return invalid_type(value, "a string");
  }
  // The storage is moved into a local first, so that the string can then be moved out of it
  // without copying the text. The check above ensures that the storage holds a string.
  JsonValue::Storage storage = std::move(value).storage();
  return SharedString(std::move(std::get<JsonString>(storage)));
}

// Null means no handle. A value that is neither null nor a string is an error and is not treated
// as absent.
Read<std::optional<SharedString>> take_source_handle(JsonValue& value) {
  if (value.is_null()) {
    return std::optional<SharedString>();
  }
  QEL_ASSIGN_OR_RETURN(auto text, take_text(value));
  return std::optional<SharedString>(std::move(text));
}

Read<DecisionNode> read_node(JsonValue& value) {
  JsonObject* object = value.as_object();
  if (object == nullptr) {
    return invalid_type(value, "struct DecisionNode");
  }
  DecisionNode node;
  // Flags record which members were present, because an empty text is a valid id or name and
  // cannot stand for a missing one.
  bool seen_id = false;
  bool seen_name = false;
  std::vector<UntypedMember> kept;
  for (JsonMember& member : std::move(*object).release()) {
    if (member.key == "id" || member.key == "name") {
      const bool id = member.key == "id";
      QEL_ASSIGN_OR_RETURN(auto text, take_text(member.value));
      (id ? seen_id : seen_name) = true;
      (id ? node.id : node.name) = std::move(text);
      continue;
    }
    // The kind is not known yet, so members that will turn out to be unknown are converted too.
    // One nested beyond the budget therefore refuses the node even if nothing would have used it.
    auto untyped = untyped_from_json(std::move(member.value), node_member_budget);
    if (!untyped) {
      return fail(std::move(untyped.error()));
    }
    kept.push_back(UntypedMember{std::move(member.key), std::move(*untyped)});
  }
  // Checked after the loop because members may come in any order. A bad member is therefore
  // reported before a missing one, and a missing id before a missing name.
  if (!seen_id) {
    return fail(json_missing_field_message("id"));
  }
  if (!seen_name) {
    return fail(json_missing_field_message("name"));
  }
  // The kind needs all the kept members together, since the type may come after the content it
  // decides about.
  auto kind = read_decision_node_kind(std::move(kept));
  if (!kind) {
    return fail(std::move(kind.error()));
  }
  node.kind = std::move(*kind);
  return node;
}

Read<DecisionEdge> read_edge(JsonValue& value) {
  DecisionEdge edge;
  // The two arrays run in parallel: the same index gives a name and the field it fills. The array
  // form below uses that index as the element's position, so the order must stay id, source,
  // target.
  SharedString* const texts[] = {&edge.id, &edge.source_id, &edge.target_id};
  constexpr std::string_view names[] = {"id", "sourceId", "targetId"};
  if (JsonObject* object = value.as_object()) {
    bool seen[3] = {false, false, false};
    for (JsonMember& member : std::move(*object).release()) {
      if (member.key == "sourceHandle") {
        QEL_ASSIGN_OR_RETURN(auto handle, take_source_handle(member.value));
        edge.source_handle = std::move(handle);
        continue;
      }
      // A member that matches none of the three names falls through the loop and is ignored.
      for (std::size_t which = 0; which < 3; ++which) {
        if (member.key != names[which]) {
          continue;
        }
        QEL_ASSIGN_OR_RETURN(auto text, take_text(member.value));
        seen[which] = true;
        *texts[which] = std::move(text);
      }
    }
    // The first missing name in the order of the array is reported. The source handle is not
    // checked, so an edge without one reads as having none.
    for (std::size_t which = 0; which < 3; ++which) {
      if (!seen[which]) {
        return fail(json_missing_field_message(names[which]));
      }
    }
    return edge;
  }
  if (JsonArray* elements = value.as_array()) {
    // Elements are read before the length is judged in full. An edge of [1] fails because 1 is not
    // a string, while ["e","a","b"] gets through three elements and fails at index 3 with length
    // 3. Unlike the object form, the handle must be present here, if only as null.
    for (std::size_t index = 0; index < 4; ++index) {
      if (index >= elements->size()) {
        return fail(json_invalid_length_message(index, "struct DecisionEdge with 4 elements"));
      }
      JsonValue& element = (*elements)[index];
      if (index == 3) {
        QEL_ASSIGN_OR_RETURN(auto handle, take_source_handle(element));
        edge.source_handle = std::move(handle);
      } else {
        QEL_ASSIGN_OR_RETURN(auto text, take_text(element));
        *texts[index] = std::move(text);
      }
    }
    // Extra elements are reported only once the first four have read without error.
    if (elements->size() > 4) {
      return fail(json_invalid_length_message(elements->size(), "fewer elements in array"));
    }
    return edge;
  }
  return invalid_type(value, "struct DecisionEdge");
}

// Reads each element of a list with `read_one` into shared records, in order.
template <class T, class ReadOne>
Read<std::vector<std::shared_ptr<const T>>> read_list(JsonValue& value, ReadOne read_one) {
  JsonArray* elements = value.as_array();
  if (elements == nullptr) {
    return invalid_type(value, "a sequence");
  }
  std::vector<std::shared_ptr<const T>> list;
  list.reserve(elements->size());
  for (JsonValue& element : *elements) {
    // The first element that fails ends the whole list, and the records made so far are dropped
    // with it.
    QEL_ASSIGN_OR_RETURN(auto record, read_one(element));
    list.push_back(std::make_shared<const T>(std::move(record)));
  }
  return list;
}

Read<void> read_nodes(JsonValue& value, DecisionContent& content) {
  QEL_ASSIGN_OR_RETURN(auto nodes, read_list<DecisionNode>(value, read_node));
  content.nodes = std::move(nodes);
  return {};
}

Read<void> read_edges(JsonValue& value, DecisionContent& content) {
  QEL_ASSIGN_OR_RETURN(auto edges, read_list<DecisionEdge>(value, read_edge));
  content.edges = std::move(edges);
  return {};
}

Read<DecisionContent> read_document(JsonValue& value) {
  DecisionContent content;
  if (JsonObject* object = value.as_object()) {
    bool seen_nodes = false;
    bool seen_edges = false;
    for (JsonMember& member : std::move(*object).release()) {
      if (member.key == "nodes") {
        // Lets the lists come in either order, and tells an empty list from a missing one.
        seen_nodes = true;
        QEL_TRY(read_nodes(member.value, content));
      } else if (member.key == "edges") {
        seen_edges = true;
        QEL_TRY(read_edges(member.value, content));
      }
    }
    if (!seen_nodes) {
      return fail(json_missing_field_message("nodes"));
    }
    if (!seen_edges) {
      return fail(json_missing_field_message("edges"));
    }
    return content;
  }
  if (JsonArray* elements = value.as_array()) {
    constexpr std::string_view expectation = "struct DecisionContent with 2 elements";
    if (elements->empty()) {
      return fail(json_invalid_length_message(0, expectation));
    }
    // The nodes are read before the second element is asked for: [5] fails because 5 is not a
    // sequence, while [[]] reads an empty node list and then fails with length 1.
    QEL_TRY(read_nodes((*elements)[0], content));
    if (elements->size() < 2) {
      return fail(json_invalid_length_message(1, expectation));
    }
    QEL_TRY(read_edges((*elements)[1], content));
    if (elements->size() > 2) {
      return fail(json_invalid_length_message(elements->size(), "fewer elements in array"));
    }
    return content;
  }
  return invalid_type(value, "struct DecisionContent");
}

}  // namespace

DecisionContentRead read_decision_content_value(JsonValue&& value) {
  // The value moves into a local, so what is left of it is released on return. The caller's value
  // is used up whether or not the read succeeds.
  JsonValue document = std::move(value);
  QEL_ASSIGN_OR_RETURN(auto content, read_document(document));
  return std::make_shared<const DecisionContent>(std::move(content));
}

}  // namespace qel::types

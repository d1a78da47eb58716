/*
 * Produces the JSON text of a document by appending to a single string that all the helpers share,
 * with no JSON value built in between. The document writes its two lists, each list calls back for
 * its items, and a node passes its content to a visitor that picks the form by type.
 */
#include "core/types/decision/decision_writer.h"

#include <memory>
#include <variant>
#include <vector>

#include "core/types/decision/content_fields.h"
#include "core/types/json/json_writer.h"

namespace qel::types {

namespace {

// The document's lists hold shared records.
template <class T, class WriteOne>
void write_list(std::string& out, const std::vector<T>& list, WriteOne write_one) {
  out.push_back('[');
  bool first = true;
  for (const T& item : list) {
    // The comma goes before each item but the first, so an empty list gives [] and no comma is
    // left at the end.
    if (!first) {
      out.push_back(',');
    }
    first = false;
    write_one(item);
  }
  out.push_back(']');
}

// A content by its field list; the function content is untagged, so version 1 is its bare text.
struct ContentWriter {
  // Refers to the caller's string, which must outlive the visitor. The const operators can still
  // append, as only the reference belongs to the visitor.
  std::string& out;

  // For function content this exact overload wins over the template below. It relies on version 2
  // being there whenever version 1 is not.
  void operator()(const FunctionNodeContent& content) const {
    if (const SharedString* source = content.version1()) {
      TextCodec::write(out, *source);
    } else {
      write_record(out, *content.version2());
    }
  }

  template <class Content>
  void operator()(const Content& content) const {
    write_record(out, content);
  }
};

void write_node(std::string& out, const DecisionNode& node) {
  out.push_back('{');
  write_member_key(out, "id", true);
  TextCodec::write(out, node.id);
  write_member_key(out, "name");
  TextCodec::write(out, node.name);
  write_member_key(out, "type");
  // The tag and the content are both taken from node.kind, so they cannot disagree. A kind that
  // was read as a number is written as its name.
  append_json_string(out, decision_node_kind_tag(node.kind));
  write_member_key(out, "content");
  std::visit(ContentWriter{out}, node.kind);
  out.push_back('}');
}

void write_edge(std::string& out, const DecisionEdge& edge) {
  out.push_back('{');
  write_member_key(out, "id", true);
  TextCodec::write(out, edge.id);
  write_member_key(out, "sourceId");
  TextCodec::write(out, edge.source_id);
  write_member_key(out, "targetId");
  TextCodec::write(out, edge.target_id);
  write_member_key(out, "sourceHandle");
  OptionalTextCodec::write(out, edge.source_handle);
  out.push_back('}');
}

}  // namespace

std::string write_decision_content_json(const DecisionContent& content) {
  std::string out;
  out.reserve(128);
  out.push_back('{');
  write_member_key(out, "nodes", true);
  // The list entries are dereferenced without a check, so a document must hold no null records.
  write_list(out, content.nodes,
             [&out](const std::shared_ptr<const DecisionNode>& node) { write_node(out, *node); });
  write_member_key(out, "edges");
  write_list(out, content.edges,
             [&out](const std::shared_ptr<const DecisionEdge>& edge) { write_edge(out, *edge); });
  out.push_back('}');
  return out;
}

}  // namespace qel::types

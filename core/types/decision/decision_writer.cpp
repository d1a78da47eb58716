#include "core/types/decision/decision_writer.h"

#include <string_view>
#include <variant>

#include "core/types/json/json_writer.h"

namespace qel::types {

namespace {

// `"key":` with the separating comma in front of every member but an object's first.
void write_key(std::string& out, std::string_view key, bool first = false) {
  if (!first) {
    out.push_back(',');
  }
  append_json_string(out, key);
  out.push_back(':');
}

void write_text(std::string& out, const SharedString& text) {
  append_json_string(out, text.view());
}

void write_optional_text(std::string& out, const std::optional<SharedString>& text) {
  if (text) {
    write_text(out, *text);
  } else {
    out += "null";
  }
}

void write_bool(std::string& out, bool value) { out += value ? "true" : "false"; }

template <class T, class WriteOne>
void write_list(std::string& out, const std::vector<T>& list, WriteOne write_one) {
  out.push_back('[');
  bool first = true;
  for (const T& item : list) {
    if (!first) {
      out.push_back(',');
    }
    first = false;
    write_one(item);
  }
  out.push_back(']');
}

struct ContentWriter {
  std::string& out;

  void operator()(const InputNodeContent& content) const { write_schema_object(content.schema); }
  void operator()(const OutputNodeContent& content) const { write_schema_object(content.schema); }

  void operator()(const FunctionNodeContent& content) const {
    if (const SharedString* source = content.version1()) {
      write_text(out, *source);
      return;
    }
    const FunctionContent& version2 = *content.version2();
    out.push_back('{');
    write_key(out, "source", true);
    write_text(out, version2.source);
    write_key(out, "omitNodes");
    write_bool(out, version2.omit_nodes);
    out.push_back('}');
  }

  void operator()(const DecisionNodeContent& content) const {
    out.push_back('{');
    write_key(out, "key", true);
    write_text(out, content.key);
    out.push_back(',');
    write_transform_attributes(out, content.transform_attributes);
    out.push_back('}');
  }

  void operator()(const DecisionTableContent& content) const {
    out.push_back('{');
    write_key(out, "rules", true);
    write_list(out, *content.rules, [this](const DecisionTableRule& rule) {
      out.push_back('{');
      bool first = true;
      for (const auto& [key, cell] : rule) {
        write_key(out, key.view(), first);
        first = false;
        write_text(out, cell);
      }
      out.push_back('}');
    });
    write_key(out, "inputs");
    write_list(out, *content.inputs, [this](const DecisionTableInputField& column) {
      write_column_start(column.id, column.name);
      write_optional_text(out, column.field);
      out.push_back('}');
    });
    write_key(out, "outputs");
    write_list(out, *content.outputs, [this](const DecisionTableOutputField& column) {
      write_column_start(column.id, column.name);
      write_text(out, column.field);
      out.push_back('}');
    });
    write_key(out, "hitPolicy");
    append_json_string(out, decision_table_hit_policy_text(content.hit_policy));
    out.push_back(',');
    write_transform_attributes(out, content.transform_attributes);
    out.push_back('}');
  }

  void operator()(const ExpressionNodeContent& content) const {
    out.push_back('{');
    write_key(out, "expressions", true);
    write_list(out, *content.expressions, [this](const Expression& expression) {
      out.push_back('{');
      write_key(out, "id", true);
      write_text(out, expression.id);
      write_key(out, "key");
      write_text(out, expression.key);
      write_key(out, "value");
      write_text(out, expression.value);
      out.push_back('}');
    });
    out.push_back(',');
    write_transform_attributes(out, content.transform_attributes);
    out.push_back('}');
  }

  void operator()(const SwitchNodeContent& content) const {
    out.push_back('{');
    write_key(out, "hitPolicy", true);
    append_json_string(out, switch_statement_hit_policy_text(content.hit_policy));
    write_key(out, "statements");
    write_list(out, *content.statements, [this](const SwitchStatement& statement) {
      out.push_back('{');
      write_key(out, "id", true);
      write_text(out, statement.id);
      write_key(out, "condition");
      write_text(out, statement.condition);
      out.push_back('}');
    });
    out.push_back('}');
  }

  void operator()(const CustomNodeContent& content) const {
    out.push_back('{');
    write_key(out, "kind", true);
    write_text(out, content.kind);
    write_key(out, "config");
    write_json_text(*content.config, out);
    out.push_back('}');
  }

  void write_schema_object(const std::optional<SharedJson>& schema) const {
    out.push_back('{');
    write_schema_field(out, schema);
    out.push_back('}');
  }

  // `{"id":…,"name":…,"field":`, the common start of both kinds of column.
  void write_column_start(const SharedString& id, const SharedString& name) const {
    out.push_back('{');
    write_key(out, "id", true);
    write_text(out, id);
    write_key(out, "name");
    write_text(out, name);
    write_key(out, "field");
  }
};

void write_node(std::string& out, const DecisionNode& node) {
  out.push_back('{');
  write_key(out, "id", true);
  write_text(out, node.id);
  write_key(out, "name");
  write_text(out, node.name);
  write_key(out, "type");
  append_json_string(out, decision_node_kind_tag(node.kind));
  write_key(out, "content");
  std::visit(ContentWriter{out}, node.kind);
  out.push_back('}');
}

void write_edge(std::string& out, const DecisionEdge& edge) {
  out.push_back('{');
  write_key(out, "id", true);
  write_text(out, edge.id);
  write_key(out, "sourceId");
  write_text(out, edge.source_id);
  write_key(out, "targetId");
  write_text(out, edge.target_id);
  write_key(out, "sourceHandle");
  write_optional_text(out, edge.source_handle);
  out.push_back('}');
}

}  // namespace

std::string write_decision_content_json(const DecisionContent& content) {
  std::string out;
  out.reserve(128);
  out.push_back('{');
  write_key(out, "nodes", true);
  write_list(out, content.nodes,
             [&out](const std::shared_ptr<const DecisionNode>& node) { write_node(out, *node); });
  write_key(out, "edges");
  write_list(out, content.edges,
             [&out](const std::shared_ptr<const DecisionEdge>& edge) { write_edge(out, *edge); });
  out.push_back('}');
  return out;
}

void write_schema_field(std::string& out, const std::optional<SharedJson>& schema) {
  append_json_string(out, "schema");
  out.push_back(':');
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

void write_transform_attributes(std::string& out, const TransformAttributes& attributes) {
  write_key(out, "inputField", true);
  write_optional_text(out, attributes.input_field);
  write_key(out, "outputPath");
  write_optional_text(out, attributes.output_path);
  write_key(out, "executionMode");
  append_json_string(out, transform_execution_mode_text(attributes.execution_mode));
  write_key(out, "passThrough");
  write_bool(out, attributes.pass_through);
}

}  // namespace qel::types

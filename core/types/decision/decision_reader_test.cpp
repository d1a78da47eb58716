#include "core/types/decision/decision_reader.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "core/types/decision/decision_test_support.h"

namespace qel::types {
namespace {

using namespace decision_test;

constexpr std::string_view empty_document = R"({"nodes":[],"edges":[]})";

// A node that needs no content, to carry the document-level cases.
std::string input_node(std::string_view id) {
  return R"({"id":")" + std::string(id) + R"(","name":"In","type":"inputNode"})";
}
std::string written_input_node(std::string_view id) {
  return R"({"id":")" + std::string(id) +
         R"(","name":"In","type":"inputNode","content":{"schema":null}})";
}
std::string edges_document(std::string_view edges) {
  return R"({"nodes":[],"edges":[)" + std::string(edges) + "]}";
}

std::vector<DocumentCase> document_cases() {
  const std::string tail(unknown_kind_tail);
  return {
      reads_as("empty object form", std::string(empty_document), std::string(empty_document)),
      reads_as("empty array form", "[[],[]]", std::string(empty_document)),
      reads_as("members in any order", R"({"edges":[],"nodes":[]})", std::string(empty_document)),
      reads_as("unknown top-level member ignored",
               R"({"nodes":[],"layout":{"z":[1,2.50,{"b":null}],"a":"x"},"edges":[]})",
               std::string(empty_document)),
      reads_as("whitespace around the document", " \n\t\r{ \"nodes\" : [ ] ,\n\"edges\":[]}\r\n ",
               std::string(empty_document)),
      fails_with("edges missing", R"({"nodes":[]})", "missing field `edges`"),
      fails_with("nodes checked first", "{}", "missing field `nodes`"),
      fails_with("nodes twice", R"({"nodes":[],"nodes":[],"edges":[]})", "duplicate field `nodes`",
                 Paths::TextOnly),
      fails_with("nodes twice, refused before the value", R"({"nodes":[],"nodes":5,"edges":[]})",
                 "duplicate field `nodes`", Paths::TextOnly),
      fails_with("edges twice", R"({"edges":[],"nodes":[],"edges":[]})", "duplicate field `edges`",
                 Paths::TextOnly),
      fails_with("array form of one element", "[[]]",
                 "invalid length 1, expected struct DecisionContent with 2 elements"),
      fails_with("array form of no element", "[]",
                 "invalid length 0, expected struct DecisionContent with 2 elements"),
      fails_with("array form of three elements", "[[],[],[]]", "trailing characters", Paths::Both,
                 "invalid length 3, expected fewer elements in array"),
      fails_with("array form with a trailing comma", "[[],[],]", "trailing comma", Paths::TextOnly),
      fails_with("second value after the document", R"({"nodes":[],"edges":[]} {})",
                 "trailing characters", Paths::TextOnly),
      fails_with("character after the document", R"({"nodes":[],"edges":[]}x)",
                 "trailing characters", Paths::TextOnly),
      fails_with("empty text", "", "EOF while parsing a value", Paths::TextOnly),
      fails_with("only whitespace", " \n ", "EOF while parsing a value", Paths::TextOnly),
      fails_with("document is a number", "5",
                 "invalid type: number `5`, expected struct DecisionContent"),
      fails_with("document is a string", R"("doc")",
                 "invalid type: string, expected struct DecisionContent"),
      fails_with("document is null", "null", "invalid type: null, expected struct DecisionContent"),
      fails_with("document is malformed", "trux", "expected ident", Paths::TextOnly),
      fails_with("nodes is an object", R"({"nodes":{},"edges":[]})",
                 "invalid type: object, expected a sequence"),
      fails_with("nodes is a boolean", R"({"nodes":true,"edges":[]})",
                 "invalid type: boolean `true`, expected a sequence"),
      fails_with("malformed value in place of the node list", R"({"nodes":{"a":]},"edges":[]})",
                 "expected value", Paths::TextOnly),
      fails_with("malformed literal in place of the node list", R"({"nodes":nul,"edges":[]})",
                 "expected ident", Paths::TextOnly),
      fails_with("malformed unknown member", R"({"x":[1,,2],"nodes":[],"edges":[]})",
                 "expected value", Paths::TextOnly),
      fails_with("text cut short", R"({"nodes":[],"edges":[)", "EOF while parsing a list",
                 Paths::TextOnly),
      fails_with("node is a number", R"({"nodes":[5],"edges":[]})",
                 "invalid type: number `5`, expected struct DecisionNode"),
      fails_with("node in array form", R"({"nodes":[["n","N","inputNode"]],"edges":[]})",
                 "invalid type: array, expected struct DecisionNode"),
      fails_with("edges is a string", R"({"nodes":[],"edges":"e"})",
                 "invalid type: string, expected a sequence"),
      fails_with("edge is a number", edges_document("1.5"),
                 "invalid type: number `1.5`, expected struct DecisionEdge"),
      fails_with("id is a number",
                 R"({"nodes":[{"id":1,"name":"N","type":"inputNode"}],"edges":[]})",
                 "invalid type: number `1`, expected a string"),
      fails_with("id is null",
                 R"({"nodes":[{"id":null,"name":"N","type":"inputNode"}],"edges":[]})",
                 "invalid type: null, expected a string"),
      fails_with("name is an object",
                 R"({"nodes":[{"id":"n","name":{},"type":"inputNode"}],"edges":[]})",
                 "invalid type: object, expected a string"),
      fails_with("id twice", R"({"nodes":[{"id":"n","id":"m","name":"N"}],"edges":[]})",
                 "duplicate field `id`", Paths::TextOnly),
      fails_with("id and name missing", R"({"nodes":[{"type":"inputNode"}],"edges":[]})",
                 "missing field `id`"),
      fails_with("name missing", R"({"nodes":[{"id":"n","type":"inputNode"}],"edges":[]})",
                 "missing field `name`"),
      fails_with("type missing", R"({"nodes":[{"id":"n","name":"N"}],"edges":[]})",
                 "missing field `type`"),
      node_reads("further node members ignored",
                 R"("position":{"x":1,"y":2},"type":"inputNode","selected":true)",
                 R"("type":"inputNode","content":{"schema":null})"),
      node_reads(
          "integer tag",
          R"("type":4,"content":{"rules":[],"inputs":[],"outputs":[],"hitPolicy":"first"})",
          std::string(
              R"("type":"decisionTableNode","content":{"rules":[],"inputs":[],"outputs":[],"hitPolicy":"first",)") +
              std::string(no_transform) + "}"),
      node_fails("integer tag out of range", R"("type":8)",
                 "invalid value: number `8`, expected variant index 0 <= i < 8"),
      node_fails("tag in another case", R"("type":"InputNode")",
                 "unknown variant `InputNode`" + tail),
      reads_as("edge without and with a null source handle",
               edges_document(R"({"id":"e1","sourceId":"a","targetId":"b"},)"
                              R"({"id":"e2","sourceId":"a","targetId":"b","sourceHandle":null})"),
               edges_document(R"({"id":"e1","sourceId":"a","targetId":"b","sourceHandle":null},)"
                              R"({"id":"e2","sourceId":"a","targetId":"b","sourceHandle":null})")),
      reads_as("edge members in any order, unknown ones ignored",
               edges_document(
                   R"({"sourceHandle":"s1","targetId":"b","x":[{}],"sourceId":"a","id":"e"})"),
               edges_document(R"({"id":"e","sourceId":"a","targetId":"b","sourceHandle":"s1"})")),
      reads_as("edge in array form", edges_document(R"(["e","a","b",null],["f","a","b","h"])"),
               edges_document(R"({"id":"e","sourceId":"a","targetId":"b","sourceHandle":null},)"
                              R"({"id":"f","sourceId":"a","targetId":"b","sourceHandle":"h"})")),
      fails_with("edge array of three", edges_document(R"(["e","a","b"])"),
                 "invalid length 3, expected struct DecisionEdge with 4 elements"),
      fails_with("edge array of none", edges_document("[]"),
                 "invalid length 0, expected struct DecisionEdge with 4 elements"),
      fails_with("edge array of five", edges_document(R"(["e","a","b",null,"x"])"),
                 "trailing characters", Paths::Both,
                 "invalid length 5, expected fewer elements in array"),
      fails_with("edge array with a trailing comma", edges_document(R"(["e","a","b",null,])"),
                 "trailing comma", Paths::TextOnly),
      fails_with("edge source handle is a number",
                 edges_document(R"({"id":"e","sourceId":"a","targetId":"b","sourceHandle":5})"),
                 "invalid type: number `5`, expected a string"),
      fails_with("edge target is null in array form", edges_document(R"(["e","a",null,null])"),
                 "invalid type: null, expected a string"),
      fails_with("edge without id", edges_document(R"({"targetId":"b"})"), "missing field `id`"),
      fails_with("edge without sourceId", edges_document(R"({"id":"e","targetId":"b"})"),
                 "missing field `sourceId`"),
      fails_with("edge without targetId", edges_document(R"({"id":"e","sourceId":"a"})"),
                 "missing field `targetId`"),
      fails_with(
          "source handle twice, the first null",
          edges_document(
              R"({"id":"e","sourceId":"a","targetId":"b","sourceHandle":null,"sourceHandle":"s"})"),
          "duplicate field `sourceHandle`", Paths::TextOnly),
      fails_with("sourceId twice",
                 edges_document(R"({"id":"e","sourceId":"a","sourceId":"a","targetId":"b"})"),
                 "duplicate field `sourceId`", Paths::TextOnly),
      reads_as(
          "repeated node ids and dangling edges are the graph's business",
          R"({"nodes":[)" + input_node("a") + "," + input_node("a") +
              R"(],"edges":[{"id":"e","sourceId":"a","targetId":"nowhere"}]})",
          R"({"nodes":[)" + written_input_node("a") + "," + written_input_node("a") +
              R"(],"edges":[{"id":"e","sourceId":"a","targetId":"nowhere","sourceHandle":null}]})"),
      reads_as("array form holding object nodes and array edges",
               "[[" + input_node("a") + R"(],[["e","a","a",null]]])",
               R"({"nodes":[)" + written_input_node("a") +
                   R"(],"edges":[{"id":"e","sourceId":"a","targetId":"a","sourceHandle":null}]})"),
      reads_as("escapes in keys are resolved before comparing",
               R"({"node\u0073":[],"\u0065dges":[]})", std::string(empty_document)),
      fails_with("keys compare case-sensitively", R"({"Nodes":[],"edges":[]})",
                 "missing field `nodes`"),
  };
}

TEST(DecisionDocumentReading, Cases) {
  for (const DocumentCase& row : document_cases()) {
    check_case(row);
  }
}

TEST(DecisionDocumentReading, KeepsDocumentOrder) {
  auto read = read_decision_content_json(R"({"nodes":[)" + input_node("b") + "," + input_node("a") +
                                         "," + input_node("c") +
                                         R"(],"edges":[["e2","a","b",null],["e1","b","c","x"]]})");
  ASSERT_TRUE(read.has_value()) << read.error().display();
  const DecisionContent& content = **read;
  ASSERT_EQ(content.nodes.size(), 3u);
  EXPECT_EQ(content.nodes[0]->id.view(), "b");
  EXPECT_EQ(content.nodes[1]->id.view(), "a");
  EXPECT_EQ(content.nodes[2]->id.view(), "c");
  EXPECT_EQ(content.nodes[0]->name.view(), "In");
  EXPECT_EQ(content.nodes[0]->kind.index(), 0u);
  ASSERT_EQ(content.edges.size(), 2u);
  EXPECT_EQ(content.edges[0]->id.view(), "e2");
  EXPECT_EQ(content.edges[0]->source_id.view(), "a");
  EXPECT_EQ(content.edges[0]->target_id.view(), "b");
  EXPECT_FALSE(content.edges[0]->source_handle.has_value());
  ASSERT_TRUE(content.edges[1]->source_handle.has_value());
  EXPECT_EQ(content.edges[1]->source_handle->view(), "x");
}

TEST(DecisionDocumentReading, ReadsBytes) {
  const std::string text(empty_document);
  const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(text.data()),
                                         text.size());
  auto read = read_decision_content_json(bytes);
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE((*read)->nodes.empty());
}

// Errors from text say where reading stopped.
TEST(DecisionDocumentReading, ErrorPositions) {
  struct Row {
    std::string document;
    std::string message;
    std::uint32_t line;
    std::uint32_t column;
  };
  const Row rows[] = {
      // A wrong value: its first byte.
      {"{\"nodes\": 5}", "invalid type: number `5`, expected a sequence", 1, 11},
      {"{\"nodes\":[],\n  \"edges\":[\n    7]}",
       "invalid type: number `7`, expected struct DecisionEdge", 3, 5},
      // A repeated member: the opening quote of its second key.
      {"{\"nodes\":[],\n \"nodes\":[]}", "duplicate field `nodes`", 2, 2},
      // A missing member or a short array form: the bracket that closed it.
      {"{\"nodes\":[]}", "missing field `edges`", 1, 12},
      {"[\n[]\n]", "invalid length 1, expected struct DecisionContent with 2 elements", 3, 1},
      {"{\"nodes\":[],\"edges\":[{\"id\":\"e\"}]}", "missing field `sourceId`", 1, 31},
      // The kind and the content are read at the node's closing brace.
      {"{\"nodes\":[{\"id\":\"n\",\"name\":\"N\",\n\"type\":9\n}],\"edges\":[]}",
       "invalid value: number `9`, expected variant index 0 <= i < 8", 3, 1},
      {"{\"nodes\":[{\"id\":\"n\",\"name\":\"N\",\"type\":\"switchNode\",\"content\":{}}],"
       "\"edges\":[]}",
       "missing field `statements`", 1, 64},
      // The JSON reader's own errors keep their positions.
      {"{\"nodes\":[],\"edges\":[]}\n\n  x", "trailing characters", 3, 3},
      {"[[],[],[]]", "trailing characters", 1, 8},
      {"{\"nodes\":[],\"edges\":[[\"e\",\"a\",\"b\",null,]]}", "trailing comma", 1, 40},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.document);
    auto read = read_decision_content_json(row.document);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().message, row.message);
    EXPECT_EQ(read.error().line, row.line);
    EXPECT_EQ(read.error().column, row.column);
    EXPECT_EQ(read.error().display(), row.message + " at line " + std::to_string(row.line) +
                                          " column " + std::to_string(row.column));
  }
}

TEST(DecisionDocumentReading, ValueErrorsHaveNoPosition) {
  auto read = read_decision_content_value(JsonValue(JsonArray{}));
  ASSERT_FALSE(read.has_value());
  EXPECT_FALSE(read.error().has_position());
  EXPECT_EQ(read.error().display(),
            "invalid length 0, expected struct DecisionContent with 2 elements");
}

// A held value's members are met in key order, so "content" is read before "type" and "edges"
// before "nodes": the order decides which of several errors is reported.
TEST(DecisionDocumentReading, ValueMembersMetInKeyOrder) {
  const struct {
    std::string document;
    std::string text_message;
    std::string value_message;
  } rows[] = {
      {R"({"nodes":5,"edges":5})", "invalid type: number `5`, expected a sequence",
       "invalid type: number `5`, expected a sequence"},
      {R"({"nodes":[5],"edges":[5]})", "invalid type: number `5`, expected struct DecisionNode",
       "invalid type: number `5`, expected struct DecisionEdge"},
      {R"({"nodes":[{"name":5,"id":true}],"edges":[]})",
       "invalid type: number `5`, expected a string",
       "invalid type: boolean `true`, expected a string"},
      {node_document(
           R"("type":"decisionTableNode","content":{"rules":5,"inputs":[],"outputs":[],"hitPolicy":5})"),
       "invalid type: number `5`, expected a sequence",
       "invalid type: number `5`, expected string or map"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.document);
    auto text = read_decision_content_json(row.document);
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error().message, row.text_message);
    auto value = read_as_value(row.document);
    ASSERT_FALSE(value.has_value());
    EXPECT_EQ(value.error().message, row.value_message);
  }
}

TEST(DecisionDocumentReading, SharesNothingBetweenReads) {
  const std::string text = R"({"nodes":[)" + input_node("a") + R"(],"edges":[]})";
  auto first = read_decision_content_json(text);
  auto second = read_decision_content_json(text);
  ASSERT_TRUE(first.has_value() && second.has_value());
  EXPECT_NE(first->get(), second->get());
  EXPECT_NE((*first)->nodes[0].get(), (*second)->nodes[0].get());
  EXPECT_TRUE(**first == **second);
}

}  // namespace
}  // namespace qel::types

/*
 * Checks the written text byte by byte, then reads it back through both readers. Some documents
 * are read from text first, while others are built in code to reach states such as default
 * contents or a schema that is a bare number. The expected texts fix the member order, the
 * spelling of absent values and the escaping, so a change in any of these shows up here.
 */
#include "core/types/decision/decision_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/types/decision/decision_test_support.h"

namespace qel::types {
namespace {

using namespace decision_test;

// One node of every kind and edges of both kinds: the canonical text, member for member.
constexpr std::string_view every_kind_document =
    R"({"nodes":[)"
    R"({"id":"in","name":"Request","type":"inputNode","content":{"schema":{"type":"object"}}},)"
    R"({"id":"fn1","name":"Script","type":"functionNode","content":"export const handler = async (input) => input;"},)"
    R"({"id":"fn2","name":"Module","type":"functionNode","content":{"source":"return 1","omitNodes":true}},)"
    R"({"id":"sub","name":"Sub","type":"decisionNode","content":{"key":"other.json","inputField":"items","outputPath":"out","executionMode":"loop","passThrough":true}},)"
    R"({"id":"tbl","name":"Table","type":"decisionTableNode","content":{"rules":[{"i1":"> 5"}],"inputs":[{"id":"i1","name":"Age","field":"age"}],"outputs":[{"id":"o1","name":"Grade","field":"grade"}],"hitPolicy":"first","inputField":null,"outputPath":null,"executionMode":"single","passThrough":false}},)"
    R"({"id":"ex","name":"Expr","type":"expressionNode","content":{"expressions":[{"id":"e1","key":"total","value":"a + b"}],"inputField":null,"outputPath":"calc","executionMode":"single","passThrough":false}},)"
    R"({"id":"sw","name":"Switch","type":"switchNode","content":{"hitPolicy":"collect","statements":[{"id":"s1","condition":"total > 10"},{"id":"s2","condition":""}]}},)"
    R"({"id":"cu","name":"Custom","type":"customNode","content":{"kind":"pricing","config":{"rate":0.10,"tiers":[1,2]}}},)"
    R"({"id":"out","name":"Response","type":"outputNode","content":{"schema":null}})"
    R"(],"edges":[)"
    R"({"id":"e1","sourceId":"in","targetId":"sw","sourceHandle":null},)"
    R"({"id":"e2","sourceId":"sw","targetId":"out","sourceHandle":"s1"})"
    R"(]})";

TEST(DecisionWriting, CanonicalTextIsAFixedPoint) {
  auto read = read_decision_content_json(every_kind_document);
  ASSERT_TRUE(read.has_value()) << read.error().display();
  // Input and output are the same text, so nothing may be reordered, dropped or respelled. The
  // rate 0.10, for example, must keep its last zero.
  EXPECT_EQ(write_decision_content_json(**read), every_kind_document);
  expect_round_trip(**read);
}

TEST(DecisionWriting, EscapesStrings) {
  // A quotation mark, a backslash, a line feed and the control character 1; a solidus and
  // non-ASCII text are written as they are.
  auto read = read_decision_content_json(
      "{\"nodes\":[{\"id\":\"q\\\"b\\\\n\\nc\\u0001\",\"name\":\"a\\/b \xc3\xa9 \\u00e9 "
      "\\ud83d\\ude00\","
      "\"type\":\"inputNode\"}],\"edges\":[]}");
  ASSERT_TRUE(read.has_value()) << read.error().display();
  // Different spellings of a character come out alike: the raw and the escaped é both give the
  // bytes c3 a9, and the pair d83d de00 becomes the four bytes of one character. The node had no
  // content, yet it is written with a null schema.
  EXPECT_EQ(write_decision_content_json(**read),
            "{\"nodes\":[{\"id\":\"q\\\"b\\\\n\\nc\\u0001\",\"name\":\"a/b \xc3\xa9 \xc3\xa9 "
            "\xf0\x9f\x98\x80\",\"type\":\"inputNode\",\"content\":{\"schema\":null}}],"
            "\"edges\":[]}");
  expect_round_trip(**read);
}

TEST(DecisionWriting, WritesEveryControlCharacterEscaped) {
  std::string id;
  // Runs over the 31 characters from 1 to 31. Zero is left out, and 32 is the space, which needs
  // no escape.
  for (char c = 1; c < 0x20; ++c) {
    id.push_back(c);
  }
  DecisionContent content;
  content.nodes.push_back(std::make_shared<const DecisionNode>(
      DecisionNode{SharedString(id), SharedString("n"), InputNodeContent{}}));
  const std::string written = write_decision_content_json(content);
  EXPECT_NE(written.find(R"("\u0001\u0002\u0003\u0004\u0005\u0006\u0007\b\t\n\u000b\f\r\u000e)"),
            std::string::npos)
      << written;
  expect_round_trip(content);
}

// Puts the schema straight into the node, so the writer can meet schemas that did not come from a
// reader.
DecisionContent input_with_schema(JsonValue schema) {
  DecisionContent content;
  content.nodes.push_back(std::make_shared<const DecisionNode>(
      DecisionNode{SharedString("in"), SharedString("In"),
                   InputNodeContent{std::optional<SharedJson>(SharedJson(std::move(schema)))}}));
  return content;
}

// Documents made in code, not read: a schema of any kind writes in a form that reads back.
TEST(DecisionWriting, SchemasOfEveryKindReadBack) {
  // Objects, arrays and true are written in place, while null, numbers and strings become a text
  // that holds their JSON. A bare null would read back as no schema, and a bare string would be
  // parsed as schema text. So the empty string, whose JSON is two quotation marks, is written as a
  // text containing those two marks.
  const struct {
    JsonValue schema;
    std::string written;
  } rows[] = {
      {JsonValue(JsonObject(std::vector<JsonMember>{{"type", JsonValue("string")}})),
       R"({"type":"string"})"},
      {JsonValue(JsonArray{JsonValue(nullptr)}), "[null]"},
      {JsonValue(true), "true"},
      {JsonValue(nullptr), R"("null")"},
      {JsonValue(JsonNumber("1.50")), R"("1.50")"},
      {JsonValue("text \"quoted\""), R"("\"text \\\"quoted\\\"\"")"},
      {JsonValue(""), R"("\"\"")"},
  };
  for (const auto& row : rows) {
    // The rows are const, so each schema is copied into its document.
    const DecisionContent content = input_with_schema(row.schema);
    const std::string written = write_decision_content_json(content);
    SCOPED_TRACE(written);
    EXPECT_EQ(written,
              R"({"nodes":[{"id":"in","name":"In","type":"inputNode","content":{"schema":)" +
                  row.written + R"(}}],"edges":[]})");
    expect_round_trip(content);
  }
}

// A rule yields its cells in the order their keys were first met, so its written text is
// stable: reading it back gives the same order and the same bytes.
TEST(DecisionWriting, RuleCellsKeepTheOrderFirstMet) {
  std::string cells;
  std::string written_cells;
  // More cells than a rule scans, so the hashed index is in play too; "k3" is given twice.
  for (int index = 20; index > 0; --index) {
    // Keys run from k20 down to k1, so the order first met is neither ascending nor alphabetical,
    // and a rule that sorted its cells would fail.
    const std::string key = "k" + std::to_string(index);
    // The values are given with a space on each side and expected without: " 20 " is written as
    // "20". Each cell ends in a comma so that the repeated one can follow.
    cells += "\"" + key + "\":\" " + std::to_string(index) + " \",";
    // The expected text gives k3 its later value but leaves it in its first place, between k4 and
    // k2.
    written_cells += (written_cells.empty() ? "" : ",") + ("\"" + key + "\":\"") +
                     (index == 3 ? "last" : std::to_string(index)) + "\"";
  }
  cells += R"("k3":"last")";
  auto read = read_decision_content_json(
      node_document(R"("type":"decisionTableNode","content":{"rules":[{)" + cells +
                    R"(}],"inputs":[],"outputs":[],"hitPolicy":"first"})"));
  ASSERT_TRUE(read.has_value()) << read.error().display();
  const std::string written = write_decision_content_json(**read);
  EXPECT_NE(written.find(R"("rules":[{)" + written_cells + "}]"), std::string::npos) << written;
  const auto& rule = std::get<DecisionTableContent>((*read)->nodes[0]->kind).rules->at(0);
  // The input has 21 cells and the rule 20, because the second k3 replaces the value of the first
  // and adds no cell.
  EXPECT_EQ(rule.size(), 20u);
  // Lookup by key must agree with the written order: a replaced value, the first cell met, and a
  // key that is absent, for which find gives null.
  EXPECT_EQ(rule.find("k3")->view(), "last");
  EXPECT_EQ(rule.find("k20")->view(), "20");
  EXPECT_EQ(rule.find("k21"), nullptr);
  expect_round_trip(**read);
}

TEST(DecisionWriting, DefaultRecordsWriteEveryMember) {
  // The contents are built by default and no reader fills them in, so the text below shows the
  // defaults of the types themselves. Function content starts out in its object form, not as a
  // bare text, and the custom config starts as null.
  DecisionContent content;
  content.nodes.push_back(std::make_shared<const DecisionNode>(
      DecisionNode{SharedString("t"), SharedString("T"), DecisionTableContent{}}));
  content.nodes.push_back(std::make_shared<const DecisionNode>(
      DecisionNode{SharedString("c"), SharedString("C"), CustomNodeContent{}}));
  content.nodes.push_back(std::make_shared<const DecisionNode>(
      DecisionNode{SharedString("f"), SharedString("F"), FunctionNodeContent{}}));
  content.edges.push_back(std::make_shared<const DecisionEdge>(
      DecisionEdge{SharedString("e"), SharedString("t"), SharedString("c"), std::nullopt}));
  EXPECT_EQ(
      write_decision_content_json(content),
      R"({"nodes":[)"
      R"({"id":"t","name":"T","type":"decisionTableNode","content":{"rules":[],"inputs":[],"outputs":[],"hitPolicy":"first","inputField":null,"outputPath":null,"executionMode":"single","passThrough":false}},)"
      R"({"id":"c","name":"C","type":"customNode","content":{"kind":"","config":null}},)"
      R"({"id":"f","name":"F","type":"functionNode","content":{"source":"","omitNodes":false}})"
      R"(],"edges":[{"id":"e","sourceId":"t","targetId":"c","sourceHandle":null}]})");
  expect_round_trip(content);
}

}  // namespace
}  // namespace qel::types

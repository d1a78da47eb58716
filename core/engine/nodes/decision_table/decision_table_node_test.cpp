#include "core/engine/nodes/decision_table/decision_table_node.h"

#include <gtest/gtest.h>

#include <string>

#include "core/engine/test_support/node_kinds_support.h"

namespace qel::engine {
namespace {

using test::document_json;
using test::evaluate;
using test::input_node;
using test::node_json;
using test::output_node;

std::string table_content(std::string_view inputs, std::string_view outputs,
                          std::string_view rules, std::string_view policy,
                          std::string_view attributes = "") {
  return R"({"inputs":)" + std::string(inputs) + R"(,"outputs":)" + std::string(outputs) +
         R"(,"rules":)" + std::string(rules) + R"(,"hitPolicy":")" + std::string(policy) + "\"" +
         std::string(attributes) + "}";
}

std::string table_document(const std::string& content) {
  return test::through_node("t", node_json("t", "decisionTableNode", content, "T"));
}

const char* const age_inputs = R"([{"id":"c1","name":"Age","field":"age"}])";
const char* const grade_outputs = R"([{"id":"o1","name":"Grade","field":"result.grade"}])";
const char* const age_rules =
    R"([{"_id":"r1","c1":"> 18","o1":"1"},{"_id":"r2","c1":"","o1":"2"}])";

struct TableCase {
  const char* title;
  std::string content;
  std::string context;
  std::string result;
  // The table's trace data; "<none>" when the node gave none.
  std::string trace_data;
};

class TableRows : public ::testing::TestWithParam<TableCase> {};

TEST_P(TableRows, GiveTheirOutputAndTrace) {
  const TableCase& row = GetParam();
  const test::Outcome outcome = evaluate(table_document(row.content), row.context, true);
  ASSERT_TRUE(outcome.ok) << row.title << ": " << test::text_of(outcome.json);
  EXPECT_EQ(outcome.result(), row.result) << row.title;
  EXPECT_EQ(outcome.at("trace/t/traceData"), row.trace_data) << row.title;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TableRows,
    ::testing::Values(
        TableCase{"first: the first rule holds",
                  table_content(age_inputs, grade_outputs, age_rules, "first"), R"({"age":20})",
                  R"({"result":{"grade":1}})",
                  R"({"index":0,"reference_map":{"age":20},"rule":{"_id":"r1","age[c1]":"> 18"}})"},
        TableCase{"first: an empty cell passes",
                  table_content(age_inputs, grade_outputs, age_rules, "first"), R"({"age":10})",
                  R"({"result":{"grade":2}})",
                  R"({"index":1,"reference_map":{"age":10},"rule":{"_id":"r2","age[c1]":""}})"},
        TableCase{"collect: every rule that holds, in rule order",
                  table_content(age_inputs, grade_outputs, age_rules, "collect"), R"({"age":20})",
                  R"([{"result":{"grade":1}},{"result":{"grade":2}}])",
                  R"([{"index":0,"reference_map":{"age":20},"rule":{"_id":"r1","age[c1]":"> 18"}},)"
                  R"({"index":1,"reference_map":{"age":20},"rule":{"_id":"r2","age[c1]":""}}])"},
        TableCase{"first without rules: null and no trace data",
                  table_content(age_inputs, grade_outputs, "[]", "first"), R"({"age":20})", "{}",
                  "null"},
        TableCase{"collect without rules: [] and []",
                  table_content(age_inputs, grade_outputs, "[]", "collect"), R"({"age":20})", "[]",
                  "[]"},
        TableCase{"no columns: every rule matches with {}",
                  table_content("[]", "[]", R"([{"_id":"a"},{"_id":"b"}])", "collect"), "{}",
                  "[{},{}]",
                  R"([{"index":0,"reference_map":{},"rule":{"_id":"a"}},{"index":1,"reference_map":{},"rule":{"_id":"b"}}])"},
        TableCase{"a rule without a cell for a column never matches",
                  table_content(age_inputs, grade_outputs, R"([{"o1":"1"},{"c1":"","o1":"2"}])",
                                "first"),
                  R"({"age":20})", R"({"result":{"grade":2}})",
                  R"({"index":1,"reference_map":{"age":20},"rule":{"_id":"","age[c1]":""}})"},
        TableCase{"a rule without an output cell never matches",
                  table_content(age_inputs, grade_outputs, R"([{"c1":""},{"c1":"","o1":"2"}])",
                                "first"),
                  "{}", R"({"result":{"grade":2}})",
                  // age was never evaluated for a non-empty cell: computed for the trace
                  R"({"index":1,"reference_map":{"age":null},"rule":{"_id":"","age[c1]":""}})"},
        TableCase{"a column without a field passes on true only",
                  table_content(R"([{"id":"c","name":"C"}])", R"([{"id":"o","name":"O","field":"n"}])",
                                R"([{"c":"1","o":"1"},{"c":"'x'","o":"2"},{"c":"a > 1","o":"3"}])",
                                "collect"),
                  R"({"a":2})", R"([{"n":3}])",
                  R"([{"index":2,"reference_map":{},"rule":{"_id":""}}])"},
        TableCase{"failing cells make rules not match; the next rule may hold",
                  table_content(age_inputs, grade_outputs,
                                R"([{"c1":"> (","o1":"1"},{"c1":"","o1":"1 +"},{"c1":"","o1":"3"}])",
                                "first"),
                  R"({"age":20})", R"({"result":{"grade":3}})",
                  R"({"index":2,"reference_map":{"age":20},"rule":{"_id":"","age[c1]":""}})"},
        TableCase{"a unary cell of a bare value compares it with the column value",
                  table_content(age_inputs, grade_outputs,
                                R"([{"c1":"'text'","o1":"1"},{"c1":"20","o1":"2"}])", "first"),
                  R"({"age":20})", R"({"result":{"grade":2}})",
                  R"({"index":1,"reference_map":{"age":20},"rule":{"_id":"","age[c1]":"20"}})"},
        TableCase{"output paths a.b and a.c build one object",
                  table_content("[]", R"([{"id":"x","name":"X","field":"a.b"},{"id":"y","name":"Y","field":"a.c"}])",
                                R"([{"x":"1","y":"2"}])", "first"),
                  "{}", R"({"a":{"b":1,"c":2}})", R"({"index":0,"reference_map":{},"rule":{"_id":""}})"},
        TableCase{"a number under a leaves a.b unwritten",
                  table_content("[]", R"([{"id":"x","name":"X","field":"a"},{"id":"y","name":"Y","field":"a.b"}])",
                                R"([{"x":"1","y":"2"}])", "first"),
                  "{}", R"({"a":1})", R"({"index":0,"reference_map":{},"rule":{"_id":""}})"},
        TableCase{"a non-object input: fields see only \"$\"",
                  table_content(R"([{"id":"c1","name":"A","field":"5"},{"id":"c2","name":"B","field":"$"}])",
                                R"([{"id":"o","name":"O","field":"v"}])",
                                R"([{"c1":"5","c2":"5","o":"$"}])", "first",
                                R"(,"inputField":"n")"),
                  R"({"n":7})", R"({"v":5})",
                  R"({"index":0,"reference_map":{"$":5,"5":5},"rule":{"$[c2]":"5","5[c1]":"5","_id":""}})"},
        TableCase{"two columns with one field share its value; the description is traced",
                  table_content(R"([{"id":"a","name":"A","field":"x * 2"},{"id":"b","name":"B","field":"x * 2"}])",
                                R"([{"id":"o","name":"O","field":"v"}])",
                                R"([{"_id":"r","_description":"both","a":"> 1","b":"< 5","o":"$"}])",
                                "first"),
                  R"({"x":2})", R"({"v":4})",
                  R"({"index":0,"reference_map":{"x * 2":4},"rule":{"_description":"both","_id":"r","x * 2[a]":"> 1","x * 2[b]":"< 5"}})"},
        TableCase{"the field key of the rule trace is field[column id]",
                  table_content(R"([{"id":"c1","name":"Age","field":"customer.age"}])",
                                R"([{"id":"o","name":"O","field":"ok"}])",
                                R"([{"c1":"[18..65]","o":"true"}])", "first"),
                  R"({"customer":{"age":30}})", R"({"ok":true})",
                  R"({"index":0,"reference_map":{"customer.age":30},"rule":{"_id":"","customer.age[c1]":"[18..65]"}})"}));

TEST(DecisionTable, UntracedGivesNoTraceData) {
  const test::Outcome outcome =
      evaluate(table_document(table_content(age_inputs, grade_outputs, age_rules, "first")),
               R"({"age":20})", false);
  EXPECT_EQ(outcome.result(), R"({"result":{"grade":1}})");
  EXPECT_EQ(outcome.at("trace"), "<none>");
}

TEST(DecisionTable, OutputsNeverChangeTheInputTheyShare) {
  // The first column gives the input's own object; the second writes below it. The input (seen
  // through the output node's passThrough-free result and the trace) keeps its object as it was.
  const std::string content = table_content(
      "[]", R"([{"id":"x","name":"X","field":"a"},{"id":"y","name":"Y","field":"a.extra"}])",
      R"([{"x":"shared","y":"1"}])", "first");
  const std::string doc = document_json(
      {input_node(), node_json("t", "decisionTableNode", content, "T"),
       node_json("e", "expressionNode", R"({"expressions":[{"id":"1","key":"seen","value":"shared"}]})"),
       output_node()},
      {"in>t", "in>e", "t>out", "e>out"});
  const test::Outcome outcome = evaluate(doc, R"({"shared":{"k":1}})", true);
  ASSERT_TRUE(outcome.ok);
  EXPECT_EQ(outcome.at("trace/t/output"), R"({"a":{"extra":1,"k":1}})");
  EXPECT_EQ(outcome.at("trace/t/input"), R"({"shared":{"k":1}})");
  EXPECT_EQ(outcome.at("trace/e/output"), R"({"seen":{"k":1}})");
  EXPECT_EQ(outcome.at("trace/in/output"), R"({"shared":{"k":1}})");
}

TEST(DecisionTable, LoopRunsSeeTheirOwnColumnValues) {
  // Each element is a run of its own: the column value of one element never serves the next.
  const std::string content =
      table_content(R"([{"id":"c","name":"N","field":"n"}])", R"([{"id":"o","name":"O","field":"size"}])",
                    R"([{"c":"< 10","o":"'small'"},{"c":"","o":"'big'"}])", "first",
                    R"(,"inputField":"items","executionMode":"loop","outputPath":"sizes")");
  const test::Outcome outcome =
      evaluate(table_document(content), R"({"items":[{"n":1},{"n":50},{"n":3}]})", true);
  EXPECT_EQ(outcome.result(), R"({"sizes":[{"size":"small"},{"size":"big"},{"size":"small"}]})");
  EXPECT_EQ(outcome.at("trace/t/traceData"),
            R"([{"index":0,"reference_map":{"n":1},"rule":{"_id":"","n[c]":"< 10"}},)"
            R"({"index":1,"reference_map":{"n":50},"rule":{"_id":"","n[c]":""}},)"
            R"({"index":0,"reference_map":{"n":3},"rule":{"_id":"","n[c]":"< 10"}}])");
}

}  // namespace
}  // namespace qel::engine

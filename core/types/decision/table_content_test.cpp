/*
 * Checks how the contents of decision-table and switch nodes are read from JSON, written back, or
 * refused with an exact message. String builders make the members of one node, the case functions
 * pair such a text with its expected written form or error, and check_case takes each row. The
 * written form has a fixed member order and its defaults filled in, whatever form the input had.
 * Rows that repeat a key are marked Paths::TextOnly, since a JsonValue keeps just the last of
 * repeated keys. The later tests look into the records themselves, and the last one compares rules
 * without any JSON.
 */
#include "core/types/decision/table_content.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/types/decision/decision_test_support.h"

namespace qel::types {
namespace {

using namespace decision_test;

// Expected when an input column's `field` is neither a string nor null, in the object form and in
// the array form alike. The text does not name the offending value, unlike the type errors of the
// other members.
constexpr std::string_view string_or_null =
    "data did not match any variant of untagged enum StringOrNull";

// Gives a list of members without enclosing braces, to be placed inside a node's object. `content`
// goes in unchanged, so it must be a complete JSON value such as null, [] or an object.
std::string table(std::string_view content) {
  return R"("type":"decisionTableNode","content":)" + std::string(content);
}
// A table content with `members` put before the four required members of an empty table.
std::string table_with(std::string_view members) {
  // `members` needs a trailing comma unless it is empty. It stands first, so a member repeated
  // through it is met before the good one: "rules":5, puts the bad value ahead of the empty list.
  return table("{" + std::string(members) +
               R"("rules":[],"inputs":[],"outputs":[],"hitPolicy":"first"})");
}
// The expected text of a table. The three lists are JSON text, but `hit_policy` is a bare name
// that gets its quotes here. `attributes` goes last without a trailing comma and must spell out
// the transform members in written order, defaults included: inputField, outputPath,
// executionMode, passThrough.
std::string written_table(std::string_view rules, std::string_view inputs, std::string_view outputs,
                          std::string_view hit_policy, std::string_view attributes = no_transform) {
  return table(R"({"rules":)" + std::string(rules) + R"(,"inputs":)" + std::string(inputs) +
               R"(,"outputs":)" + std::string(outputs) + R"(,"hitPolicy":")" +
               std::string(hit_policy) + "\"," + std::string(attributes) + "}");
}
// What a table with no rules and no columns is written as; the accepted map forms of `first` must
// give exactly this text too.
std::string empty_table() { return written_table("[]", "[]", "[]", "first"); }
// A table whose only member that varies is its input list.
std::string with_inputs(std::string_view inputs) {
  // Leaves out the transform attributes, which written_table spells out, so a row that reads also
  // covers their defaults.
  return table(R"({"rules":[],"inputs":)" + std::string(inputs) +
               R"(,"outputs":[],"hitPolicy":"first"})");
}
// Everything but the outputs is valid and empty, so an error in such a row can come only from the
// output list.
std::string with_outputs(std::string_view outputs) {
  return table(R"({"rules":[],"inputs":[],"outputs":)" + std::string(outputs) +
               R"(,"hitPolicy":"first"})");
}
// The column lists stay empty even when the rules have cells. The rows with the key i read all the
// same, so reading does not require a cell's key to match a column.
std::string with_rules(std::string_view rules) {
  return table(R"({"rules":)" + std::string(rules) +
               R"(,"inputs":[],"outputs":[],"hitPolicy":"first"})");
}
// Takes JSON text, quotes included, unlike the bare name of written_table, because the rows also
// pass numbers, arrays and maps.
std::string with_hit_policy(std::string_view policy) {
  return table(R"({"rules":[],"inputs":[],"outputs":[],"hitPolicy":)" + std::string(policy) + "}");
}
// Serves for the input and for the expected text, as a written switch has no transform attributes
// to add. An expected content must put hitPolicy before statements.
std::string switch_node(std::string_view content) {
  return R"("type":"switchNode","content":)" + std::string(content);
}

// Rows for the table as a whole. Missing members are reported in the order rules, inputs, outputs,
// hitPolicy, so a content with just hitPolicy lacks `rules`. A wrong attribute counts only once
// those four are present: passThrough 1 beside them gives the boolean error, but alone it gives
// missing `rules`. Repeated members are judged in document order: rules 5 before rules [] fails on
// the 5, while two good lists give the duplicate error. A table has no array form, so even [] is
// refused.
std::vector<DocumentCase> table_cases() {
  return {
      node_reads("empty table", table_with(""), empty_table()),
      node_reads(
          "members in any order, unknown ones dropped",
          table(R"({"layout":[1,2],"hitPolicy":"collect","outputs":[],"inputs":[],"rules":[]})"),
          written_table("[]", "[]", "[]", "collect")),
      node_reads(
          "the example of both forms",
          table(
              R"({"hitPolicy":{"collect":null},"outputs":[["o1","Out","result"]],"inputs":[],"rules":[{"o1":" 1 "}]})"),
          table(
              R"({"rules":[{"o1":"1"}],"inputs":[],"outputs":[{"id":"o1","name":"Out","field":"result"}],"hitPolicy":"collect","inputField":null,"outputPath":null,"executionMode":"single","passThrough":false})")),
      node_reads(
          "transform attributes of a table",
          table_with(R"("passThrough":true,"inputField":"xs","executionMode":"loop",)"),
          written_table(
              "[]", "[]", "[]", "first",
              R"("inputField":"xs","outputPath":null,"executionMode":"loop","passThrough":true)")),
      node_fails("no rules", table(R"({"inputs":[],"outputs":[],"hitPolicy":"first"})"),
                 "missing field `rules`"),
      node_fails("only a hit policy", table(R"({"hitPolicy":"first"})"), "missing field `rules`"),
      node_fails("no inputs", table(R"({"rules":[],"outputs":[],"hitPolicy":"first"})"),
                 "missing field `inputs`"),
      node_fails("no outputs", table(R"({"rules":[],"inputs":[],"hitPolicy":"first"})"),
                 "missing field `outputs`"),
      node_fails("no hit policy", table(R"({"rules":[],"inputs":[],"outputs":[]})"),
                 "missing field `hitPolicy`"),
      node_fails("bad attribute with all four members", table_with(R"("passThrough":1,)"),
                 "invalid type: number `1`, expected a boolean"),
      node_fails("bad attribute alone", table(R"({"passThrough":1})"), "missing field `rules`"),
      node_fails("array form", table("[[],[],[],\"first\"]"),
                 "invalid type: array, expected struct DecisionTableContent"),
      node_fails("empty array form", table("[]"),
                 "invalid type: array, expected struct DecisionTableContent"),
      node_fails("null content", table("null"),
                 "invalid type: null, expected struct DecisionTableContent"),
      node_fails("no content", R"("type":"decisionTableNode")", "missing field `content`"),
      node_fails("hit policy twice", table_with(R"("hitPolicy":"collect",)"),
                 "duplicate field `hitPolicy`", Paths::TextOnly),
      node_fails("rules twice", table_with(R"("rules":5,)"),
                 "invalid type: number `5`, expected a sequence", Paths::TextOnly),
      node_fails("rules twice, the first good", table_with(R"("rules":[],)"),
                 "duplicate field `rules`", Paths::TextOnly),
      node_fails("input field twice", table_with(R"("inputField":"a","inputField":"b",)"),
                 "duplicate field `inputField`", Paths::TextOnly),
  };
}

// Rows for the rules list, whose elements map a key to a cell text. Trimming covers Unicode white
// space: U+3000 and U+00A0 before x and U+2029 after it leave x. A cell of three spaces becomes an
// empty text but keeps its key, which is not the same as having no cell. A repeated key is no
// error here, since the keys of a rule are data and not fixed members: a followed by b leaves b.
// Null, numbers and booleans are refused, not turned into text.
std::vector<DocumentCase> rule_cases() {
  return {
      node_reads("empty rule", with_rules("[{}]"), written_table("[{}]", "[]", "[]", "first")),
      node_reads("cell trimmed of unicode white space",
                 with_rules(R"([{"i":"\u3000\u00a0x\u2029"}])"),
                 written_table(R"([{"i":"x"}])", "[]", "[]", "first")),
      node_reads("cell of spaces is empty", with_rules(R"([{"i":"   "}])"),
                 written_table(R"([{"i":""}])", "[]", "[]", "first")),
      node_reads("repeated key keeps the last cell", with_rules(R"([{"i":"a","i":"b"}])"),
                 written_table(R"([{"i":"b"}])", "[]", "[]", "first"), Paths::TextOnly),
      node_fails("null cell", with_rules(R"([{"i":null}])"),
                 "invalid type: null, expected a string"),
      node_fails("number cell", with_rules(R"([{"i":5}])"),
                 "invalid type: number `5`, expected a string"),
      node_fails("boolean cell", with_rules(R"([{"i":true}])"),
                 "invalid type: boolean `true`, expected a string"),
      node_fails("rule an array", with_rules(R"([["a"]])"), "invalid type: array, expected a map"),
      node_fails("rules an object", with_rules("{}"), "invalid type: object, expected a sequence"),
  };
}

// Rows for input and output columns, which differ in `field`: an input may leave it absent, null
// or blank, all written as null, while an output needs a string. Array forms follow the order id,
// name, field, so an input takes two or three elements and an output exactly three. Too short an
// array is reported with its length, and one of four has a message of its own. The blank test does
// not trim: " age " keeps its spaces. When several members are missing, the first in that same
// order is named.
std::vector<DocumentCase> column_cases() {
  // Shared by the rows whose field is absent, null or blank and by the one with an unknown member,
  // to show that they all end in the same record.
  const std::string no_field = R"([{"id":"i","name":"n","field":null}])";
  return {
      node_reads("input column without field", with_inputs(R"([{"id":"i","name":"n"}])"),
                 written_table("[]", no_field, "[]", "first")),
      node_reads("input column with null field",
                 with_inputs(R"([{"id":"i","name":"n","field":null}])"),
                 written_table("[]", no_field, "[]", "first")),
      node_reads("input column with blank field",
                 with_inputs(R"([{"id":"i","name":"n","field":"  "}])"),
                 written_table("[]", no_field, "[]", "first")),
      node_reads("input field keeps its spaces",
                 with_inputs(R"([{"field":" age ","name":"n","id":"i"}])"),
                 written_table("[]", R"([{"id":"i","name":"n","field":" age "}])", "[]", "first")),
      node_reads("input column array of two", with_inputs(R"([["in1","Age"]])"),
                 written_table("[]", R"([{"id":"in1","name":"Age","field":null}])", "[]", "first")),
      node_reads(
          "input column array of three", with_inputs(R"([["in1","Age","age"],["in2","B",null]])"),
          written_table(
              "[]",
              R"([{"id":"in1","name":"Age","field":"age"},{"id":"in2","name":"B","field":null}])",
              "[]", "first")),
      node_reads("unknown column member dropped",
                 with_inputs(R"([{"id":"i","name":"n","defaultValue":1}])"),
                 written_table("[]", no_field, "[]", "first")),
      node_reads("ids, names and output fields kept as written",
                 with_outputs(R"([{"id":" o ","name":"","field":" a.b "}])"),
                 written_table("[]", "[]", R"([{"id":" o ","name":"","field":" a.b "}])", "first")),
      node_fails("input column array of one", with_inputs(R"([["in1"]])"),
                 "invalid length 1, expected struct DecisionTableInputField with 3 elements"),
      node_fails("input column array of none", with_inputs("[[]]"),
                 "invalid length 0, expected struct DecisionTableInputField with 3 elements"),
      node_fails("input column array of four", with_inputs(R"([["in1","Age","age","x"]])"),
                 "invalid length 4, expected 3 elements in sequence"),
      node_fails("input field a number", with_inputs(R"([{"id":"i","name":"n","field":5}])"),
                 std::string(string_or_null)),
      node_fails("input field a number in array form", with_inputs(R"([["i","n",5]])"),
                 std::string(string_or_null)),
      node_fails("input field twice after null",
                 with_inputs(R"([{"id":"i","name":"n","field":null,"field":"a"}])"),
                 "duplicate field `field`", Paths::TextOnly),
      node_fails("input column without id and name", with_inputs(R"([{"field":"a"}])"),
                 "missing field `id`"),
      node_fails("input column without name", with_inputs(R"([{"id":"i"}])"),
                 "missing field `name`"),
      node_fails("input column a number", with_inputs("[5]"),
                 "invalid type: number `5`, expected struct DecisionTableInputField"),
      node_fails("input id a number", with_inputs(R"([{"id":1,"name":"n"}])"),
                 "invalid type: number `1`, expected a string"),
      node_fails("inputs an object", with_inputs("{}"),
                 "invalid type: object, expected a sequence"),
      node_reads("output column", with_outputs(R"([{"id":"o","name":"n","field":"r"}])"),
                 written_table("[]", "[]", R"([{"id":"o","name":"n","field":"r"}])", "first")),
      node_fails("output column without field", with_outputs(R"([{"id":"o","name":"n"}])"),
                 "missing field `field`"),
      node_fails("output column without name and field", with_outputs(R"([{"id":"o"}])"),
                 "missing field `name`"),
      node_fails("output column array of two", with_outputs(R"([["o1","Out"]])"),
                 "invalid length 2, expected struct DecisionTableOutputField with 3 elements"),
      node_fails("output column array of four", with_outputs(R"([["o1","Out","r","x"]])"),
                 "invalid length 4, expected 3 elements in sequence"),
      node_fails("output field null", with_outputs(R"([{"id":"o","name":"n","field":null}])"),
                 "invalid type: null, expected a string"),
      node_fails("output column a string", with_outputs(R"(["o"])"),
                 "invalid type: string, expected struct DecisionTableOutputField"),
      node_fails("output name twice",
                 with_outputs(R"([{"id":"o","name":"n","name":"m","field":"r"}])"),
                 "duplicate field `name`", Paths::TextOnly),
  };
}

// Rows for the hit policy, a string or a map with a single key. The value in the map must be null
// or an empty object, so first with 1 fails. The key is judged before the value: any with 1
// reports the unknown variant, not the number. Names are case-sensitive, which is why First is
// refused. No key and two keys give the same error, even when both names are known. These rows use
// tables; switch_cases has a row of its own for the map form.
std::vector<DocumentCase> hit_policy_cases() {
  // Follows the refused name in each unknown-variant message, so a new policy name has to be added
  // to this list once.
  const std::string unknown_tail = ", expected one of `first`, `collect`";
  return {
      node_reads("first as a map with null", with_hit_policy(R"({"first":null})"), empty_table()),
      node_reads("first as a map with an empty object", with_hit_policy(R"({"first":{}})"),
                 empty_table()),
      node_reads("collect as a map with an empty object", with_hit_policy(R"({"collect":{}})"),
                 written_table("[]", "[]", "[]", "collect")),
      node_fails("capitalised first", with_hit_policy(R"("First")"),
                 "unknown variant `First`" + unknown_tail),
      node_fails("capitalised collect", with_hit_policy(R"("Collect")"),
                 "unknown variant `Collect`" + unknown_tail),
      node_fails("a number", with_hit_policy("0"),
                 "invalid type: number `0`, expected string or map"),
      node_fails("null", with_hit_policy("null"), "invalid type: null, expected string or map"),
      node_fails("an array", with_hit_policy(R"(["first"])"),
                 "invalid type: array, expected string or map"),
      node_fails("map with a value", with_hit_policy(R"({"first":1})"),
                 "invalid type: number `1`, expected unit"),
      node_fails("map of an unknown key, value bad too", with_hit_policy(R"({"any":1})"),
                 "unknown variant `any`" + unknown_tail),
      node_fails("empty map", with_hit_policy("{}"),
                 "invalid value: object, expected map with a single key"),
      node_fails("map of two", with_hit_policy(R"({"first":null,"collect":null})"),
                 "invalid value: object, expected map with a single key"),
  };
}

// Rows for the switch content, an object or the array [hitPolicy, statements]. Only the policy has
// a default. That is why [] reports length 1 and not 0: the default fills the first place, and the
// second is the one found missing. The array with just "first" reports length 1 too. Statements
// have no default in their own array form, so [] there reports 0. An empty condition is accepted
// and kept, but an absent one is an error. Transform members such as inputField are dropped here,
// while a table reads them.
std::vector<DocumentCase> switch_cases() {
  return {
      node_reads("no statements", switch_node(R"({"statements":[]})"),
                 switch_node(R"({"hitPolicy":"first","statements":[]})")),
      node_reads(
          "statements in both forms, in order",
          switch_node(
              R"({"statements":[["s1","a > 1"],{"condition":"","id":"s2","x":1}],"hitPolicy":"collect"})"),
          switch_node(
              R"({"hitPolicy":"collect","statements":[{"id":"s1","condition":"a > 1"},{"id":"s2","condition":""}]})")),
      node_reads("transform members ignored", switch_node(R"({"statements":[],"inputField":"x"})"),
                 switch_node(R"({"hitPolicy":"first","statements":[]})")),
      node_reads("hit policy as a map",
                 switch_node(R"({"hitPolicy":{"collect":null},"statements":[]})"),
                 switch_node(R"({"hitPolicy":"collect","statements":[]})")),
      node_fails("no statements member", switch_node("{}"), "missing field `statements`"),
      node_fails("hit policy alone", switch_node(R"({"hitPolicy":"collect"})"),
                 "missing field `statements`"),
      node_fails("empty array form", switch_node("[]"),
                 "invalid length 1, expected struct SwitchNodeContent with 2 elements"),
      node_fails("array form of the policy only", switch_node(R"(["first"])"),
                 "invalid length 1, expected struct SwitchNodeContent with 2 elements"),
      node_reads("array form", switch_node(R"(["collect",[]])"),
                 switch_node(R"({"hitPolicy":"collect","statements":[]})")),
      node_fails("array form of three", switch_node(R"(["first",[],1])"),
                 "invalid length 3, expected 2 elements in sequence"),
      node_fails("array form with a bad policy", switch_node(R"([1,[]])"),
                 "invalid type: number `1`, expected string or map"),
      node_fails("statement array of one", switch_node(R"({"statements":[["s1"]]})"),
                 "invalid length 1, expected struct SwitchStatement with 2 elements"),
      node_fails("statement array of none", switch_node(R"({"statements":[[]]})"),
                 "invalid length 0, expected struct SwitchStatement with 2 elements"),
      node_fails("statement array of three", switch_node(R"({"statements":[["s1","c","x"]]})"),
                 "invalid length 3, expected 2 elements in sequence"),
      node_fails("statement without condition", switch_node(R"({"statements":[{"id":"s1"}]})"),
                 "missing field `condition`"),
      node_fails("statement without id", switch_node(R"({"statements":[{"condition":"c"}]})"),
                 "missing field `id`"),
      node_fails("statement a string", switch_node(R"({"statements":["s1"]})"),
                 "invalid type: string, expected struct SwitchStatement"),
      node_fails("condition a number", switch_node(R"({"statements":[{"id":"s","condition":1}]})"),
                 "invalid type: number `1`, expected a string"),
      node_fails("statements an object", switch_node(R"({"statements":{}})"),
                 "invalid type: object, expected a sequence"),
      node_fails("statements twice", switch_node(R"({"statements":[],"statements":[]})"),
                 "duplicate field `statements`", Paths::TextOnly),
      node_fails("hit policy twice",
                 switch_node(R"({"hitPolicy":"first","hitPolicy":"first","statements":[]})"),
                 "duplicate field `hitPolicy`", Paths::TextOnly),
      node_fails("condition twice",
                 switch_node(R"({"statements":[{"id":"s","condition":"a","condition":"b"}]})"),
                 "duplicate field `condition`", Paths::TextOnly),
      node_fails("a number", switch_node("5"),
                 "invalid type: number `5`, expected struct SwitchNodeContent"),
      node_fails("no content", R"("type":"switchNode")", "missing field `content`"),
  };
}

// This test and the next four differ only in their rows, so a new accepted form or a new error
// belongs in the matching case function.
TEST(TableContentReading, Table) {
  for (const DocumentCase& row : table_cases()) {
    check_case(row);
  }
}

TEST(TableContentReading, Rules) {
  for (const DocumentCase& row : rule_cases()) {
    check_case(row);
  }
}

TEST(TableContentReading, Columns) {
  for (const DocumentCase& row : column_cases()) {
    check_case(row);
  }
}

TEST(TableContentReading, HitPolicies) {
  for (const DocumentCase& row : hit_policy_cases()) {
    check_case(row);
  }
}

TEST(TableContentReading, Switch) {
  for (const DocumentCase& row : switch_cases()) {
    check_case(row);
  }
}

// Expects a read that succeeded and whose first node is a table. The error is asked for its text
// only when the check fails, because the streamed part of EXPECT_TRUE is not evaluated otherwise.
// The reference returned points into the content that `read` holds, so `read` has to stay alive
// while it is used.
const DecisionTableContent& only_table(const DecisionContentRead& read) {
  EXPECT_TRUE(read.has_value()) << read.error().display();
  return std::get<DecisionTableContent>((*read)->nodes.at(0)->kind);
}

TEST(TableContentReading, RuleCells) {
  // The doubled backslashes leave \t and \n as JSON escapes, so the cell holds a real tab and
  // newline by the time it is trimmed.
  auto read = read_decision_content_json(node_document(with_rules(
      "[{\"in1\":\"  > 5 \",\"in2\":\"\\t'a'\\n\",\" in3 \":\"   \",\"_id\":\"r1\"},{}]")));
  const DecisionTableContent& content = only_table(read);
  ASSERT_EQ(content.rules->size(), 2u);
  const DecisionTableRule& rule = content.rules->at(0);
  // The blank cell and the `_id` member both count as cells: in1, in2, " in3 " and _id make four.
  EXPECT_EQ(rule.size(), 4u);
  // find gives a null pointer for an absent key, so the test stops here before the next line
  // follows it.
  ASSERT_NE(rule.find("in1"), nullptr);
  EXPECT_EQ(rule.find("in1")->view(), "> 5");
  EXPECT_EQ(rule.find("in2")->view(), "'a'");
  // Only cell texts are trimmed, not keys. The key " in3 " is found with its spaces and the
  // shorter in3 is not, so a lookup must use the key as it was written.
  ASSERT_NE(rule.find(" in3 "), nullptr);
  EXPECT_EQ(rule.find(" in3 ")->view(), "");
  EXPECT_EQ(rule.find("in3"), nullptr);
  EXPECT_EQ(rule.find("_id")->view(), "r1");
  // An empty object still makes a rule and holds its place in the list.
  EXPECT_TRUE(content.rules->at(1).empty());
  expect_round_trip(**read);
}

// Looks at the fields of the records, which the rows above see only through the written text. The
// one table mixes an input in array form with an output in object form.
TEST(TableContentReading, TableRecords) {
  auto read = read_decision_content_json(node_document(table(
      R"({"rules":[{"i":"1"}],"inputs":[["i","In"]],"outputs":[{"id":"o","name":"Out","field":"a.b"}],"hitPolicy":"collect","outputPath":"res"})")));
  const DecisionTableContent& content = only_table(read);
  EXPECT_EQ(content.hit_policy, DecisionTableHitPolicy::Collect);
  ASSERT_EQ(content.inputs->size(), 1u);
  EXPECT_EQ(content.inputs->at(0).id.view(), "i");
  EXPECT_EQ(content.inputs->at(0).name.view(), "In");
  // The two-element array ["i","In"] leaves the optional without a value, not with an empty text.
  EXPECT_FALSE(content.inputs->at(0).field.has_value());
  ASSERT_EQ(content.outputs->size(), 1u);
  EXPECT_EQ(content.outputs->at(0).field.view(), "a.b");
  // outputPath is the only transform attribute given, and it must arrive without the others being
  // present.
  ASSERT_TRUE(content.transform_attributes.output_path.has_value());
  EXPECT_EQ(content.transform_attributes.output_path->view(), "res");

  auto switch_read = read_decision_content_json(
      node_document(switch_node(R"({"statements":[["s1","a > 1"],["s2",""]]})")));
  ASSERT_TRUE(switch_read.has_value());
  const auto& switch_content = std::get<SwitchNodeContent>((*switch_read)->nodes.at(0)->kind);
  // The text names no hit policy, so First is the default. The switch has an enum of its own,
  // separate from the table's.
  EXPECT_EQ(switch_content.hit_policy, SwitchStatementHitPolicy::First);
  ASSERT_EQ(switch_content.statements->size(), 2u);
  EXPECT_EQ(switch_content.statements->at(0).id.view(), "s1");
  EXPECT_EQ(switch_content.statements->at(0).condition.view(), "a > 1");
  // An empty condition is a present value and comes through as an empty text.
  EXPECT_EQ(switch_content.statements->at(1).condition.view(), "");
}

TEST(TableContentReading, RulesCompareByCells) {
  // Equal rules need not list their cells in the same order.
  DecisionTableRule a;
  DecisionTableRule b;
  a.set_cell(SharedString("x"), SharedString("1"));
  a.set_cell(SharedString("y"), SharedString("2"));
  b.set_cell(SharedString("y"), SharedString("2"));
  b.set_cell(SharedString("x"), SharedString("1"));
  EXPECT_TRUE(a == b);
  // Setting a key that is already there replaces its cell, so b now has x as 3 and y as 2. It
  // still has two cells, and the comparison must notice the value alone.
  b.set_cell(SharedString("x"), SharedString("3"));
  EXPECT_FALSE(a == b);
  DecisionTableRule c;
  c.set_cell(SharedString("x"), SharedString("1"));
  // The only cell of c is also in a, so comparing just the cells of c would find no difference.
  // The counts, one against two, must matter as well.
  EXPECT_FALSE(a == c);
  // Copies of an indexed rule look up through their own index.
  DecisionTableRule large;
  // Fills the keys c0 to c39 with the texts 0 to 39, so that a lookup which lands on the wrong
  // cell shows up as a wrong number.
  for (int index = 0; index < 40; ++index) {
    large.set_cell(SharedString("c" + std::to_string(index)), SharedString(std::to_string(index)));
  }
  const DecisionTableRule copy = large;
  DecisionTableRule assigned;
  // Assigning to a rule that already exists runs copy assignment, whereas the line that declares
  // `copy` runs the copy constructor. Both have to leave a working index.
  assigned = copy;
  EXPECT_TRUE(copy == large);
  EXPECT_TRUE(assigned == large);
  // The last cell added is looked up in a copy of a copy, which must not depend on the index of
  // either earlier rule.
  ASSERT_NE(assigned.find("c39"), nullptr);
  EXPECT_EQ(assigned.find("c39")->view(), "39");
}

}  // namespace
}  // namespace qel::types

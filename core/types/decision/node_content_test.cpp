/*
 * Checks the reading of node contents through whole documents, by what is written back or by the
 * exact error message. Small builders make the JSON members of one node, the case tables pair such
 * members with an outcome, and one test per table hands its rows to check_case. Because a
 * successful row compares the written form, it also pins defaults, member order and key sorting.
 * The last two tests leave the tables: one looks into the records themselves, the other compares
 * tags given by name with tags given by index.
 */
#include "core/types/decision/node_content.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/types/decision/decision_test_support.h"
#include "core/types/decision/node_content_reader.h"

namespace qel::types {
namespace {

using namespace decision_test;

// The message for a schema, input field or output path of the wrong type. It names neither the
// member nor the value found, so rows for different members expect the same text.
constexpr std::string_view string_or_null =
    "data did not match any variant of untagged enum StringOrNull";
// Spelled out again instead of shared with the reader, so a change of wording there shows up as
// failing rows here.
constexpr std::string_view function_content =
    "data did not match any variant of untagged enum FunctionNodeContent";

// The argument brings its own leading comma, which lets input("") stand for a node with no content
// member at all.
std::string input(std::string_view content_member) {
  return R"("type":"inputNode")" + std::string(content_member);
}
// The schema goes in as raw JSON, so the quotes matter: written_schema("null") expects no schema,
// while written_schema(R"("null")") expects the four-letter text.
std::string written_schema(std::string_view schema) {
  return R"("type":"inputNode","content":{"schema":)" + std::string(schema) + "}";
}
// Content is raw JSON here too: "{}" is an empty object, and a version 1 script must be passed
// with its own quotes.
std::string function_node(std::string_view content) {
  return R"("type":"functionNode","content":)" + std::string(content);
}
std::string decision_node(std::string_view content) {
  return R"("type":"decisionNode","content":)" + std::string(content);
}
// A decision content with the key "k" and `attributes` beside it, and its written form.
std::string with_key(std::string_view attributes) {
  // The attributes follow the key directly, so they start with a comma, or are empty for a content
  // of the key alone.
  return decision_node(R"({"key":"k")" + std::string(attributes) + "}");
}
std::string written_with_key(std::string_view attributes) {
  // The comma is supplied here, unlike in with_key, so the attributes must not be empty. That fits
  // the written form, which spells out all four attributes even when each has its default.
  return decision_node(R"({"key":"k",)" + std::string(attributes) + "}");
}
std::string expression_node(std::string_view content) {
  return R"("type":"expressionNode","content":)" + std::string(content);
}
std::string custom_node(std::string_view content) {
  return R"("type":"customNode","content":)" + std::string(content);
}

// Pins how the tag is recognised and which error wins when several apply. Content standing before
// the type must still be read by the right kind, and a bad tag or a missing one is reported ahead
// of bad content. Two tags are refused even when they agree, as with "inputNode" followed by 0.
std::vector<DocumentCase> kind_cases() {
  // Follows the quoted name in each unknown-variant message, so the rows themselves differ only in
  // that name.
  const std::string tail(unknown_kind_tail);
  // Rows that repeat a member within one object are marked Paths::TextOnly, here and in the other
  // tables, because they depend on both occurrences reaching the reader. The number rows walk the
  // edges of the integer rule: 18446744073709551615 still fits 64 bits and fails as an index
  // outside 0 to 7, while one more no longer fits and fails as a wrong type, just as -1, 1.0 and
  // 1e0 do.
  return {
      node_reads("content before type", R"("content":{"schema":null},"type":"outputNode")",
                 R"("type":"outputNode","content":{"schema":null})"),
      node_fails("bad tag and bad content: the tag's error", R"("type":"bogus","content":5)",
                 "unknown variant `bogus`" + tail),
      node_fails("bad content and no tag: the missing tag", R"("content":5)",
                 "missing field `type`"),
      node_reads("integer tag 5", R"("type":5,"content":{"expressions":[]})",
                 R"("type":"expressionNode","content":{"expressions":[],)" +
                     std::string(no_transform) + "}"),
      node_reads("integer tag 0", R"("type":0)", written_schema("null")),
      node_fails("tag as a string of digits", R"("type":"5")", "unknown variant `5`" + tail),
      node_fails("negative tag", R"("type":-1)",
                 "invalid type: number `-1`, expected variant identifier"),
      node_fails("fractional tag", R"("type":1.0)",
                 "invalid type: number `1.0`, expected variant identifier"),
      node_fails("tag with an exponent", R"("type":1e0)",
                 "invalid type: number `1e0`, expected variant identifier"),
      node_fails("tag beyond 64 bits", R"("type":18446744073709551616)",
                 "invalid type: number `18446744073709551616`, expected variant identifier"),
      node_fails("largest 64-bit tag", R"("type":18446744073709551615)",
                 "invalid value: number `18446744073709551615`, expected variant index 0 <= i < 8"),
      node_fails("null tag", R"("type":null)", "invalid type: null, expected variant identifier"),
      node_fails("boolean tag", R"("type":true)",
                 "invalid type: boolean `true`, expected variant identifier"),
      node_fails("object tag", R"("type":{"inputNode":null})",
                 "invalid type: object, expected variant identifier"),
      node_fails("two tags naming the same kind", R"("type":"inputNode","type":"inputNode")",
                 "duplicate field `type`", Paths::TextOnly),
      node_fails("two tags, content between", R"("type":"inputNode","content":{},"type":0)",
                 "duplicate field `type`", Paths::TextOnly),
      node_fails("two contents", R"("type":"inputNode","content":{},"content":{})",
                 "duplicate field `content`", Paths::TextOnly),
      node_fails("two contents, the first one bad",
                 R"("type":"inputNode","content":5,"content":{})",
                 "invalid type: number `5`, expected struct InputNodeContent", Paths::TextOnly),
      node_fails("tag compared case-sensitively", R"("type":"switchnode")",
                 "unknown variant `switchnode`" + tail),
  };
}

// Input and output contents may be left out, which reads like an empty object or an empty array:
// no schema, written as null. An explicit null content is different and fails, because null is not
// a record. A schema text that is blank, cut short or followed by anything but white space also
// reads as no schema instead of failing.
std::vector<DocumentCase> input_output_cases() {
  // A schema given as text is parsed and written back as the JSON value, except when that value is
  // null, a number or a string. Those keep their text form, since the bare value would not read
  // back the same: a bare 12.0 is refused like the number 5 below, and a bare null means no
  // schema. Objects, arrays and booleans do read back as themselves. In the array form the single
  // element is read before the length is judged, so [5,null] reports the 5 while [null,null]
  // reports length 2.
  return {
      node_reads("no content", input(""), written_schema("null")),
      node_reads("empty object", input(R"(,"content":{})"), written_schema("null")),
      node_reads("empty array", input(R"(,"content":[])"), written_schema("null")),
      node_reads("null schema", input(R"(,"content":{"schema":null})"), written_schema("null")),
      node_reads("empty schema text", input(R"(,"content":{"schema":""})"), written_schema("null")),
      node_reads("blank schema text", input(R"(,"content":{"schema":" \t\n "})"),
                 written_schema("null")),
      node_reads("schema of unicode white space", input(R"(,"content":{"schema":"\u00a0\u3000"})"),
                 written_schema("null")),
      node_fails("null content", input(R"(,"content":null)"),
                 "invalid type: null, expected struct InputNodeContent"),
      node_fails("null output content", R"("type":"outputNode","content":null)",
                 "invalid type: null, expected struct OutputNodeContent"),
      node_fails("string content", input(R"(,"content":"{}")"),
                 "invalid type: string, expected struct InputNodeContent"),
      node_reads("schema text", input(R"(,"content":{"schema":"{\"type\":\"object\"}"})"),
                 written_schema(R"({"type":"object"})")),
      node_reads("schema text with whitespace around",
                 input(R"(,"content":{"schema":" {\"type\" : \"object\"}\n"})"),
                 written_schema(R"({"type":"object"})")),
      node_reads("schema text with another character after",
                 input(R"(,"content":{"schema":"{\"type\":\"object\"}x"})"),
                 written_schema("null")),
      node_reads("schema text cut short", input(R"(,"content":{"schema":"{\"type\":"})"),
                 written_schema("null")),
      node_reads("schema text with two values", input(R"(,"content":{"schema":"{} {}"})"),
                 written_schema("null")),
      node_reads(
          "schema text keeps number text and sorts keys",
          input(R"(,"content":{"schema":"{\"maximum\":1.50,\"minimum\":-0,\"$id\":\"a\"}"})"),
          written_schema(R"({"$id":"a","maximum":1.50,"minimum":-0})")),
      node_fails("number schema", input(R"(,"content":{"schema":5})"), std::string(string_or_null)),
      node_reads("schema text null is a schema, written as its text",
                 input(R"(,"content":{"schema":"null"})"), written_schema(R"("null")")),
      node_reads("schema text of a number, written as its text",
                 input(R"(,"content":{"schema":"12.0"})"), written_schema(R"("12.0")")),
      node_reads("schema text of a string, written as its text",
                 input(R"(,"content":{"schema":"\"s\""})"), written_schema(R"("\"s\"")")),
      node_reads("schema text true", input(R"(,"content":{"schema":"true"})"),
                 written_schema("true")),
      // The writer writes a schema as the value itself; the reader takes that form back.
      node_reads("schema as an object", input(R"(,"content":{"schema":{"type":"object"}})"),
                 written_schema(R"({"type":"object"})")),
      node_reads("schema as an array", input(R"(,"content":{"schema":[{"b":1,"a":2}]})"),
                 written_schema(R"([{"a":2,"b":1}])")),
      node_reads("schema as a boolean", input(R"(,"content":{"schema":false})"),
                 written_schema("false")),
      node_reads("schema in array form", input(R"(,"content":["{\"type\":\"string\"}"])"),
                 written_schema(R"({"type":"string"})")),
      node_fails("array form of two", input(R"(,"content":[null,null])"),
                 "invalid length 2, expected 1 element in sequence"),
      node_fails("array form of two, the first bad", input(R"(,"content":[5,null])"),
                 std::string(string_or_null)),
      node_fails("schema twice", input(R"(,"content":{"schema":null,"schema":null})"),
                 "duplicate field `schema`", Paths::TextOnly),
      node_reads("unknown content members ignored",
                 input(R"(,"content":{"title":"t","schema":"{}","x":[1]})"), written_schema("{}")),
  };
}

// A string is version 1 and is written back as a bare string, even when empty; the rule that turns
// blank texts into none does not reach sources. An object or array is version 2 and is written as
// an object with omitNodes spelled out. The array form may stop after the source, in which case
// omitNodes is false.
std::vector<DocumentCase> function_cases() {
  const std::string message(function_content);
  // Failures inside a version 2 content all expect the untagged message, including a repeated
  // source, which elsewhere would be named as a duplicate field. Only the row without content
  // differs: the function reader is never reached, so the missing member is reported by name.
  return {
      node_reads("version 1 source", function_node(R"("return 1")"),
                 function_node(R"("return 1")")),
      node_reads("version 1 empty source", function_node(R"("")"), function_node(R"("")")),
      node_reads("version 2 object", function_node(R"({"source":"s"})"),
                 function_node(R"({"source":"s","omitNodes":false})")),
      node_reads("version 2 object, members reversed",
                 function_node(R"({"omitNodes":true,"x":1,"source":"s"})"),
                 function_node(R"({"source":"s","omitNodes":true})")),
      node_reads("version 2 array", function_node(R"(["s"])"),
                 function_node(R"({"source":"s","omitNodes":false})")),
      node_reads("version 2 array with omitNodes", function_node(R"(["s",true])"),
                 function_node(R"({"source":"s","omitNodes":true})")),
      node_fails("omitNodes a string", function_node(R"({"source":"s","omitNodes":"yes"})"),
                 message),
      node_fails("no source", function_node(R"({"omitNodes":true})"), message),
      node_fails("empty object", function_node("{}"), message),
      node_fails("empty array", function_node("[]"), message),
      node_fails("array of three", function_node(R"(["s",true,1])"), message),
      node_fails("source twice", function_node(R"({"source":"s","source":"t"})"), message,
                 Paths::TextOnly),
      node_fails("null", function_node("null"), message),
      node_fails("number", function_node("5"), message),
      node_fails("no content", R"("type":"functionNode")", "missing field `content`"),
  };
}

// Covers the key of a decision node and, through it, the four transform attributes. The record has
// no array form, so ["k"] fails as a wrong type, unlike input, function and custom contents. A
// missing key is reported ahead of a bad attribute, as {"passThrough":1} shows.
std::vector<DocumentCase> decision_cases() {
  // The written form of four defaults, expected wherever a row gives no attribute or gives one
  // that reads as none.
  const std::string defaults(no_transform);
  // Blank texts, Unicode white space included, become null, but the test for blankness trims
  // nothing: " a b " keeps its outer spaces. The execution mode is either a name or a map with
  // exactly one key, whose value must be null or an empty object, so {"loop":{}} reads as loop and
  // {"loop":1} fails. Names are matched with their case. Null is accepted for the two text
  // attributes only; for executionMode and passThrough it is an error and does not stand for the
  // default.
  return {
      node_reads("key only", with_key(""), written_with_key(defaults)),
      node_fails("array form", decision_node(R"(["k"])"),
                 "invalid type: array, expected struct DecisionNodeContent"),
      node_fails("no key", decision_node("{}"), "missing field `key`"),
      node_fails("no key before a bad attribute", decision_node(R"({"passThrough":1})"),
                 "missing field `key`"),
      node_fails("key a number", decision_node(R"({"key":1})"),
                 "invalid type: number `1`, expected a string"),
      node_fails("key twice", decision_node(R"({"key":"k","key":"k"})"), "duplicate field `key`",
                 Paths::TextOnly),
      node_fails("no content", R"("type":"decisionNode")", "missing field `content`"),
      node_reads(
          "all attributes",
          with_key(
              R"(,"passThrough":true,"executionMode":"loop","outputPath":"out.x","inputField":"items")"),
          written_with_key(
              R"("inputField":"items","outputPath":"out.x","executionMode":"loop","passThrough":true)")),
      node_reads("blank input field", with_key(R"(,"inputField":"")"), written_with_key(defaults)),
      node_reads("input field of spaces", with_key(R"(,"inputField":"   ")"),
                 written_with_key(defaults)),
      node_reads("output path of unicode white space", with_key(R"(,"outputPath":"\u2003\u202f")"),
                 written_with_key(defaults)),
      node_reads(
          "input field keeps its spaces", with_key(R"(,"inputField":" a b ")"),
          written_with_key(
              R"("inputField":" a b ","outputPath":null,"executionMode":"single","passThrough":false)")),
      node_reads("null input field", with_key(R"(,"inputField":null)"), written_with_key(defaults)),
      node_fails("input field a number", with_key(R"(,"inputField":5)"),
                 std::string(string_or_null)),
      node_fails("output path an object", with_key(R"(,"outputPath":{})"),
                 std::string(string_or_null)),
      node_reads(
          "loop as a map with null", with_key(R"(,"executionMode":{"loop":null})"),
          written_with_key(
              R"("inputField":null,"outputPath":null,"executionMode":"loop","passThrough":false)")),
      node_reads(
          "loop as a map with an empty object", with_key(R"(,"executionMode":{"loop":{}})"),
          written_with_key(
              R"("inputField":null,"outputPath":null,"executionMode":"loop","passThrough":false)")),
      node_reads("single", with_key(R"(,"executionMode":"single")"), written_with_key(defaults)),
      node_fails("mode a number", with_key(R"(,"executionMode":1)"),
                 "invalid type: number `1`, expected string or map"),
      node_fails("mode null", with_key(R"(,"executionMode":null)"),
                 "invalid type: null, expected string or map"),
      node_fails("mode in capitals", with_key(R"(,"executionMode":"LOOP")"),
                 "unknown variant `LOOP`, expected one of `single`, `loop`"),
      node_fails("mode map of an unknown key", with_key(R"(,"executionMode":{"Loop":null})"),
                 "unknown variant `Loop`, expected one of `single`, `loop`"),
      node_fails("mode empty map", with_key(R"(,"executionMode":{})"),
                 "invalid value: object, expected map with a single key"),
      node_fails("mode map of two", with_key(R"(,"executionMode":{"loop":null,"single":null})"),
                 "invalid value: object, expected map with a single key"),
      node_fails("mode map with a value", with_key(R"(,"executionMode":{"loop":1})"),
                 "invalid type: number `1`, expected unit"),
      node_fails("mode map with a non-empty object",
                 with_key(R"(,"executionMode":{"loop":{"a":1}})"),
                 "invalid type: object, expected unit"),
      node_fails("pass-through null", with_key(R"(,"passThrough":null)"),
                 "invalid type: null, expected a boolean"),
      node_fails("pass-through a string", with_key(R"(,"passThrough":"true")"),
                 "invalid type: string, expected a boolean"),
      node_fails("output path twice", with_key(R"(,"outputPath":"a","outputPath":"b")"),
                 "duplicate field `outputPath`", Paths::TextOnly),
      node_fails("pass-through twice", with_key(R"(,"passThrough":true,"passThrough":true)"),
                 "duplicate field `passThrough`", Paths::TextOnly),
      node_reads("unknown member beside the attributes", with_key(R"(,"color":[1,{"x":2}])"),
                 written_with_key(defaults)),
  };
}

// An entry is an object with its members in any order or an array in the fixed order id, key,
// value. Both forms are written as objects, and the entries keep their order, which the two-entry
// row checks with e1 and e2. The content around them has no array form, as with decision nodes.
std::vector<DocumentCase> expression_cases() {
  const std::string defaults(no_transform);
  // All three texts of an entry are required. An array that is too short and one that is too long
  // give different messages: two elements expect "struct Expression with 3 elements", four expect
  // "3 elements in sequence". For an empty entry the first member in field order, id, is the one
  // reported missing. The last row shows that attribute errors still surface after the entries
  // have been read.
  return {
      node_reads("no expressions", expression_node(R"({"expressions":[]})"),
                 expression_node(R"({"expressions":[],)" + defaults + "}")),
      node_reads(
          "entries in both forms, in order",
          expression_node(
              R"({"expressions":[{"value":"a + 1","key":"x","id":"e1","extra":0},["e2","y","x * 2"]],"outputPath":"r"})"),
          expression_node(
              R"({"expressions":[{"id":"e1","key":"x","value":"a + 1"},{"id":"e2","key":"y","value":"x * 2"}],"inputField":null,"outputPath":"r","executionMode":"single","passThrough":false})")),
      node_fails("expressions an object", expression_node(R"({"expressions":{}})"),
                 "invalid type: object, expected a sequence"),
      node_fails("entry array of two", expression_node(R"({"expressions":[["e","x"]]})"),
                 "invalid length 2, expected struct Expression with 3 elements"),
      node_fails("entry array of four", expression_node(R"({"expressions":[["e","x","1","y"]]})"),
                 "invalid length 4, expected 3 elements in sequence"),
      node_fails("entry without value",
                 expression_node(R"({"expressions":[{"id":"e","key":"x"}]})"),
                 "missing field `value`"),
      node_fails("entry without anything", expression_node(R"({"expressions":[{}]})"),
                 "missing field `id`"),
      node_fails("entry value a number",
                 expression_node(R"({"expressions":[{"id":"e","key":"x","value":1}]})"),
                 "invalid type: number `1`, expected a string"),
      node_fails("entry key twice",
                 expression_node(R"({"expressions":[{"id":"e","key":"x","key":"y","value":"1"}]})"),
                 "duplicate field `key`", Paths::TextOnly),
      node_fails("entry a string", expression_node(R"({"expressions":["x"]})"),
                 "invalid type: string, expected struct Expression"),
      node_fails("no expressions member", expression_node(R"({"inputField":"a"})"),
                 "missing field `expressions`"),
      node_fails("expressions twice", expression_node(R"({"expressions":[],"expressions":[]})"),
                 "duplicate field `expressions`", Paths::TextOnly),
      node_fails("array form", expression_node("[[]]"),
                 "invalid type: array, expected struct ExpressionNodeContent"),
      node_fails("bad attribute after the entries",
                 expression_node(R"({"expressions":[],"executionMode":"many"})"),
                 "unknown variant `many`, expected one of `single`, `loop`"),
  };
}

// The config may be any JSON but must be present: null counts as a value, while leaving the member
// out is an error. Both the object form and an array of exactly two elements are accepted.
std::vector<DocumentCase> custom_cases() {
  return {
      node_reads("null config", custom_node(R"({"kind":"k","config":null})"),
                 custom_node(R"({"kind":"k","config":null})")),
      node_reads(
          "config kept as JSON, keys sorted, numbers as written",
          custom_node(R"({"config":{"b":1,"a":[1.50,-0,1E+3,"\u00e9\/"]},"kind":"k","x":1})"),
          custom_node("{\"kind\":\"k\",\"config\":{\"a\":[1.50,-0,1E+3,\"\xc3\xa9/\"],\"b\":1}}")),
      node_reads("array form", custom_node(R"(["k",[true]])"),
                 custom_node(R"({"kind":"k","config":[true]})")),
      node_fails("array form of one", custom_node(R"(["k"])"),
                 "invalid length 1, expected struct CustomNodeContent with 2 elements"),
      node_fails("array form of none", custom_node("[]"),
                 "invalid length 0, expected struct CustomNodeContent with 2 elements"),
      node_fails("array form of three", custom_node(R"(["k",1,2])"),
                 "invalid length 3, expected 2 elements in sequence"),
      node_fails("no config", custom_node(R"({"kind":"k"})"), "missing field `config`"),
      node_fails("neither member", custom_node("{}"), "missing field `kind`"),
      node_fails("kind a number", custom_node(R"({"kind":1,"config":null})"),
                 "invalid type: number `1`, expected a string"),
      node_fails("config twice", custom_node(R"({"kind":"k","config":1,"config":2})"),
                 "duplicate field `config`", Paths::TextOnly),
      node_fails("string content", custom_node(R"("k")"),
                 "invalid type: string, expected struct CustomNodeContent"),
  };
}

// Each row is a document of its own, so the rows do not depend on one another or on their order.
TEST(NodeContentReading, Kinds) {
  for (const DocumentCase& row : kind_cases()) {
    check_case(row);
  }
}

TEST(NodeContentReading, InputAndOutput) {
  for (const DocumentCase& row : input_output_cases()) {
    check_case(row);
  }
}

TEST(NodeContentReading, Function) {
  for (const DocumentCase& row : function_cases()) {
    check_case(row);
  }
}

// The transform attributes are tried in full on decision nodes; the expression table repeats only
// a few of them, to show that they are read there as well.
TEST(NodeContentReading, DecisionAndTransformAttributes) {
  for (const DocumentCase& row : decision_cases()) {
    check_case(row);
  }
}

TEST(NodeContentReading, Expression) {
  for (const DocumentCase& row : expression_cases()) {
    check_case(row);
  }
}

TEST(NodeContentReading, Custom) {
  for (const DocumentCase& row : custom_cases()) {
    check_case(row);
  }
}

// The result refers into the document held by the read, so callers keep the read in a named
// variable for as long as they use the kind. The streamed message is evaluated only when the
// expectation fails, so error() is not asked of a successful read.
const DecisionNodeKind& only_node_kind(const DecisionContentRead& read) {
  EXPECT_TRUE(read.has_value()) << read.error().display();
  return (*read)->nodes.at(0)->kind;
}

// Looks at the records directly, for facts the written text cannot show by itself: which
// alternative of a variant is held, whether an optional is empty, and that a schema is held as a
// parsed value.
TEST(NodeContentReading, RecordsHoldWhatTheDocumentSays) {
  // The array form must end in the same record as the object form: the first element is the
  // source, the second omit_nodes.
  auto function = read_decision_content_json(node_document(function_node(R"(["src",true])")));
  const auto& version2 = std::get<FunctionNodeContent>(only_node_kind(function));
  ASSERT_NE(version2.version2(), nullptr);
  EXPECT_EQ(version2.version2()->source.view(), "src");
  EXPECT_TRUE(version2.version2()->omit_nodes);
  // The two versions share one variant, so exactly one of the accessors gives a pointer; callers
  // can tell the versions apart by the null.
  EXPECT_EQ(version2.version1(), nullptr);

  auto script = read_decision_content_json(node_document(function_node(R"("src")")));
  const auto& version1 = std::get<FunctionNodeContent>(only_node_kind(script));
  ASSERT_NE(version1.version1(), nullptr);
  EXPECT_EQ(version1.version1()->view(), "src");

  // Gives two attributes and leaves two out, so that read values and defaults are checked in one
  // record. The spaces around "in" must survive, and the map form of the mode must end in the same
  // enum value as the plain name.
  auto decision = read_decision_content_json(
      node_document(with_key(R"(,"inputField":" in ","executionMode":{"loop":{}})")));
  const auto& sub = std::get<DecisionNodeContent>(only_node_kind(decision));
  EXPECT_EQ(sub.key.view(), "k");
  ASSERT_TRUE(sub.transform_attributes.input_field.has_value());
  EXPECT_EQ(sub.transform_attributes.input_field->view(), " in ");
  EXPECT_FALSE(sub.transform_attributes.output_path.has_value());
  EXPECT_EQ(sub.transform_attributes.execution_mode, TransformExecutionMode::Loop);
  EXPECT_FALSE(sub.transform_attributes.pass_through);

  // The number has 23 digits, more than 64 bits or a double can hold exactly, so comparing its
  // text shows that it was never converted on the way.
  auto custom = read_decision_content_json(
      node_document(custom_node(R"({"kind":"k","config":{"n":12345678901234567890123}})")));
  const auto& config = *std::get<CustomNodeContent>(only_node_kind(custom)).config;
  ASSERT_TRUE(config.is_object());
  EXPECT_EQ(config.as_object()->find("n")->as_number()->text(), "12345678901234567890123");

  // The schema arrives as a JSON string with escaped quotes. Finding "required" as an array inside
  // it shows that the text was parsed during the read and not stored as a string.
  auto schema = read_decision_content_json(
      node_document(input(R"(,"content":{"schema":"{\"required\":[\"a\"]}"})")));
  const auto& input_content = std::get<InputNodeContent>(only_node_kind(schema));
  ASSERT_TRUE(input_content.schema.has_value());
  EXPECT_TRUE((*input_content.schema)->as_object()->find("required")->is_array());
}

// Guards the tie between a kind's name and its index: both spellings of a tag must lead to the
// same content reader. The number 5 is a wrong content for every kind, and the error usually names
// the record that was expected, so swapped names would give different messages, such as
// InputNodeContent against OutputNodeContent.
TEST(NodeContentReading, TagNamesFollowTheKindOrder) {
  for (std::size_t index = 0; index < decision_node_kind_tags.size(); ++index) {
    // Adds the index to any failure below, since the assertions themselves do not say which kind
    // was being tried.
    SCOPED_TRACE(index);
    // Every kind but input and output needs a content; the tag error comes first either way.
    auto by_name = read_decision_content_json(node_document(
        R"("content":5,"type":")" + std::string(decision_node_kind_tags[index]) + "\""));
    // The index goes in without quotes; quoted, it would be looked up as a name and fail as an
    // unknown variant.
    auto by_index =
        read_decision_content_json(node_document(R"("content":5,"type":)" + std::to_string(index)));
    // Both reads must have failed before their errors are compared, because error() may be called
    // only on a result that holds no value.
    ASSERT_FALSE(by_name.has_value());
    ASSERT_FALSE(by_index.has_value());
    EXPECT_EQ(by_name.error().message, by_index.error().message);
  }
}

}  // namespace
}  // namespace qel::types

#include "core/engine/schema/json_schema.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/engine/schema/draft7_meta_schema.h"
#include "core/engine/schema/schema_test_support.h"

namespace qel::engine {
namespace {

using testing::parse_json;

struct ValidationCase {
  const char* what;
  const char* schema;
  const char* instance;
  bool valid;
  const char* path = "";      // of the failure
  const char* message = "";   // a part of the failure's message, when it matters
};

const std::vector<ValidationCase> validation_cases = {
    {"required member missing fails at the root", R"({"type":"object","required":["a"]})", "{}",
     false, "", "Missing required property 'a'"},
    {"nested failure names the value's pointer",
     R"({"properties":{"items":{"type":"array","items":{"properties":{"price":{"type":"number"}}}}}})",
     R"({"items":[{"price":1},{"price":2},{"price":"x"}]})", false, "/items/2/price"},
    {"of several failures the first is reported",
     R"({"properties":{"a":{"type":"string"},"b":{"type":"string"}}})", R"({"a":1,"b":2})", false,
     "/a"},
    {"keys in the pointer are escaped", R"({"properties":{"a/b~c":{"type":"string"}}})",
     R"({"a/b~c":1})", false, "/a~1b~0c"},
    {"another draft's $schema is read as draft 7: exclusiveMinimum is a number",
     R"({"$schema":"http://json-schema.org/draft-04/schema#","exclusiveMinimum":5})", "5", false},
    {"another draft's $schema, a value above the bound",
     R"({"$schema":"http://json-schema.org/draft-04/schema#","exclusiveMinimum":5})", "6", true},
    {"true accepts everything", "true", R"({"any":[1,null]})", true},
    {"false rejects everything at the root", "false", "null", false, ""},
    {"additionalProperties false rejects $nodes",
     R"({"properties":{"a":{}},"additionalProperties":false})", R"({"a":1,"$nodes":{"n":{}}})",
     false, "", "$nodes"},
    {"valid nested value", R"({"properties":{"a":{"type":"array","items":{"type":"integer"}}}})",
     R"({"a":[1,2,3]})", true},

    // Numbers: the exact text decides.
    {"1.0 is an integer", R"({"type":"integer"})", "1.0", true},
    {"1e2 is an integer", R"({"type":"integer"})", "1e2", true},
    {"1.5 is not an integer", R"({"type":"integer"})", "1.5", false, "", "type"},
    {"an integer beyond 64 bits is an integer", R"({"type":"integer"})",
     "123456789012345678901234567890", true},
    {"an integer beyond 64 bits is a number", R"({"type":"number"})",
     "123456789012345678901234567890", true},
    {"-9223372036854775808 is an exact integer", R"({"multipleOf":2})", "-9223372036854775808",
     true},
    {"9223372036854775807 is an exact odd integer", R"({"multipleOf":2})", "9223372036854775807",
     false},
    {"a decimal multiple of a decimal", R"({"multipleOf":0.01})", "0.07", true},
    {"a decimal that is no multiple", R"({"multipleOf":0.01})", "0.075", false},
    {"maximum compares the values, not the texts", R"({"maximum":10})", "1.0e1", true},
    {"just above the maximum", R"({"maximum":10})", "10.001", false},
    {"exclusive maximum", R"({"exclusiveMaximum":10})", "10", false},
    {"a number far beyond double's range is above any maximum", R"({"maximum":1e300})", "1e400",
     false},
    {"enum compares numbers by value", R"({"enum":[1,2.5]})", "2.50", true},

    // multipleOf is ours, on the exact texts.
    {"a divisor of 1e-300", R"({"multipleOf":1e-300})", "3e-300", true},
    {"below a divisor of 1e-300", R"({"multipleOf":1e-300})", "1e-301", false, "",
     "Value should be a multiple of 1e-300"},
    {"a whole number is a multiple of 1e-300", R"({"multipleOf":1e-300})", "7", true},
    {"a decimal multiple of a decimal divisor", R"({"multipleOf":0.025})", "0.075", true},
    {"tenths of tenths", R"({"multipleOf":0.1})", "0.3", true},
    {"a fraction of a fractional divisor", R"({"multipleOf":1.5})", "4.6", false, "",
     "Value should be a multiple of 1.5"},
    {"a negative multiple", R"({"multipleOf":1.5})", "-4.5", true},
    {"a large multiple of a tiny divisor", R"({"multipleOf":1e-308})", "1e308", true},
    {"a whole number beyond 64 bits that is even", R"({"multipleOf":2})",
     "123456789012345678901234567890", true},
    {"a whole number beyond 64 bits that is odd", R"({"multipleOf":2})",
     "123456789012345678901234567891", false, "", "Value should be a multiple of 2"},
    {"a divisor beyond 64 bits", R"({"multipleOf":18446744073709551616})",
     "36893488147419103232", true},
    {"a divisor written 1e2", R"({"multipleOf":1e2})", "12300", true},
    {"a number that is not a multiple of 1e2", R"({"multipleOf":1e2})", "12310", false},
    {"multipleOf ignores numeric strings", R"({"multipleOf":2})", R"("7")", true},
    {"a property named multipleOf is a property",
     R"({"properties":{"multipleOf":{"type":"string"}}})", R"({"multipleOf":1})", false,
     "/multipleOf"},

    // uniqueItems compares values as JSON Schema does.
    {"distinct items", R"({"uniqueItems":true})", R"([1,"1",[1],{"a":1},null,true])", true},
    {"1 and 1.0 are equal", R"({"uniqueItems":true})", "[1,2,1.0]", false, "",
     "Elements at indexes #0 and #2 violate uniqueness constraint."},
    {"1e2 and 100 are equal", R"({"uniqueItems":true})", "[1e2,100]", false},
    {"0 and -0 are equal", R"({"uniqueItems":true})", "[0,-0.0]", false},
    {"objects equal whatever the order of their members", R"({"uniqueItems":true})",
     R"([{"a":1,"b":[2.0]},{"b":[2],"a":1.0}])", false},
    {"arrays keep their order", R"({"uniqueItems":true})", "[[1,2],[2,1]]", true},
    {"the first repeated pair is reported", R"({"uniqueItems":true})", "[2,1,1,2]", false, "",
     "Elements at indexes #0 and #3 violate uniqueness constraint."},
    {"uniqueItems false allows repeats", R"({"uniqueItems":false})", "[1,1]", true},

    // "pattern" is ours (RE2), and only in schema positions.
    {"pattern matches anywhere in the text", R"({"pattern":"b+"})", R"("abbbc")", true},
    {"pattern does not match", R"({"pattern":"^a+$"})", R"("aab")", false, "",
     "Failed to match regex specified by 'pattern' constraint."},
    {"pattern ignores non-strings", R"({"pattern":"^a+$"})", "12", true},
    {"a property named pattern is a property",
     R"({"properties":{"pattern":{"type":"string"}},"required":["pattern"]})", R"({"pattern":1})",
     false, "/pattern"},
    {"an enum's data that holds a pattern member stays data", R"({"enum":[{"pattern":"x"}]})",
     R"({"pattern":"x"})", true},
    {"a const that holds a format member stays data", R"({"const":{"format":"date"}})",
     R"({"format":"date"})", true},
    {"pattern on property names", R"({"propertyNames":{"pattern":"^[a-z]+$"}})", R"({"Ab":1})",
     false},
    {"pattern under definitions reached through $ref",
     R"({"definitions":{"code":{"pattern":"^[A-Z]{3}$"}},"properties":{"c":{"$ref":"#/definitions/code"}}})",
     R"({"c":"abc"})", false, "/c"},
    {"Unicode classes of the translator", R"({"pattern":"^\\w+$"})", R"("éà")", true},

    // "format" is ours too: date, time and date-time are asserted, other names are not.
    {"a date-time", R"({"format":"date-time"})", R"("1963-06-19T08:30:06.283185Z")", true},
    {"a date-time with an offset", R"({"format":"date-time"})", R"("1990-12-31T15:59:50-08:00")",
     true},
    {"not a date-time", R"({"format":"date-time"})", R"("1963-06-19 08:30")", false, "",
     "String should be a valid date-time"},
    {"February 29th of a common year", R"({"format":"date"})", R"("2023-02-29")", false},
    {"February 29th of a leap year", R"({"format":"date"})", R"("2024-02-29")", true},
    {"a time", R"({"format":"time"})", R"("23:59:60+01:00")", true},
    {"a time without offset", R"({"format":"time"})", R"("23:59:59")", false},
    {"format ignores non-strings", R"({"format":"date"})", "20240229", true},
    {"formats not asserted accept everything", R"({"format":"email"})", R"("not an address")",
     true},

    // patternProperties on RE2, with valijson's interplay of properties and
    // additionalProperties.
    {"patternProperties applies to matching names",
     R"({"patternProperties":{"^x-":{"type":"integer"}},"additionalProperties":false})",
     R"({"x-a":"s"})", false, "/x-a"},
    {"patternProperties keeps other names to additionalProperties",
     R"({"patternProperties":{"^x-":{"type":"integer"}},"additionalProperties":false})",
     R"({"x-a":1,"y":1})", false, "", "'y'"},
    {"patternProperties accepts", R"({"patternProperties":{"^x-":{"type":"integer"}}})",
     R"({"x-a":1,"y":"s"})", true},
    {"a name in properties matching a pattern must satisfy both",
     R"({"properties":{"x-a":{"type":"integer"}},"patternProperties":{"^x-":{"minimum":5}}})",
     R"({"x-a":3})", false, "/x-a", "Expected number greater than or equal to 5"},
    {"every pattern a name matches applies",
     R"({"patternProperties":{"a":{"type":"integer"},"b":{"minimum":5}}})", R"({"ab":3})", false,
     "/ab"},
    {"names matched by a pattern are not additional",
     R"({"patternProperties":{"^x-":true},"additionalProperties":{"type":"string"}})",
     R"({"x-a":1,"y":"s"})", true},
    {"names no pattern matches are checked by additionalProperties",
     R"({"properties":{"p":true},"patternProperties":{"^x-":true},"additionalProperties":{"type":"string"}})",
     R"({"p":1,"x-a":1,"y":2})", false, "/y"},
    {"a pattern is not anchored", R"({"patternProperties":{"b":false}})", R"({"abc":1})", false},
    {"patterns in the expression language's dialect",
     R"({"patternProperties":{"^\\p{L}+$":{"type":"integer"}},"additionalProperties":false})",
     R"({"été":1})", true},
    {"a pattern that backtracks in std::regex", R"({"patternProperties":{"^(a+)+$":false}})",
     R"({"aaaaaaaaaaaaaaaaaaaaaaaaaaab":1})", true},
};

TEST(JsonSchema, ValidatesAndReportsTheFirstFailure) {
  for (const ValidationCase& row : validation_cases) {
    SCOPED_TRACE(row.what);
    auto compiled = JsonSchema::compile(parse_json(row.schema));
    ASSERT_TRUE(compiled.has_value()) << compiled.error().display();
    const auto checked = (*compiled)->validate(parse_json(row.instance));
    ASSERT_EQ(checked.has_value(), row.valid)
        << (checked ? std::string("valid") : checked.error().debug());
    if (row.valid) continue;
    EXPECT_EQ(checked.error().path, row.path) << checked.error().debug();
    EXPECT_NE(checked.error().message.find(row.message), std::string::npos)
        << checked.error().debug();
    EXPECT_EQ(checked.error().display(), checked.error().path + ": " + checked.error().message);
  }
}

struct CompileErrorCase {
  const char* what;
  const char* schema;
  const char* message;  // a part of the compile error
};

const std::vector<CompileErrorCase> compile_error_cases = {
    {"type given as a number", R"({"type":5})", "Invalid JSON Schema: /type"},
    {"a schema that is null", "null", "Invalid JSON Schema: : "},
    {"a schema that is a number", "12", "Invalid JSON Schema: : "},
    {"a schema that is a string", R"("object")", "Invalid JSON Schema"},
    {"minLength below zero", R"({"minLength":-1})", "Invalid JSON Schema: /minLength"},
    {"a pattern the translator refuses", R"({"pattern":"(a"})",
     "Invalid regular expression in 'pattern' constraint: (a"},
    {"a look-behind in a pattern", R"({"properties":{"a":{"pattern":"(?<=a)b"}}})",
     "Invalid regular expression in 'pattern' constraint"},
    {"a patternProperties pattern the translator refuses", R"({"patternProperties":{"(":{}}})",
     "Invalid regular expression in 'patternProperties' constraint: ("},
    {"a look-behind in patternProperties",
     R"({"properties":{"a":{"patternProperties":{"(?<=a)b":{}}}}})",
     "Invalid regular expression in 'patternProperties' constraint: (?<=a)b"},
    {"a reference to nothing", R"({"$ref":"#/definitions/missing"})", ""},
    {"a reference to another document", R"({"$ref":"http://example.com/schema.json"})", ""},
};

TEST(JsonSchema, InvalidSchemasAreCompileErrors) {
  for (const CompileErrorCase& row : compile_error_cases) {
    SCOPED_TRACE(row.what);
    const auto compiled = JsonSchema::compile(parse_json(row.schema));
    ASSERT_FALSE(compiled.has_value());
    EXPECT_FALSE(compiled.error().display().empty());
    EXPECT_NE(compiled.error().display().find(row.message), std::string::npos)
        << compiled.error().display();
  }
}

// valijson would recurse on these without end (or until the stack overflows); they are refused
// when compiling.
TEST(JsonSchema, ReferenceLoopsAreCompileErrors) {
  struct Row {
    const char* schema;
    const char* at;
  };
  const Row loops[] = {
      {R"({"$ref":"#"})", R"(at "")"},
      {R"({"definitions":{"a":{"$ref":"#/definitions/b"},"b":{"$ref":"#/definitions/a"}},"$ref":"#/definitions/a"})",
       "/definitions/"},
      {R"({"allOf":[{"$ref":"#"}]})", R"(at "")"},
      {R"({"anyOf":[{"not":{"$ref":"#"}}]})", R"(at "")"},
      {R"({"properties":{"a b":{"if":{"$ref":"#/properties/a%20b"}}}})", "/properties/a b"},
      {R"({"dependencies":{"x":{"$ref":"#"}}})", R"(at "")"},
      // Read as valijson reads them: the document part of a relative reference is ignored, empty
      // pointer tokens are skipped, and an array index is read like std::stoul.
      {R"({"allOf":[{"$ref":"other.json"}]})", R"(at "")"},
      {R"({"not":{"$ref":"#//not//"}})", R"(at "/not")"},
      {R"({"anyOf":[{"$ref":"#/anyOf/0x"}]})", R"(at "/anyOf/0")"},
      {R"({"definitions":{"a~b":{"not":{"$ref":"#/definitions/a~0b"}}}})", "/definitions/a~0b"},
  };
  for (const Row& row : loops) {
    SCOPED_TRACE(row.schema);
    const auto compiled = JsonSchema::compile(parse_json(row.schema));
    ASSERT_FALSE(compiled.has_value());
    EXPECT_NE(compiled.error().display().find(row.at), std::string::npos)
        << compiled.error().display();
    EXPECT_NE(compiled.error().display().find("applies itself to the same value without end"),
              std::string::npos);
  }
  types::JsonObject long_reference;
  long_reference.insert("$ref", types::JsonValue("#" + std::string(10 * 1024 * 1024, '/') + "a"));
  const auto refused = JsonSchema::compile(types::JsonValue(std::move(long_reference)));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().display(), R"(The "$ref" at "" is longer than 1024 bytes)");
}

TEST(JsonSchema, RecursiveSchemasThatDescendValidate) {
  const auto compiled = JsonSchema::compile(
      parse_json(R"({"type":"object","properties":{"child":{"$ref":"#"},"n":{"type":"integer"}}})"));
  ASSERT_TRUE(compiled.has_value()) << compiled.error().display();
  EXPECT_TRUE((*compiled)->validate(parse_json(R"({"child":{"child":{"n":1}}})")).has_value());
  const auto checked = (*compiled)->validate(parse_json(R"({"child":{"child":{"n":"x"}}})"));
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error().path, "/child/child/n");
}

// std::regex recurses per character; RE2 and the hand-written format checks do not.
TEST(JsonSchema, TenMegabyteStringsDoNotOverflowTheStack) {
  const types::JsonValue long_text(std::string(10 * 1024 * 1024, 'a'));
  struct Row {
    const char* schema;
    bool valid;
  };
  const Row rows[] = {
      {R"({"pattern":"^a*$"})", true},
      {R"({"pattern":"(a|b)+c"})", false},
      {R"({"format":"date-time"})", false},
      {R"({"format":"date"})", false},
      {R"({"format":"time"})", false},
      {R"({"maxLength":20000000,"minLength":1})", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.schema);
    const auto compiled = JsonSchema::compile(parse_json(row.schema));
    ASSERT_TRUE(compiled.has_value()) << compiled.error().display();
    EXPECT_EQ((*compiled)->validate(long_text).has_value(), row.valid);
  }
}

// Matched on RE2, names of any length and patterns that make a backtracking matcher take
// exponential time are matched in linear time.
TEST(JsonSchema, PatternPropertiesMatchAnyNameInLinearTime) {
  struct Row {
    const char* pattern;
    std::string name;
    bool matches;
  };
  const Row rows[] = {
      {"^a*$", std::string(10 * 1024 * 1024, 'a'), true},
      {"^(a|aa)+$", std::string(201, 'a'), true},
      {"^(a|aa)+$", std::string(200, 'a') + "b", false},
      {"^(a+)+$", std::string(4096, 'a') + "b", false},
      {"(x+x+)+y", std::string(5000, 'x'), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pattern);
    types::JsonObject pattern_properties;
    pattern_properties.insert(row.pattern, types::JsonValue(false));
    types::JsonObject schema;
    schema.insert("patternProperties", types::JsonValue(std::move(pattern_properties)));
    const auto compiled = JsonSchema::compile(types::JsonValue(std::move(schema)));
    ASSERT_TRUE(compiled.has_value()) << compiled.error().display();
    types::JsonObject members;
    members.insert(row.name, types::JsonValue(true));
    const auto checked = (*compiled)->validate(types::JsonValue(std::move(members)));
    // The schema false rejects every value of a matching name; unmatched names pass.
    EXPECT_EQ(checked.has_value(), !row.matches);
  }
}

// uniqueItems groups elements by hash: a pair-by-pair comparison would take minutes here.
TEST(JsonSchema, UniqueItemsOfManyObjects) {
  const auto compiled = JsonSchema::compile(parse_json(R"({"uniqueItems":true})"));
  ASSERT_TRUE(compiled.has_value()) << compiled.error().display();
  types::JsonArray elements;
  for (int i = 0; i < 20000; ++i) {
    types::JsonObject element;
    element.insert("id", types::JsonValue(types::JsonNumber::from_signed(i)));
    element.insert("tags", parse_json(R"(["a",{"b":null}])"));
    elements.push_back(types::JsonValue(std::move(element)));
  }
  EXPECT_TRUE((*compiled)->validate(types::JsonValue(elements)).has_value());
  elements.push_back(parse_json(R"({"tags":["a",{"b":null}],"id":3.0})"));
  const auto checked = (*compiled)->validate(types::JsonValue(std::move(elements)));
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error().message,
            "Elements at indexes #3 and #20000 violate uniqueness constraint.");
}

// The meta-schema checks that each dependency list holds no name twice; checked pair by pair,
// these lists took half an hour to compile.
TEST(JsonSchema, LongDependencyLists) {
  constexpr int keys = 300;
  constexpr int names = 1000;
  types::JsonObject dependencies;
  types::JsonObject instance;
  for (int name = 0; name < names; ++name) {
    instance.insert("n" + std::to_string(name), types::JsonValue(true));
  }
  for (int key = 0; key < keys; ++key) {
    types::JsonArray list;
    for (int name = 0; name < names; ++name) {
      list.push_back(types::JsonValue("n" + std::to_string((key + name) % names)));
    }
    dependencies.insert("k" + std::to_string(key), types::JsonValue(std::move(list)));
    instance.insert("k" + std::to_string(key), types::JsonValue(true));
  }
  types::JsonObject schema;
  schema.insert("dependencies", types::JsonValue(std::move(dependencies)));
  const auto compiled = JsonSchema::compile(types::JsonValue(std::move(schema)));
  ASSERT_TRUE(compiled.has_value()) << compiled.error().display();
  EXPECT_TRUE((*compiled)->validate(types::JsonValue(instance)).has_value());
  instance.insert("n7", types::JsonValue(true));
  types::JsonObject missing;
  for (const types::JsonMember& member : instance) {
    if (member.key != "n7") missing.insert(member.key, member.value);
  }
  const auto checked = (*compiled)->validate(types::JsonValue(std::move(missing)));
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error().message, "Missing dependency 'n7'.");
}

TEST(JsonSchema, MetaSchemaIsTheEmbeddedPackageFile) {
  std::ifstream file(QEL_DRAFT7_META_SCHEMA, std::ios::binary);
  ASSERT_TRUE(file) << QEL_DRAFT7_META_SCHEMA;
  std::ostringstream text;
  text << file.rdbuf();
  EXPECT_EQ(schema::draft7_meta_schema_text(), text.str());
  // Compiling checks against it: a number is no schema.
  const auto refused = JsonSchema::compile(parse_json(R"({"properties":{"a":5}})"));
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().display().find("Invalid JSON Schema: /properties/a"), std::string::npos)
      << refused.error().display();
}

// The deepest value the readers allow, with long names and a pattern that a backtracking matcher
// would recurse on per character, checked on the test's thread and on one whose whole stack is
// smaller than the headroom: it validates, or fails orderly, never crashes.
TEST(JsonSchema, DeepValuesUnderPatternPropertiesDoNotOverflow) {
  const auto compiled = JsonSchema::compile(parse_json(
      R"({"type":"object","patternProperties":{"^(a|b)*(c|a)$":{"$ref":"#"}},"additionalProperties":false})"));
  ASSERT_TRUE(compiled.has_value()) << compiled.error().display();
  types::JsonValue value{types::JsonObject{}};
  for (int depth = 0; depth < 126; ++depth) {
    types::JsonObject level;
    level.insert(std::string(256, 'a'), std::move(value));
    value = types::JsonValue(std::move(level));
  }
  auto check = [&] {
    const auto checked = (*compiled)->validate(value);
    if (!checked) {
      EXPECT_FALSE(checked.error().message.empty());
    }
  };
  check();
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attributes,
                [](void* work) -> void* {
                  (*static_cast<decltype(check)*>(work))();
                  return nullptr;
                },
                &check),
            0);
  pthread_attr_destroy(&attributes);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
}

TEST(JsonSchema, ValidationErrorTexts) {
  const ValidationErrorJson at_age{"/age", "Expected number less than 5"};
  EXPECT_EQ(at_age.display(), "/age: Expected number less than 5");
  EXPECT_EQ((ValidationErrorJson{"", "Missing"}).display(), ": Missing");
  EXPECT_EQ(ValidationErrorJson({"/a\"b", "say \"no\""}).debug(),
            R"(ValidationErrorJson { path: "/a\"b", message: "say \"no\"" })");
}

}  // namespace
}  // namespace qel::engine

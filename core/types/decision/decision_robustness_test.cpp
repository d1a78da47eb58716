// Bad input of every kind ends in an error value, never in a crash (these run under the
// sanitizers too), and the two readers agree on what they accept.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/types/decision/decision_test_support.h"
#include "core/types/json/json_writer.h"
#include "core/types/limits.h"

namespace qel::types {
namespace {

using namespace decision_test;

// The document mixes spellings: a schema held as text, a numeric type beside named ones, contents
// as arrays and as objects, an edge as a four-element array and another as an object, and an
// output node with no content. Small damage can therefore land in many different branches of the
// readers. The text holds no line break and only ASCII bytes, which the truncation test relies on
// when it checks line and column.
constexpr std::string_view sample_document =
    R"({"nodes":[)"
    R"({"id":"in","name":"Request","type":"inputNode","content":{"schema":"{\"type\":\"object\"}"}},)"
    R"({"id":"tbl","name":"Table","type":4,"content":{"hitPolicy":{"collect":null},"rules":[{"i1":" > 5 ","o1":"'a'"}],"inputs":[["i1","Age","age"]],"outputs":[{"id":"o1","name":"G","field":"g"}],"executionMode":"loop","inputField":"xs"}},)"
    R"({"id":"sw","name":"Switch","type":"switchNode","content":["first",[["s1","a > 1"]]]},)"
    R"({"id":"ex","name":"Expr","type":"expressionNode","content":{"expressions":[["e","k","1 + 1"]],"passThrough":true}},)"
    R"({"id":"fn","name":"Fn","type":"functionNode","content":["source",false]},)"
    R"({"id":"cu","name":"Custom","type":"customNode","content":["kind",{"b":[1.5e3,null,true],"a":"\u00e9"}]},)"
    R"({"id":"out","name":"Out","type":"outputNode"})"
    R"(],"edges":[["e1","in","tbl",null],{"id":"e2","sourceId":"sw","targetId":"out","sourceHandle":"s1"}]})";

// Reads `text` both ways; whatever the outcome, it must be an orderly one, and a document that
// reads must survive the round trip.
void read_both_ways(const std::string& text) {
  // The text reader still has the text at hand, so each of its errors must say where it happened
  // as well as what went wrong.
  auto read = read_decision_content_json(text);
  if (read) {
    expect_round_trip(**read);
  } else {
    EXPECT_TRUE(read.error().has_position());
    EXPECT_FALSE(read.error().message.empty());
  }
  // The value path starts only when the text is JSON at all. The outcomes of the two readers are
  // not compared here, because damaged text can repeat a key, and a held value keeps only one of
  // the repeats.
  auto value = read_json_document(text);
  if (!value) {
    return;
  }
  auto from_value = read_decision_content_value(std::move(*value));
  if (from_value) {
    expect_round_trip(**from_value);
  } else {
    // A held value no longer knows which line and column it came from, so an error of the value
    // reader must not claim a position.
    EXPECT_FALSE(from_value.error().has_position());
  }
}

TEST(DecisionRobustness, SampleReads) {
  auto read = read_decision_content_json(sample_document);
  ASSERT_TRUE(read.has_value()) << read.error().display();
  // The tests below start from this text. If it stopped reading, every truncation would still
  // fail, but for the wrong reason, and the mutations would no longer begin from a good document.
  EXPECT_EQ((*read)->nodes.size(), 7u);
  expect_round_trip(**read);
}

TEST(DecisionRobustness, EveryTruncationFails) {
  const std::string text(sample_document);
  // The loop runs from the empty text to the text without its last byte. That byte is the brace
  // closing the document, so each prefix is incomplete JSON and must be refused.
  for (std::size_t length = 0; length < text.size(); ++length) {
    auto read = read_decision_content_json(std::string_view(text).substr(0, length));
    // This has to be an ASSERT: the lines below call error(), which is undefined on a result that
    // holds a value.
    ASSERT_FALSE(read.has_value()) << length;
    EXPECT_TRUE(read.error().has_position());
    EXPECT_EQ(read.error().line, 1u);
    // Columns count from 1, so an error at the end of a prefix stands at most one past its last
    // byte: the empty text may report column 1, and a prefix of 10 bytes at most column 11.
    EXPECT_LE(read.error().column, length + 1) << length << ": " << read.error().message;
  }
}

TEST(DecisionRobustness, MutatedBytes) {
  // The seed is fixed and the standard defines the sequence of mt19937, so a failing round comes
  // back the same on the next run.
  std::mt19937 random(20240611);
  const std::string original(sample_document);
  // The bytes are chosen to hurt: JSON punctuation, the characters of numbers, the letters of
  // true, false and null, a control character, and pieces of UTF-8. The bytes c3 and a9 form a
  // character only side by side, and ff occurs in no UTF-8 text.
  const std::string alphabet = "{}[],:\"\\ 0123456789-+.eEtrufalsn\x01\x80\xc3\xa9\xff";
  for (int round = 0; round < 3000; ++round) {
    std::string text = original;
    // One to four edits leave the greater part of the text intact, so a round can get past the
    // first few bytes before it meets the damage.
    const int edits = 1 + static_cast<int>(random() % 4);
    // An earlier edit may have erased text, so emptiness is checked before each one: the remainder
    // by text.size() below would otherwise divide by zero.
    for (int edit = 0; edit < edits && !text.empty(); ++edit) {
      const std::size_t at = random() % text.size();
      const char byte = alphabet[random() % alphabet.size()];
      switch (random() % 3) {
        case 0:
          text[at] = byte;
          break;
        case 1:
          text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), byte);
          break;
        default:
          // Removes one to eight bytes. The start is always inside the text, and erase stops at
          // the end by itself: asked for eight bytes at the last position, it removes one.
          text.erase(at, 1 + random() % 8);
          break;
      }
    }
    SCOPED_TRACE(text);
    read_both_ways(text);
  }
}

TEST(DecisionRobustness, RandomBytes) {
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    // Lengths run from 0 to 63, so the empty text is among the inputs.
    std::string text(random() % 64, '\0');
    for (char& byte : text) {
      // The cast keeps eight bits of the drawn number, so any byte can occur, zero included.
      byte = static_cast<char>(random());
    }
    read_both_ways(text);
  }
}

// Random values built from the document's own vocabulary, so that they get deep into the
// readers. Without repeated keys a value and its text must be accepted alike.
class DocumentGenerator {
 public:
  explicit DocumentGenerator(std::uint32_t seed) : random_(seed) {}

  // Each nested call gets depth - 1, and at depth 0 or below only the four scalar cases can be
  // picked, which is what ends the recursion. Above that the pick is 0 to 6, and since two of
  // those numbers build an object, objects come up twice as often as arrays.
  JsonValue value(int depth) {
    static const char* const keys[] = {"nodes",
                                       "edges",
                                       "id",
                                       "name",
                                       "type",
                                       "content",
                                       "schema",
                                       "source",
                                       "omitNodes",
                                       "key",
                                       "expressions",
                                       "value",
                                       "kind",
                                       "config",
                                       "rules",
                                       "inputs",
                                       "outputs",
                                       "hitPolicy",
                                       "field",
                                       "statements",
                                       "condition",
                                       "inputField",
                                       "outputPath",
                                       "executionMode",
                                       "passThrough",
                                       "sourceId",
                                       "targetId",
                                       "sourceHandle",
                                       "x"};
    static const char* const texts[] = {"inputNode",
                                        "outputNode",
                                        "functionNode",
                                        "decisionNode",
                                        "decisionTableNode",
                                        "expressionNode",
                                        "switchNode",
                                        "customNode",
                                        "first",
                                        "collect",
                                        "single",
                                        "loop",
                                        "",
                                        " ",
                                        "{}",
                                        "{\"type\":\"object\"}",
                                        "a > 1",
                                        "null"};
    const unsigned pick = random_() % (depth <= 0 ? 4 : 7);
    switch (pick) {
      case 0:
        return JsonValue(nullptr);
      case 1:
        return JsonValue(random_() % 2 == 0);
      case 2: {
        // The sample gives a node type as the number 4, so numbers can matter where a name is
        // expected. Whole, negative, fractional and exponent forms are all drawn.
        static const char* const numbers[] = {"0", "4", "7", "8", "-1", "1.5", "1e2"};
        return JsonValue(JsonNumber(numbers[random_() % std::size(numbers)]));
      }
      case 3:
        return JsonValue(texts[random_() % std::size(texts)]);
      case 4:
      case 5: {
        std::vector<JsonMember> members;
        const unsigned count = random_() % 6;
        for (unsigned index = 0; index < count; ++index) {
          // The braces evaluate from left to right, so the key is drawn before its value. The
          // fixed seed gives the same documents everywhere only while that order holds.
          members.push_back({keys[random_() % std::size(keys)], value(depth - 1)});
        }
        // The same key may have been drawn twice. The object keeps one of them, so the text later
        // written from it repeats no key and both readers see the same members.
        return JsonValue(JsonObject(std::move(members)));
      }
      default: {
        JsonArray elements;
        const unsigned count = random_() % 5;
        for (unsigned index = 0; index < count; ++index) {
          elements.push_back(value(depth - 1));
        }
        return JsonValue(std::move(elements));
      }
    }
  }

  // A document whose nodes and edges are random records.
  JsonValue document() {
    JsonArray nodes;
    // One bad node refuses the whole document, so there are at most two; with many nodes hardly
    // any document would read.
    const unsigned node_count = random_() % 3;
    for (unsigned index = 0; index < node_count; ++index) {
      std::vector<JsonMember> members = {{"id", JsonValue("n")}, {"name", JsonValue("N")}};
      // One node in eight has no type. The others get a scalar, which is sometimes the name of a
      // kind and sometimes null, a boolean or an unrelated text.
      if (random_() % 8 != 0) {
        members.push_back({"type", value(0)});
      }
      members.push_back({"content", value(4)});
      nodes.push_back(JsonValue(JsonObject(std::move(members))));
    }
    JsonArray edges;
    // Half of the documents have an empty edge list, since a random value seldom makes a good edge
    // and would hide what the nodes do.
    if (random_() % 2 == 0) {
      edges.push_back(value(2));
    }
    return JsonValue(JsonObject(std::vector<JsonMember>{{"nodes", JsonValue(std::move(nodes))},
                                                        {"edges", JsonValue(std::move(edges))}}));
  }

 private:
  std::mt19937 random_;
};

TEST(DecisionRobustness, ValueAndTextReadersAgree) {
  DocumentGenerator generator(99);
  int read_count = 0;
  for (int round = 0; round < 4000; ++round) {
    JsonValue document = generator.document();
    std::string text;
    // The text must be written first: the value reader below takes the document apart.
    write_json_text(document, text);
    SCOPED_TRACE(text);
    auto from_text = read_decision_content_json(text);
    auto from_value = read_decision_content_value(std::move(document));
    // If the readers disagree, exactly one of them holds an error, and the message shows that one:
    // when the text was read, it is the value reader that failed.
    ASSERT_EQ(from_text.has_value(), from_value.has_value())
        << (from_text ? from_value.error().display() : from_text.error().display());
    if (from_text) {
      ++read_count;
      // The assertion above makes both results hold a document here, so from_value may be
      // dereferenced after testing from_text alone.
      EXPECT_TRUE(**from_text == **from_value);
      expect_round_trip(**from_text);
    }
  }
  // The generator must reach documents that read, or the agreement above says little.
  EXPECT_GT(read_count, 100);
}

// A depth of 3 gives [[[]]]. The depth must be at least 1, as 0 gives an empty text, which is not
// JSON.
std::string nested_arrays(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// The value of nested_arrays(depth).
JsonValue nested_array_value(std::size_t depth) {
  // This is the innermost array and counts as the first level, so the loop starts at 1: for a
  // depth of 3 it wraps twice. Building from the inside out by moves needs no recursion, however
  // deep the value gets.
  JsonValue value{JsonArray{}};
  for (std::size_t level = 1; level < depth; ++level) {
    JsonArray wrapper;
    wrapper.push_back(std::move(value));
    value = JsonValue(std::move(wrapper));
  }
  return value;
}

std::string custom_with_config(std::string_view config) {
  // The final brace closes only the content; node_document closes the node, the list and the
  // document around it.
  return node_document(R"("type":"customNode","content":{"kind":"k","config":)" +
                       std::string(config) + "}");
}

// Built by moves only: an initializer list would copy, and a copy of a deep value recurses.
JsonValue custom_value_with_config(JsonValue config) {
  std::vector<JsonMember> content;
  content.push_back({"kind", JsonValue("k")});
  content.push_back({"config", std::move(config)});
  std::vector<JsonMember> node;
  node.push_back({"id", JsonValue("n")});
  node.push_back({"name", JsonValue("N")});
  node.push_back({"type", JsonValue("customNode")});
  node.push_back({"content", JsonValue(JsonObject(std::move(content)))});
  JsonArray nodes;
  nodes.push_back(JsonValue(JsonObject(std::move(node))));
  std::vector<JsonMember> document;
  document.push_back({"nodes", JsonValue(std::move(nodes))});
  document.push_back({"edges", JsonValue(JsonArray{})});
  return JsonValue(JsonObject(std::move(document)));
}

// The config stands inside four containers (document, node list, node, content).
constexpr std::size_t deepest_config = limits::max_value_depth - 4;

TEST(DecisionRobustness, DeepConfigIsRefusedOrderly) {
  // At 100000 levels, a reader that went down without counting could exhaust the stack. The exact
  // message shows that the budget stopped it and not some other error.
  auto from_text = read_decision_content_json(custom_with_config(nested_arrays(100000)));
  ASSERT_FALSE(from_text.has_value());
  EXPECT_EQ(from_text.error().message, "recursion limit exceeded");
  EXPECT_TRUE(from_text.error().has_position());

  auto from_value =
      read_decision_content_value(custom_value_with_config(nested_array_value(100000)));
  // The refused value is also destroyed within this test, so the run covers the release of 100000
  // nested arrays as well.
  ASSERT_FALSE(from_value.has_value());
  EXPECT_EQ(from_value.error().message, "recursion limit exceeded");
  EXPECT_FALSE(from_value.error().has_position());
}

TEST(DecisionRobustness, NestingLimitIsTheSameForBothReaders) {
  // The deepest accepted config and the one a single level deeper are tested as a pair. Together
  // they fix the exact limit, and a budget off by one in either reader fails one half.
  auto at_limit = read_decision_content_json(custom_with_config(nested_arrays(deepest_config)));
  ASSERT_TRUE(at_limit.has_value()) << at_limit.error().display();
  expect_round_trip(**at_limit);
  auto at_limit_value =
      read_decision_content_value(custom_value_with_config(nested_array_value(deepest_config)));
  ASSERT_TRUE(at_limit_value.has_value()) << at_limit_value.error().display();
  EXPECT_TRUE(**at_limit == **at_limit_value);

  auto beyond = read_decision_content_json(custom_with_config(nested_arrays(deepest_config + 1)));
  ASSERT_FALSE(beyond.has_value());
  EXPECT_EQ(beyond.error().message, "recursion limit exceeded");
  auto beyond_value =
      read_decision_content_value(custom_value_with_config(nested_array_value(deepest_config + 1)));
  ASSERT_FALSE(beyond_value.has_value());
  EXPECT_EQ(beyond_value.error().message, "recursion limit exceeded");
}

// A schema given as text is parsed with the budget left at its place, so that the document,
// written with the schema in place, still reads.
TEST(DecisionRobustness, SchemaTextNestingFitsTheWrittenDocument) {
  const auto schema_document = [](std::size_t depth) {
    // Brackets need no escaping inside a JSON string, so the nested arrays can be put between the
    // quotes as they are.
    return node_document(R"("type":"inputNode","content":{"schema":")" + nested_arrays(depth) +
                         "\"}");
  };
  auto deepest = read_decision_content_json(schema_document(deepest_config));
  ASSERT_TRUE(deepest.has_value()) << deepest.error().display();
  EXPECT_TRUE(std::get<InputNodeContent>((*deepest)->nodes[0]->kind).schema.has_value());
  expect_round_trip(**deepest);

  // One level more costs the schema but not the document: the text cannot be parsed within the
  // budget, so the node reads with no schema. A config of the same depth, given as JSON, refuses
  // the whole document.
  auto too_deep = read_decision_content_json(schema_document(deepest_config + 1));
  ASSERT_TRUE(too_deep.has_value()) << too_deep.error().display();
  EXPECT_FALSE(std::get<InputNodeContent>((*too_deep)->nodes[0]->kind).schema.has_value());

  // Going over the limit by far ends just as going over it by one does, so the parser of the
  // schema text has to stop at the budget too.
  auto far_too_deep = read_decision_content_json(schema_document(100000));
  ASSERT_TRUE(far_too_deep.has_value()) << far_too_deep.error().display();
  EXPECT_FALSE(std::get<InputNodeContent>((*far_too_deep)->nodes[0]->kind).schema.has_value());
}

TEST(DecisionRobustness, DeepUnknownMembers) {
  // Ignored members are still read as JSON, within the same budget.
  auto top =
      read_decision_content_json(R"({"x":)" + nested_arrays(100000) + R"(,"nodes":[],"edges":[]})");
  // The nested member comes before two good, empty lists, so its depth alone is what refuses the
  // document.
  ASSERT_FALSE(top.has_value());
  EXPECT_EQ(top.error().message, "recursion limit exceeded");
  // Here the ignored member stands inside a node, two containers further down than the one above,
  // and must still be counted.
  auto in_node = read_decision_content_json(
      node_document(R"("type":"inputNode","layout":)" + nested_arrays(100000)));
  ASSERT_FALSE(in_node.has_value());
  EXPECT_EQ(in_node.error().message, "recursion limit exceeded");
}

}  // namespace
}  // namespace qel::types

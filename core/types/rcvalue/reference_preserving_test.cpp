/*
 * Checks the reference form by its exact JSON text where counts fix the order of "$refs", and by
 * size, kind or round trip where a tie leaves it open. form_of() serializes a Variable into a
 * JsonValue and text_of() prints it. Resolver expands a form back to plain JSON, which
 * expect_round_trip() compares with the direct conversion of the same Variable.
 */
#include "core/types/rcvalue/reference_preserving.h"

#include <gtest/gtest.h>

#include "core/types/json/json_writer.h"
#include "core/types/rcvalue/rcvalue_writer.h"
#include "core/types/variable/trace_mode.h"
#include "core/types/variable/variable_json_reader.h"

namespace qel::types {
namespace {

// The text must parse, as the result is dereferenced without a check.
Variable value_of(std::string_view json) { return *variable_from_json_document(json); }

std::string text_of(const JsonValue& value) {
  std::string text;
  write_json_text(value, text);
  return text;
}

JsonValue form_of(const Variable& value) {
  auto form = reference_preserving_serialize(value);
  EXPECT_TRUE(form);
  return form ? rc_value_to_json_value(*form) : JsonValue();
}

// Reads the form back the way a consumer does: "@<n>" stands for "$refs"[n], "@@x" for "@x".
class Resolver {
 public:
  // Keeps a reference to the form and a pointer into it, so the form must outlive the Resolver.
  // Without "$refs" the pointer stays null, and then the form may hold no reference.
  explicit Resolver(const JsonValue& form) : form_(form) {
    if (const JsonValue* refs = form.as_object()->find("$refs")) {
      refs_ = refs->as_array();
    }
  }

  JsonValue root() const { return resolve(*form_.as_object()->find("$root")); }

 private:
  std::string resolve_text(const std::string& text, const JsonValue** shared) const {
    *shared = nullptr;
    // The doubled sign has to be tested first: "@@0" is the literal "@0", and the branch below
    // would take it for a reference.
    if (text.size() >= 2 && text[0] == '@' && text[1] == '@') {
      return text.substr(1);
    }
    if (text.size() >= 2 && text[0] == '@') {
      *shared = &(*refs_)[std::stoul(text.substr(1))];
    }
    return text;
  }

  JsonValue resolve(const JsonValue& value) const {
    if (const JsonString* text = value.as_string()) {
      const JsonValue* shared = nullptr;
      std::string resolved = resolve_text(*text, &shared);
      // Slots are in written form too and may name other slots, so they are resolved in turn: the
      // slot "@@home" gives "@home".
      return shared ? resolve(*shared) : JsonValue(std::move(resolved));
    }
    if (const JsonArray* array = value.as_array()) {
      JsonArray out;
      for (const JsonValue& element : *array) {
        out.push_back(resolve(element));
      }
      return JsonValue(std::move(out));
    }
    if (const JsonObject* object = value.as_object()) {
      JsonObject out;
      for (const JsonMember& member : *object) {
        const JsonValue* shared = nullptr;
        std::string key = resolve_text(member.key, &shared);
        if (shared != nullptr) {
          // A key's slot must hold a text. It is copied out before the temporary from resolve()
          // ends with this statement.
          key = *resolve(*shared).as_string();
        }
        out.insert(key, resolve(member.value));
      }
      return JsonValue(std::move(out));
    }
    return value;
  }

  const JsonValue& form_;
  const JsonArray* refs_ = nullptr;
};

// Comparing printed text means that member order has to survive as well as content. A mismatch
// prints the form.
void expect_round_trip(const Variable& value) {
  const JsonValue form = form_of(value);
  EXPECT_EQ(text_of(Resolver(form).root()), text_of(variable_to_json_value(value)))
      << text_of(form);
}

TEST(ReferencePreserving, NothingRepeatedGivesOnlyTheRoot) {
  EXPECT_EQ(text_of(form_of(value_of(R"({"a":[1,"two"],"b":true})"))),
            R"({"$root":{"a":[1,"two"],"b":true}})");
}

TEST(ReferencePreserving, EscapesTextsThatStartWithAnAtSign) {
  EXPECT_EQ(text_of(form_of(value_of(R"({"@home":"@","e":""})"))),
            R"({"$root":{"@@home":"@@","e":""}})");
  // "@home" has 5 bytes and occurs twice, so it just meets both limits.
  EXPECT_EQ(text_of(form_of(value_of(R"(["@home","@home"])"))),
            R"({"$refs":["@@home"],"$root":["@0","@0"]})");
}

TEST(ReferencePreserving, RepeatedKeysAreSharedWhateverTheirLength) {
  // The two objects are separate containers with one occurrence each; their key occurs twice and
  // is shared despite its 2 bytes.
  EXPECT_EQ(text_of(form_of(value_of(R"([{"id":1},{"id":2}])"))),
            R"({"$refs":["id"],"$root":[{"@0":1},{"@0":2}]})");
}

TEST(ReferencePreserving, SharesContainersByIdentityNotContent) {
  // The object is met twice, and so is its key inside it: both are shared, in an order that only
  // the tie between their equal counts decides.
  const Variable object = value_of(R"({"k":1})");
  const Variable twice = variable_from_array({object, object});
  const JsonValue form = form_of(twice);
  const JsonArray& root = *form.as_object()->find("$root")->as_array();
  ASSERT_EQ(root.size(), 2u);
  EXPECT_EQ(root[0], root[1]);
  EXPECT_EQ(form.as_object()->find("$refs")->as_array()->size(), 2u);
  expect_round_trip(twice);
  // Two containers with equal content stay apart; only their common key is shared.
  EXPECT_EQ(text_of(form_of(value_of(R"([{"k":1},{"k":1}])"))),
            R"({"$refs":["k"],"$root":[{"@0":1},{"@0":1}]})");
}

TEST(ReferencePreserving, ShortTextsAreSharedOnlyThroughASharedKey) {
  EXPECT_EQ(text_of(form_of(value_of(R"(["long text","long text","abcd","abcd"])"))),
            R"({"$refs":["long text"],"$root":["@0","@0","abcd","abcd"]})");
  // The keys alone bring "abcd" to a count of 2. The value text adds nothing to it, yet is
  // replaced by the same name.
  EXPECT_EQ(text_of(form_of(value_of(R"([{"abcd":1},{"abcd":2},"abcd"])"))),
            R"({"$refs":["abcd"],"$root":[{"@0":1},{"@0":2},"@0"]})");
}

TEST(ReferencePreserving, AContainerMetTwiceCountsItsContentsTwice) {
  const Variable inner = value_of(R"(["a long text"])");
  // The root counts 1, inner gets 2, and the text, held once by inner, takes over that 2.
  const JsonValue form = form_of(variable_from_array({inner, inner}));
  const JsonArray& refs = *form.as_object()->find("$refs")->as_array();
  ASSERT_EQ(refs.size(), 2u);
  // Whichever order the tie gives, the container refers to the text by its name.
  const bool text_first = refs[0].is_string();
  const JsonValue& text = refs[text_first ? 0 : 1];
  const JsonValue& list = refs[text_first ? 1 : 0];
  EXPECT_EQ(text_of(text), R"("a long text")");
  // The number in the name is the text's own position in "$refs".
  EXPECT_EQ(text_of(list), text_first ? R"(["@0"])" : R"(["@1"])");
  expect_round_trip(variable_from_array({inner, inner}));
}

// A dynamic value whose JSON form is a text well over the length limit, so length cannot be what
// keeps it out of "$refs".
class TextDate final : public DynamicVariable {
 public:
  void display(std::string& out) const override { out += "2024-03-01T10:00:00Z"; }
  std::string_view type_name() const override { return "date"; }
  JsonValue to_value() const override { return JsonValue("2024-03-01T10:00:00Z"); }
};

TEST(ReferencePreserving, DatesAreNeverShared) {
  const Variable date(make_dynamic<TextDate>());
  EXPECT_EQ(text_of(form_of(variable_from_array({date, date}))),
            R"({"$root":["2024-03-01T10:00:00Z","2024-03-01T10:00:00Z"]})");
}

TEST(ReferencePreserving, HigherCountsComeFirst) {
  // "bbbbb" counts 3 and "aaaaa" 2, so "bbbbb" takes slot 0 although it is met second.
  EXPECT_EQ(text_of(form_of(value_of(R"(["aaaaa","bbbbb","bbbbb","bbbbb","aaaaa"])"))),
            R"({"$refs":["bbbbb","aaaaa"],"$root":["@1","@0","@0","@0","@1"]})");
}

TEST(ReferencePreserving, HeavilySharedValuesTakeLinearTime) {
  // Each level holds the level below twice: expanded, the value has 2^80 leaves.
  Variable level = value_of(R"({"payload":"shared payload text"})");
  // With the innermost object this makes 81 objects. The outermost occurs once, which leaves 80
  // shared. Counts of the deepest levels go past 64 bits, so the total below also depends on them
  // saturating rather than wrapping to 0.
  for (int i = 0; i < 80; ++i) {
    VariableMap map;
    map.insert(shared_text("left"), level);
    map.insert(shared_text("right"), level);
    level = variable_from_map(std::move(map));
  }
  const JsonValue form = form_of(level);
  const JsonArray& refs = *form.as_object()->find("$refs")->as_array();
  // 80 shared levels, the keys left, right and payload, and the text.
  EXPECT_EQ(refs.size(), 84u);
}

TEST(ReferencePreserving, RoundTripsAMixedTrace) {
  // context is reached under two keys, so its "@x" counts twice and gets a slot, while the 2-byte
  // value "@y" is merely escaped. "name" and "Ada Lovelace" also recur outside it, in output.
  const Variable context = value_of(R"({"customer":{"name":"Ada Lovelace","tier":"gold"},"@x":"@y"})");
  VariableMap trace;
  trace.insert(shared_text("input"), context);
  trace.insert(shared_text("output"), value_of(R"({"name":"Ada Lovelace","ok":true})"));
  trace.insert(shared_text("again"), context);
  expect_round_trip(variable_from_map(std::move(trace)));
}

}  // namespace
}  // namespace qel::types

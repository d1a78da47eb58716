#include "core/types/variable/variable.h"

#include <gtest/gtest.h>

#include "core/types/variable/test_values.h"

namespace qel::types {
namespace {

using testing::display;
using testing::number_of;
using testing::value_of;

class FixedDynamic final : public DynamicVariable {
 public:
  explicit FixedDynamic(std::string text) : text_(std::move(text)) {}
  void display(std::string& out) const override { out += text_; }
  std::string_view type_name() const override { return "date"; }
  JsonValue to_value() const override { return JsonValue(JsonString(text_)); }

 private:
  std::string text_;
};

Variable dynamic_of(std::string text) {
  return Variable(make_dynamic<FixedDynamic>(std::move(text)));
}

TEST(VariableDisplay, WritesCompactTextKeepingScaleAndEscapingNothing) {
  VariableMap inner;
  inner.insert(shared_text("k"), Variable());
  VariableArray elements;
  elements.push_back(Variable(Decimal::from_int64(1)));
  elements.push_back(variable_from_str("a"));
  elements.push_back(variable_from_map(std::move(inner)));

  struct Case {
    Variable value;
    std::string expected;
  } cases[] = {
      {variable_from_array(std::move(elements)), R"([1,"a",{"k":null}])"},
      {variable_from_str("a\"b"), "\"a\"b\""},
      {variable_from_str("line\nbreak\\"), "\"line\nbreak\\\""},
      {number_of("2.50"), "2.50"},
      {number_of("0.05"), "0.05"},
      {number_of("100"), "100"},
      {Variable(Decimal().negated()), "-0"},
      {Variable(true), "true"},
      {Variable(), "null"},
      {value_of("[]"), "[]"},
      {value_of("{}"), "{}"},
      {value_of(R"([[1.0],{"a":[]}])"), R"([[1.0],{"a":[]}])"},
      {variable_from_array({dynamic_of("2024-01-02")}), "[2024-01-02]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(display(c.value), c.expected);
  }
}

TEST(VariableEquality, ComparesByValue) {
  struct Case {
    const char* left;
    const char* right;
    bool equal;
  } cases[] = {
      {"1", "1.000", true},
      {"-0", "0.0", true},
      {R"("1")", "1", false},
      {R"({"a":1,"b":[1,2]})", R"({"b":[1,2.0],"a":1})", true},
      {R"({"a":1})", R"({"a":1,"b":2})", false},
      {R"({"a":1,"b":2})", R"({"a":1,"c":2})", false},
      {"[1,2]", "[2,1]", false},
      {"[1]", "[1,1]", false},
      {"null", "false", false},
      {"true", "true", true},
      {R"("abc")", R"("abd")", false},
      {"[]", "{}", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(variable_equals(value_of(c.left), value_of(c.right)), c.equal)
        << c.left << " vs " << c.right;
    EXPECT_EQ(variable_equals(value_of(c.right), value_of(c.left)), c.equal)
        << c.right << " vs " << c.left;
  }
}

TEST(VariableEquality, DynamicValuesAreEqualOnlyToThemselves) {
  Variable date = dynamic_of("2024-01-02");
  EXPECT_TRUE(variable_equals(date, variable_shallow_clone(date)));
  EXPECT_FALSE(variable_equals(date, dynamic_of("2024-01-02")));
}

TEST(VariableTypeName, NamesEveryKind) {
  EXPECT_EQ(variable_type_name(Variable()), "null");
  EXPECT_EQ(variable_type_name(Variable(false)), "bool");
  EXPECT_EQ(variable_type_name(number_of("1")), "number");
  EXPECT_EQ(variable_type_name(variable_from_str("")), "string");
  EXPECT_EQ(variable_type_name(value_of("[]")), "array");
  EXPECT_EQ(variable_type_name(variable_empty_object()), "object");
  EXPECT_EQ(variable_type_name(dynamic_of("x")), "date");
}

TEST(VariableClone, ShallowClonesShareAndDepthClonesCopyContainers) {
  Variable original = value_of(R"([{"k":1}])");
  Variable shallow = variable_shallow_clone(original);
  Variable deep1 = variable_depth_clone(original, 1);
  Variable deep2 = variable_depth_clone(original, 2);

  (*original.as_array())->write()->push_back(Variable(true));
  EXPECT_EQ(display(shallow), R"([{"k":1},true])");
  EXPECT_EQ(display(deep1), R"([{"k":1}])");

  const Variable nested = (*(*original.as_array())->read())[0];
  (*nested.as_object())->write()->insert(shared_text("k"), Variable(false));
  EXPECT_EQ(display(deep1), R"([{"k":false}])");  // depth 1 shares the inner object
  EXPECT_EQ(display(deep2), R"([{"k":1}])");
}

TEST(VariableClone, SharingCostsOneReference) {
  Variable big = value_of(R"({"a":[1,2,3],"b":"text"})");
  const ObjectPtr& object = *big.as_object();
  EXPECT_EQ(object->reference_count(), 1u);
  Variable copy = big;
  EXPECT_EQ(object->reference_count(), 2u);
  EXPECT_EQ(*copy.as_object(), object);
}

TEST(VariableDepth, DeeplyNestedValuesAreWalkedWithoutOverflow) {
  constexpr int depth = 200000;
  Variable value;
  for (int i = 0; i < depth; ++i) {
    value = variable_from_array({std::move(value)});
  }
  const std::string text = display(value);
  EXPECT_EQ(text.size(), std::size_t{depth} * 2 + 4);
  EXPECT_TRUE(variable_equals(value, variable_depth_clone(value, 3)));
  // Dropping the value tears down 200,000 levels.
}

}  // namespace
}  // namespace qel::types

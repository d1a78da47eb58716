#include <gtest/gtest.h>

#include <string>

#include "core/js/quickjs_test_support.h"
#include "core/js/value_conversion.h"
#include "core/types/variable/variable_json_reader.h"

namespace qel::js {
namespace {

using testing::JsFixture;
using types::Decimal;
using types::Variable;

class VariableToJsTest : public JsFixture {
 protected:
  // Converts the value, stores it as the global `v` and answers what `check` evaluates to.
  bool holds(const Variable& value, const char* check) {
    std::expected<JsValue, JsError> converted = variable_to_js(context(), value);
    EXPECT_TRUE(converted.has_value());
    if (!converted) return false;
    JsValue global = JsValue::adopt(context(), JS_GetGlobalObject(context()));
    JS_SetPropertyStr(context(), global.get(), "v", converted->release());
    const JsValue answer = eval(check);
    EXPECT_FALSE(answer.is_exception()) << pending_message();
    return JS_IsBool(answer.get()) && JS_VALUE_GET_BOOL(answer.get());
  }

  static Variable json(std::string_view text) {
    return types::variable_from_json_document(text).value();
  }
  static Variable number(Decimal::Coefficient coefficient, std::uint32_t scale, bool negative) {
    return Variable(Decimal::from_parts(coefficient, scale, negative).value());
  }
  int tag_of(const Variable& value) {
    JsValue converted = variable_to_js(context(), value).value();
    return JS_VALUE_GET_TAG(converted.get());
  }
};

struct NumberCase {
  Decimal::Coefficient coefficient;
  std::uint32_t scale;
  bool negative;
  const char* check;
  int tag;
};

TEST_F(VariableToJsTest, NumbersArriveAsIntegersWhenTheyFit) {
  const NumberCase cases[] = {
      {110, 2, false, "v === 1.1", JS_TAG_FLOAT64},
      {2147483647, 0, false, "v === 2147483647", JS_TAG_INT},
      {2147483648, 0, true, "v === -2147483648", JS_TAG_INT},
      {2147483648, 0, false, "v === 2147483648", JS_TAG_FLOAT64},
      {0, 0, true, "Object.is(v, 0)", JS_TAG_INT},
      {500, 2, false, "v === 5", JS_TAG_INT},
      {3, 1, true, "v === -0.3", JS_TAG_FLOAT64},
      {1, 28, false, "Math.abs(v - 1e-28) < 1e-40", JS_TAG_FLOAT64},
      {(Decimal::Coefficient{1} << 96) - 1, 0, false, "v === 2 ** 96", JS_TAG_FLOAT64},
  };
  for (const NumberCase& row : cases) {
    SCOPED_TRACE(row.check);
    const Variable value = number(row.coefficient, row.scale, row.negative);
    EXPECT_TRUE(holds(value, row.check));
    EXPECT_EQ(tag_of(value), row.tag);
  }
}

TEST_F(VariableToJsTest, ContainersAndTextCopyThrough) {
  struct Case {
    const char* json;
    const char* check;
  };
  const Case cases[] = {
      {"null", "v === null"},
      {"true", "v === true"},
      {"\"a\\u0000b\"", "v.length === 3 && v.charCodeAt(1) === 0"},
      {"\"\\u00e9\\ud83d\\ude00\"", "v === '\\u00e9\\u{1F600}'"},
      {"[1, \"x\", null, [2]]", "JSON.stringify(v) === '[1,\"x\",null,[2]]'"},
      {"{\"a\": {\"b\": [true]}}", "v.a.b[0] === true && Object.keys(v).length === 1"},
      // Defined as JSON.parse defines it: "__proto__" is an own property, never the prototype.
      {"{\"__proto__\": {\"x\": 1}}",
       "v.x === undefined && Object.hasOwn(v, '__proto__') && v['__proto__'].x === 1 && "
       "Object.getPrototypeOf(v) === Object.prototype && Object.keys(v).length === 1"},
      {"{\"__proto__\": 5, \"y\": 2}",
       "Object.getPrototypeOf(v) === Object.prototype && v['__proto__'] === 5 && v.y === 2"},
      {"{\"__proto__\": null}", "Object.getPrototypeOf(v) === Object.prototype && v['__proto__'] === null"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.json);
    EXPECT_TRUE(holds(json(row.json), row.check));
  }
}

class FixedDate final : public types::DynamicVariable {
 public:
  void display(std::string& out) const override { out += "2024-01-02T03:04:05Z"; }
  std::string_view type_name() const override { return "date"; }
  types::JsonValue to_value() const override { return types::JsonValue(); }
};

TEST_F(VariableToJsTest, DynamicValuesArriveAsTheirDisplayText) {
  const Variable date(types::make_dynamic<FixedDate>());
  EXPECT_TRUE(holds(date, "v === '2024-01-02T03:04:05Z'"));
}

TEST_F(VariableToJsTest, RefusesDeepAndSelfContainingValues) {
  Variable deep = Variable(Decimal::from_int64(1));
  for (int i = 0; i < 128; ++i) deep = types::variable_from_array({deep});
  std::expected<JsValue, JsError> converted = variable_to_js(context(), deep);
  ASSERT_FALSE(converted.has_value());
  EXPECT_EQ(converted.error().kind(), JsError::Kind::Limit);
  EXPECT_EQ(pending_message(), "failed to convert a value nested deeper than 127 levels");

  Variable looped = types::variable_from_array({});
  const types::ArrayPtr array = *looped.as_array();
  array->write()->push_back(looped);
  converted = variable_to_js(context(), looped);
  ASSERT_FALSE(converted.has_value());
  EXPECT_EQ(pending_message(), "failed to convert a value that contains itself");
  array->write()->clear();  // a cycle of reference counts would never be freed
}

}  // namespace
}  // namespace qel::js

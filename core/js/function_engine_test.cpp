#include "core/js/function_engine.h"

#include <gtest/gtest.h>

#include "core/js/value_conversion.h"

namespace qel::js {
namespace {

TEST(FunctionEngine, ContextImportsThroughItsRegistryUnderItsLimits) {
  FunctionEngine engine = create_function_engine({}, JsRuntimeLimits{.memory_bytes = 32 << 20}).value();
  JSContext* context = engine.context->get();
  const auto entry = JsRuntime::enter(context);
  const std::string source =
      "import { z } from 'zod';\n"
      "export const parsed = z.array(z.number()).parse([1, 2]);\n"
      "let big = []; try { for (;;) big.push(new Array(1e5).fill(0)); } catch (e) { big = null; }\n"
      "export const survived = big === null;";
  JSValue declared = JS_Eval(context, source.c_str(), source.size(), "node:n",
                             JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_STRICT | JS_EVAL_FLAG_COMPILE_ONLY);
  ASSERT_FALSE(JS_IsException(declared));
  JS_FreeValue(context, declared);
  engine.registry->record_module_name("node:n");
  const JsValue promise = JsValue::adopt(context, JS_LoadModule(context, "", "node:n"));
  std::expected<types::Variable, JsError> exports = js_to_variable(context, promise.get());
  ASSERT_TRUE(exports.has_value()) << script_exception_error(context, exports.error());
  EXPECT_EQ(types::variable_display_text(*exports), "{\"parsed\":[1,2],\"survived\":true}");
}

}  // namespace
}  // namespace qel::js

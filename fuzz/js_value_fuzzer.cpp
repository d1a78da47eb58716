// JavaScript source through the engine binding: the first byte chooses a global script ('m' for a
// module that may import the bundled libraries), the rest is the source. The script runs under a
// small memory limit and a short time limit; its value (or its module namespace) is converted to
// a Variable and back, and a failure becomes a script error text. Whatever the source, each step
// gives a value or an orderly error, and no exception is left pending after the error text.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "core/js/function_interrupt_handler.h"
#include "core/js/js_runtime.h"
#include "core/js/module_registry.h"
#include "core/js/value_conversion.h"
#include "fuzz/support/fuzz_check.h"

namespace qel::fuzz {
namespace {

using namespace js;

// Enough for the libraries and ordinary scripts; a script that wants more fails quickly.
constexpr JsRuntimeLimits fuzz_limits{.memory_bytes = 48 << 20, .stack_bytes = 256 << 10};
constexpr std::uint64_t time_limit_millis = 200;

void check_failure(JSContext* context, const JsError& error) {
  const std::string text = script_exception_error(context, error);
  require(!text.empty(), "a failure has a text");
  require(!JS_HasException(context), "the error text takes the pending exception");
}

void run(std::string_view input) {
  if (input.empty()) return;
  const bool as_module = input.front() == 'm';
  const std::string source(input.substr(1));

  std::shared_ptr<JsRuntime> runtime = JsRuntime::create(fuzz_limits).value();
  ModuleRegistryPtr registry = new_module_registry();
  install_module_registry(*runtime, registry);
  runtime->set_interrupt_handler(FunctionInterruptHandler(FunctionInterruptHandler::Clock::now(),
                                                          time_limit_millis));
  std::unique_ptr<JsContext> owner = JsContext::create(runtime).value();
  JSContext* context = owner->get();
  const auto entry = JsRuntime::enter(context);

  JsValue result;
  if (as_module) {
    JSValue declared = JS_Eval(context, source.c_str(), source.size(), "node:fuzz",
                               JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_STRICT | JS_EVAL_FLAG_COMPILE_ONLY);
    if (JS_IsException(declared)) return check_failure(context, JsError::thrown());
    JS_FreeValue(context, declared);
    registry->record_module_name("node:fuzz");
    result = JsValue::adopt(context, JS_LoadModule(context, "", "node:fuzz"));
  } else {
    result = JsValue::adopt(context, JS_Eval(context, source.c_str(), source.size(), "<fuzz>",
                                             JS_EVAL_TYPE_GLOBAL));
  }
  if (result.is_exception()) return check_failure(context, JsError::thrown());

  std::expected<types::Variable, JsError> value = js_to_variable(context, result.get());
  if (!value) return check_failure(context, value.error());
  require(!JS_HasException(context), "a conversion that succeeds leaves nothing pending");

  std::expected<JsValue, JsError> back = variable_to_js(context, *value);
  if (!back) {
    // Only the engine running out of memory may refuse what a conversion produced.
    if (!back.error().is_thrown()) {
      fail("a converted value converts back", back.error().display_text());
    }
    return check_failure(context, back.error());
  }
  std::expected<types::Variable, JsError> again = js_to_variable(context, back->get());
  if (!again) check_failure(context, again.error());
}

}  // namespace
}  // namespace qel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qel::fuzz::run(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}

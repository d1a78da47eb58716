#pragma once

// A runtime with one context, and the few steps tests take on it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "core/js/js_runtime.h"
#include "core/js/js_value.h"

namespace qel::js::testing {

class JsFixture : public ::testing::Test {
 protected:
  explicit JsFixture(JsRuntimeLimits limits = {}) {
    runtime_ = JsRuntime::create(limits).value();
    context_ = JsContext::create(runtime_).value();
  }

  JSContext* context() const { return context_->get(); }
  JsRuntime& runtime() const { return *runtime_; }
  JsContext& js_context() const { return *context_; }

  // Evaluates a global script; the result may be the exception marker.
  JsValue eval(std::string_view source) {
    const auto entry = JsRuntime::enter(context());
    const std::string text(source);
    return JsValue::adopt(context(), JS_Eval(context(), text.c_str(), text.size(), "<test>",
                                             JS_EVAL_TYPE_GLOBAL));
  }

  // The `message` of the pending exception (taken out), or its string form when it has none.
  std::string pending_message() {
    const JsValue exception = take_exception(context());
    std::expected<JsValue, JsError> message = get_property(context(), exception.get(), "message");
    const JSValue shown = message && message->is_string() ? message->get() : exception.get();
    const char* text = JS_ToCString(context(), shown);
    std::string result = text != nullptr ? text : "<no text>";
    JS_FreeCString(context(), text);
    return result;
  }

  bool has_exception() const { return JS_HasException(context()); }

 private:
  std::shared_ptr<JsRuntime> runtime_;
  std::unique_ptr<JsContext> context_;
};

}  // namespace qel::js::testing

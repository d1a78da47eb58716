// A context makes Date, RegExp, the Map/Set family, the typed arrays and WeakRef only when code
// first reaches them. Code must not be able to tell: every context here is compared with one that
// makes every intrinsic up front, in the engine's own order.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/js/js_runtime.h"
#include "core/js/js_value.h"
#include "core/js/quickjs_test_support.h"
#include "core/types/limits.h"

namespace qel::js {
namespace {

using testing::JsFixture;

struct ContextDeleter {
  void operator()(JSContext* context) const { JS_FreeContext(context); }
};
using RawContext = std::unique_ptr<JSContext, ContextDeleter>;

// What the engine's JS_NewContext made before its intrinsics were lazy.
RawContext new_eager_context(JSRuntime* runtime) {
  JSContext* context = JS_NewContextRaw(runtime);
  JS_AddIntrinsicBaseObjects(context);
  JS_AddIntrinsicDate(context);
  JS_AddIntrinsicEval(context);
  JS_AddIntrinsicRegExp(context);
  JS_AddIntrinsicJSON(context);
  JS_AddIntrinsicProxy(context);
  JS_AddIntrinsicMapSet(context);
  JS_AddIntrinsicTypedArrays(context);
  JS_AddIntrinsicPromise(context);
  JS_AddIntrinsicBigInt(context);
  JS_AddIntrinsicWeakRef(context);
  JS_AddPerformance(context);
  return RawContext(context);
}

// The result's string form, or "throws " and the exception's.
std::string run(JSContext* context, std::string_view source) {
  const auto entry = JsRuntime::enter(context);
  const std::string text(source);
  JsValue result = JsValue::adopt(
      context, JS_Eval(context, text.c_str(), text.size(), "<test>", JS_EVAL_TYPE_GLOBAL));
  std::string prefix;
  if (result.is_exception()) {
    prefix = "throws ";
    result = take_exception(context);
  }
  const char* shown = JS_ToCString(context, result.get());
  std::string answer = prefix + (shown != nullptr ? shown : "<no text>");
  JS_FreeCString(context, shown);
  return answer;
}

// Every object reachable from globalThis through own data properties: each key with its
// attributes and kind, each function's name and length, each prototype, and an object met again
// by the path it was first met at.
constexpr std::string_view describe_globals = R"(
(() => {
  const seen = [], paths = [], lines = [];
  const walk = (value, path) => {
    const at = seen.indexOf(value);
    if (at >= 0) { lines.push(path + ' = ' + paths[at]); return; }
    seen.push(value); paths.push(path);
    const proto = Reflect.getPrototypeOf(value);
    const protoAt = seen.indexOf(proto);
    lines.push(path + ' proto ' + (proto === null ? 'null' : protoAt >= 0 ? paths[protoAt] : 'new'));
    for (const key of Reflect.ownKeys(value)) {
      const d = Reflect.getOwnPropertyDescriptor(value, key);
      const name = path + '.' + String(key);
      const flags = (d.writable ? 'w' : '-') + (d.enumerable ? 'e' : '-') + (d.configurable ? 'c' : '-');
      if ('get' in d) { lines.push(name + ' ' + flags + ' get ' + typeof d.get + ' set ' + typeof d.set); continue; }
      const v = d.value;
      if ((typeof v === 'object' && v !== null) || typeof v === 'function') {
        lines.push(name + ' ' + flags + ' ' + typeof v);
        walk(v, name);
      } else {
        lines.push(name + ' ' + flags + ' ' + typeof v + ' ' + (key === 'timeOrigin' ? '' : String(v)));
      }
    }
    if (proto !== null && seen.indexOf(proto) < 0) walk(proto, path + '.[[Prototype]]');
  };
  walk(globalThis, 'globalThis');
  return lines.join('\n');
})()
)";

class LazyIntrinsicsTest : public JsFixture {
 protected:
  // The answer of a fresh context of each kind.
  void expect_same_answer(std::string_view source) {
    SCOPED_TRACE(source);
    const std::unique_ptr<JsContext> lazy = JsContext::create(shared_runtime()).value();
    const RawContext eager = new_eager_context(runtime().get());
    EXPECT_EQ(run(lazy->get(), source), run(eager.get(), source));
  }

  std::shared_ptr<JsRuntime> shared_runtime() {
    if (!runtime_) runtime_ = JsRuntime::create().value();
    return runtime_;
  }

 private:
  std::shared_ptr<JsRuntime> runtime_;
};

TEST_F(LazyIntrinsicsTest, GlobalsAreThoseOfAContextMadeUpFront) {
  const RawContext eager = new_eager_context(runtime().get());
  const std::string expected = run(eager.get(), describe_globals);
  ASSERT_NE(expected.find("globalThis.Uint8Array.BYTES_PER_ELEMENT"), std::string::npos) << expected;
  EXPECT_EQ(run(context(), describe_globals), expected);
}

// Whatever code reaches first, and whatever it did before, it finds what an eager context holds.
TEST_F(LazyIntrinsicsTest, CodeFindsWhatAnEagerContextHolds) {
  const char* const sources[] = {
      "Object.getOwnPropertyNames(globalThis).join()",
      "typeof Map + typeof WeakRef + typeof Atomics + typeof DataView",
      "[Uint8Array === globalThis.Uint8Array, Object.getPrototypeOf(Int8Array) === "
      "Object.getPrototypeOf(Float64Array)].join()",
      // The typed arrays' toString is the original one, not what code put there since.
      "Array.prototype.toString = () => 'replaced'; "
      "[String(new Uint8Array([1, 2])), "
      "Object.getPrototypeOf(Uint8Array.prototype).toString === Array.prototype.toString].join()",
      "delete globalThis.Map; [typeof Map, typeof Set, 'Map' in globalThis].join()",
      "Object.defineProperty(globalThis, 'Set', { value: 7, enumerable: true }); "
      "[Set, Object.keys(globalThis).join()].join()",
      "globalThis.Date = 1; [Date, typeof WeakMap].join()",
      "Object.freeze(globalThis); [typeof Date, Object.isFrozen(globalThis), "
      "JSON.stringify(Object.getOwnPropertyDescriptor(globalThis, 'ArrayBuffer'))].join()",
      "[...new Map([[1, 'a'], [2, 'b']]).entries()].join() + [...new Set('abca')].join()",
      "new DataView(new ArrayBuffer(8)).setInt16(0, 258) ?? new Uint8Array(new ArrayBuffer(2))",
      "Atomics.add(new Int32Array(new SharedArrayBuffer(8)), 1, 5)",
      "const target = {}; [new WeakRef(target).deref() === target, "
      "typeof new FinalizationRegistry(() => {}).register].join()",
      "new Date(Date.UTC(2024, 1, 29)).toISOString()",
      // Regular expressions that code makes without naming RegExp.
      "[/a(b+)/.exec('xabbb')[1], /x/g.flags, Object.getPrototypeOf(/y/) === RegExp.prototype].join()",
      "['abcabc'.match('b.').index, 'abcabc'.search('c'), [...'a1b2'.matchAll('[0-9]')].join(), "
      "'a-b'.split(/-/).join('+'), 'aaa'.replace(/a/g, 'b')].join()",
      "RegExp = null; [/z/.test('z'), 'zz'.match('z').length, typeof RegExp].join()",
      "Object.getPrototypeOf('ab'.matchAll(/./g))[Symbol.toStringTag]",
      "Object.prototype.toString.call(new Float16Array(1)) + new BigInt64Array([5n])[0]",
      "class M extends Map { get size() { return -1; } } new M([[1, 1]]).size",
      "for (const name of ['Date', 'Map', 'Uint8Array', 'WeakRef']) globalThis[name] = undefined; "
      "Object.getOwnPropertyNames(globalThis).join()",
  };
  for (const char* source : sources) expect_same_answer(source);
}

// A group is made whole even when code has filled its memory, and the limit holds again after.
TEST_F(LazyIntrinsicsTest, CodeThatFilledItsMemoryStillFindsEveryGlobal) {
  const char* const globals[] = {"Date", "RegExp", "Map", "Uint8Array", "WeakRef"};
  for (const char* global : globals) {
    SCOPED_TRACE(global);
    const std::shared_ptr<JsRuntime> runtime = JsRuntime::create().value();
    const std::unique_ptr<JsContext> owner = JsContext::create(runtime).value();
    JSContext* js = owner->get();
    const auto entry = JsRuntime::enter(js);
    const JsValue global_object = JsValue::adopt(js, JS_GetGlobalObject(js));
    JSMemoryUsage usage;
    JS_ComputeMemoryUsage(runtime->get(), &usage);
    JS_SetMemoryLimit(runtime->get(), static_cast<std::size_t>(usage.malloc_size));
    const JsValue found = JsValue::adopt(js, JS_GetPropertyStr(js, global_object.get(), global));
    ASSERT_FALSE(found.is_exception()) << pending_message();
    EXPECT_TRUE(JS_IsConstructor(js, found.get()));
    const JsValue past_limit = JsValue::adopt(js, JS_NewObject(js));
    EXPECT_TRUE(past_limit.is_exception());
    JS_FreeValue(js, JS_GetException(js));

    JS_SetMemoryLimit(runtime->get(), types::limits::js_memory_limit);
    EXPECT_EQ(run(js, std::string("[typeof ") + global + ", " + global + " === globalThis." +
                          global + ", String(new Uint8Array([3])), new Map([[1, 2]]).get(1), " +
                          "new Date(0).getTime(), typeof new WeakRef({}).deref, /b+/.exec('abb')[0]].join()"),
              "function,true,3,2,0,function,bb");
  }
}

// The engine's functions that make such objects without code reaching a constructor make the
// group first, so the objects have their usual prototypes.
TEST_F(LazyIntrinsicsTest, ObjectsMadeByTheEngineHaveTheirPrototypes) {
  const auto entry = JsRuntime::enter(context());
  const JsValue global_object = JsValue::adopt(context(), JS_GetGlobalObject(context()));
  const std::uint8_t bytes[] = {1, 2, 3};
  JS_SetPropertyStr(context(), global_object.get(), "date", JS_NewDate(context(), 86400000));
  JS_SetPropertyStr(context(), global_object.get(), "buffer",
                    JS_NewArrayBufferCopy(context(), bytes, sizeof bytes));
  JS_SetPropertyStr(context(), global_object.get(), "array",
                    JS_NewUint8ArrayCopy(context(), bytes, sizeof bytes));
  EXPECT_EQ(run(context(), "[Object.getPrototypeOf(date) === Date.prototype, date.getUTCDate(), "
                           "buffer instanceof ArrayBuffer, buffer.byteLength, "
                           "array instanceof Uint8Array, array.join('')].join()"),
            "true,2,true,3,true,123");
}

}  // namespace
}  // namespace qel::js

#pragma once

// Owners of a QuickJS-ng runtime and of its contexts.
//
// A JsRuntime is pinned (the engine keeps a pointer to it for its callbacks) and shared by the
// contexts made on it, each of which keeps it alive, so a runtime always outlives its contexts.
// Everything here runs on the one thread that owns the runtime.

#include <quickjs.h>

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/js/js_error.h"
#include "core/js/js_value.h"
#include "core/js/runtime_heap.h"
#include "core/types/limits.h"

namespace qel::js {

struct JsRuntimeLimits {
  std::size_t memory_bytes = types::limits::js_memory_limit;
  std::size_t stack_bytes = types::limits::js_stack_limit;
};

// Asked by the engine from time to time while JavaScript runs; true interrupts it with the
// engine's uncatchable "interrupted" error.
using InterruptHandler = std::function<bool()>;
// (name of the importing module, or "" outside modules; requested name) → the module's name.
using ModuleResolver =
    std::function<std::expected<std::string, JsError>(std::string_view base, std::string_view name)>;
// (context, resolved name) → the module, filed in the context (the context owns it).
using ModuleLoader =
    std::function<std::expected<JSModuleDef*, JsError>(JSContext* context, std::string_view name)>;

class JsRuntime {
 public:
  static std::expected<std::shared_ptr<JsRuntime>, JsError> create(JsRuntimeLimits limits = {});
  // The JsRuntime of an engine runtime that this binding made, else null.
  static JsRuntime* of(JSRuntime* runtime) noexcept;
  static JsRuntime* of(JSContext* context) noexcept { return of(JS_GetRuntime(context)); }

  JsRuntime(const JsRuntime&) = delete;
  JsRuntime& operator=(const JsRuntime&) = delete;
  ~JsRuntime();

  JSRuntime* get() const noexcept { return runtime_; }
  const JsRuntimeLimits& limits() const noexcept { return limits_; }

  // Replaces the interrupt handler (the old one is released); clear removes it.
  void set_interrupt_handler(InterruptHandler handler);
  void clear_interrupt_handler();

  // The resolver and loader of every import made in this runtime's contexts. An error either
  // yields becomes a thrown Error whose message is the error's display text.
  void set_module_loader(ModuleResolver resolver, ModuleLoader loader);

  // Runs one job of the engine's job queue (promise reactions). Answers whether one was there;
  // the exception of a job that throws is dropped, as nothing awaits it.
  bool run_pending_job() { return run_pending_job(runtime_); }
  static bool run_pending_job(JSRuntime* runtime);
  bool has_pending_job() const noexcept;

  // Held while native code runs JavaScript. The outermost entry on the stack measures the
  // engine's stack allowance from the current frame: the limit, or less when the thread's stack
  // has less left, so that JavaScript recursion ends with the engine's own error before the
  // native stack does. Nested entries (JavaScript calling native code calling JavaScript) keep
  // the outer allowance.
  class Entry {
   public:
    explicit Entry(JsRuntime* runtime) noexcept;
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    ~Entry();

   private:
    JsRuntime* runtime_;
  };
  // Null-safe: a context of a foreign runtime enters nothing.
  static Entry enter(JSContext* context) noexcept { return Entry(of(context)); }

 private:
  JsRuntime(std::unique_ptr<RuntimeHeap> heap, JSRuntime* runtime, JsRuntimeLimits limits) noexcept;

  static int call_interrupt_handler(JSRuntime* runtime, void* opaque);
  static char* call_resolver(JSContext* context, const char* base, const char* name, void* opaque);
  static JSModuleDef* call_loader(JSContext* context, const char* name, void* opaque);

  std::unique_ptr<RuntimeHeap> heap_;  // outlives the engine runtime that allocates from it
  JSRuntime* runtime_;
  JsRuntimeLimits limits_;
  InterruptHandler interrupt_handler_;
  ModuleResolver resolver_;
  ModuleLoader loader_;
  int entry_depth_ = 0;
};

// One export of a native module: its name and its value.
struct NativeExport {
  std::string name;
  JsValue value;
};

class JsContext {
 public:
  // A full context: every standard built-in object. A context the engine cannot make is an
  // allocation failure.
  static std::expected<std::unique_ptr<JsContext>, JsError> create(
      std::shared_ptr<JsRuntime> runtime);
  // The JsContext of an engine context that this binding made, else null.
  static JsContext* of(JSContext* context) noexcept;

  JsContext(const JsContext&) = delete;
  JsContext& operator=(const JsContext&) = delete;
  ~JsContext();

  JSContext* get() const noexcept { return context_; }
  JsRuntime& runtime() const noexcept { return *runtime_; }

  // The object this context works for (the function runtime of an evaluation), for native
  // functions called from its JavaScript to find; null until set.
  void set_host(void* host) noexcept { host_ = host; }
  void* host() const noexcept { return host_; }

  // Declares a module made by native code: its exports are set when the engine evaluates it.
  // The context files and owns the module; a name holding a NUL fails with that error.
  std::expected<JSModuleDef*, JsError> new_native_module(std::string_view name,
                                                        std::vector<NativeExport> exports);

 private:
  JsContext(std::shared_ptr<JsRuntime> runtime, JSContext* context) noexcept;

  static int initialise_native_module(JSContext* context, JSModuleDef* module);

  std::shared_ptr<JsRuntime> runtime_;  // released after the context
  JSContext* context_;
  void* host_ = nullptr;
  // Exports of native modules declared but not yet evaluated; values are released before the
  // context, since the engine frees a context only when nothing refers into it.
  std::unordered_map<JSModuleDef*, std::vector<NativeExport>> pending_exports_;
};

// The name of a module record (the name it is filed under in its context).
std::string module_name_of(JSContext* context, JSModuleDef* module);

}  // namespace qel::js

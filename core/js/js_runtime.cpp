#include "core/js/js_runtime.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

#include "core/types/support/stack_growth.h"

// Added to the engine by core/js/engine_fixes.cmake.
extern "C" void JS_SetLazyIntrinsicRoom(JSRuntime* runtime, size_t bytes);

namespace qel::js {

std::expected<std::shared_ptr<JsRuntime>, JsError> JsRuntime::create(JsRuntimeLimits limits) {
  auto heap = std::make_unique<RuntimeHeap>();
  JSRuntime* runtime = JS_NewRuntime2(&RuntimeHeap::functions, heap.get());
  if (runtime == nullptr) return std::unexpected(JsError::allocation());
  std::shared_ptr<JsRuntime> owner(new JsRuntime(std::move(heap), runtime, limits));
  JS_SetRuntimeOpaque(runtime, owner.get());
  JS_SetMemoryLimit(runtime, limits.memory_bytes);
  JS_SetLazyIntrinsicRoom(runtime, types::limits::js_lazy_intrinsic_room);
  JS_SetMaxStackSize(runtime, limits.stack_bytes);
  return owner;
}

JsRuntime::JsRuntime(std::unique_ptr<RuntimeHeap> heap, JSRuntime* runtime,
                     JsRuntimeLimits limits) noexcept
    : heap_(std::move(heap)), runtime_(runtime), limits_(limits) {}

JsRuntime::~JsRuntime() {
  JS_SetInterruptHandler(runtime_, nullptr, nullptr);
  JS_FreeRuntime(runtime_);
}

JsRuntime* JsRuntime::of(JSRuntime* runtime) noexcept {
  return static_cast<JsRuntime*>(JS_GetRuntimeOpaque(runtime));
}

void JsRuntime::set_interrupt_handler(InterruptHandler handler) {
  interrupt_handler_ = std::move(handler);
  JS_SetInterruptHandler(runtime_, interrupt_handler_ ? &call_interrupt_handler : nullptr, this);
}

void JsRuntime::clear_interrupt_handler() {
  JS_SetInterruptHandler(runtime_, nullptr, nullptr);
  interrupt_handler_ = nullptr;
}

int JsRuntime::call_interrupt_handler(JSRuntime*, void* opaque) {
  auto* self = static_cast<JsRuntime*>(opaque);
  try {
    return self->interrupt_handler_ && self->interrupt_handler_() ? 1 : 0;
  } catch (...) {
    return 1;  // a handler that cannot answer stops the code rather than letting it run on
  }
}

void JsRuntime::set_module_loader(ModuleResolver resolver, ModuleLoader loader) {
  resolver_ = std::move(resolver);
  loader_ = std::move(loader);
  JS_SetModuleLoaderFunc(runtime_, &call_resolver, &call_loader, this);
}

char* JsRuntime::call_resolver(JSContext* context, const char* base, const char* name,
                               void* opaque) {
  auto* self = static_cast<JsRuntime*>(opaque);
  try {
    std::expected<std::string, JsError> resolved =
        self->resolver_ ? self->resolver_(base, name)
                        : std::unexpected(JsError::resolving(name, base));
    if (!resolved) {
      throw_message(context, resolved.error().display_text());
      return nullptr;
    }
    // The engine frees the name with its own allocator.
    auto* copy = static_cast<char*>(js_malloc(context, resolved->size() + 1));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, resolved->c_str(), resolved->size() + 1);
    return copy;
  } catch (...) {
    JS_ThrowOutOfMemory(context);
    return nullptr;
  }
}

JSModuleDef* JsRuntime::call_loader(JSContext* context, const char* name, void* opaque) {
  auto* self = static_cast<JsRuntime*>(opaque);
  try {
    std::expected<JSModuleDef*, JsError> module =
        self->loader_ ? self->loader_(context, name) : std::unexpected(JsError::loading(name));
    if (!module) {
      throw_message(context, module.error().display_text());
      return nullptr;
    }
    return *module;
  } catch (...) {
    JS_ThrowOutOfMemory(context);
    return nullptr;
  }
}

bool JsRuntime::run_pending_job(JSRuntime* runtime) {
  const Entry entry(of(runtime));
  JSContext* job_context = nullptr;
  const int ran = JS_ExecutePendingJob(runtime, &job_context);
  if (ran < 0 && job_context != nullptr) {
    JS_FreeValue(job_context, JS_GetException(job_context));
  }
  return ran != 0;
}

bool JsRuntime::has_pending_job() const noexcept { return JS_IsJobPending(runtime_); }

JsRuntime::Entry::Entry(JsRuntime* runtime) noexcept : runtime_(runtime) {
  if (runtime_ == nullptr || runtime_->entry_depth_++ > 0) return;
  const std::size_t left = types::remaining_stack();
  const std::size_t reserve = types::limits::js_stack_reserve;
  const std::size_t allowance =
      std::min(runtime_->limits_.stack_bytes, left > 2 * reserve ? left - reserve : reserve);
  JS_UpdateStackTop(runtime_->runtime_);
  JS_SetMaxStackSize(runtime_->runtime_, allowance);
}

JsRuntime::Entry::~Entry() {
  if (runtime_ != nullptr) --runtime_->entry_depth_;
}

std::expected<std::unique_ptr<JsContext>, JsError> JsContext::create(
    std::shared_ptr<JsRuntime> runtime) {
  JSContext* context = JS_NewContext(runtime->get());
  if (context == nullptr) return std::unexpected(JsError::allocation());
  std::unique_ptr<JsContext> owner(new JsContext(std::move(runtime), context));
  JS_SetContextOpaque(context, owner.get());
  return owner;
}

JsContext::JsContext(std::shared_ptr<JsRuntime> runtime, JSContext* context) noexcept
    : runtime_(std::move(runtime)), context_(context) {}

JsContext::~JsContext() {
  pending_exports_.clear();
  JS_FreeContext(context_);
}

JsContext* JsContext::of(JSContext* context) noexcept {
  return static_cast<JsContext*>(JS_GetContextOpaque(context));
}

std::expected<JSModuleDef*, JsError> JsContext::new_native_module(
    std::string_view name, std::vector<NativeExport> exports) {
  if (const std::size_t nul = name.find('\0'); nul != std::string_view::npos) {
    return std::unexpected(JsError::nul_byte(nul));
  }
  const std::string module_name(name);
  JSModuleDef* module = JS_NewCModule(context_, module_name.c_str(), &initialise_native_module);
  if (module == nullptr) return std::unexpected(JsError::thrown());
  for (const NativeExport& entry : exports) {
    if (entry.name.find('\0') != std::string::npos) {
      return std::unexpected(JsError::nul_byte(entry.name.find('\0')));
    }
    if (JS_AddModuleExport(context_, module, entry.name.c_str()) < 0) {
      return std::unexpected(JsError::thrown());
    }
  }
  pending_exports_.insert_or_assign(module, std::move(exports));
  return module;
}

int JsContext::initialise_native_module(JSContext* context, JSModuleDef* module) {
  JsContext* self = of(context);
  if (self == nullptr) return -1;
  auto found = self->pending_exports_.find(module);
  if (found == self->pending_exports_.end()) return 0;
  std::vector<NativeExport> exports = std::move(found->second);
  self->pending_exports_.erase(found);
  for (NativeExport& entry : exports) {
    // The engine takes the reference, also when it fails.
    if (JS_SetModuleExport(context, module, entry.name.c_str(), entry.value.release()) < 0) {
      return -1;
    }
  }
  return 0;
}

std::string module_name_of(JSContext* context, JSModuleDef* module) {
  const JSAtom atom = JS_GetModuleName(context, module);
  std::string name;
  if (const char* text = JS_AtomToCString(context, atom)) {
    name = text;
    JS_FreeCString(context, text);
  }
  JS_FreeAtom(context, atom);
  return name;
}

}  // namespace qel::js

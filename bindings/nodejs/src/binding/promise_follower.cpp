#include "bindings/nodejs/src/binding/promise_follower.h"

#include <optional>
#include <string_view>
#include <utility>

#include "bindings/nodejs/src/binding/js_property.h"
#include "bindings/nodejs/src/binding/js_string.h"
#include "bindings/nodejs/src/binding/module_instance.h"
#include "core/types/support/expected.h"

namespace qel::bindings {
namespace {

enum class Reaction { Fulfilled, Rejected, Dropped };

// (id, value): the reactions waiting under the number run, or, dropped, go unrun.
template <Reaction Kind>
napi_value react(napi_env env, napi_callback_info info) {
  std::size_t count = 2;
  napi_value arguments[2] = {};
  void* data = nullptr;
  if (napi_get_cb_info(env, info, &count, arguments, nullptr, &data) != napi_ok ||
      data == nullptr || count == 0) {
    return nullptr;
  }
  double number = -1;
  if (napi_get_value_double(env, arguments[0], &number) != napi_ok || !(number >= 0)) {
    return nullptr;
  }
  std::optional<PromiseReactions> reactions =
      static_cast<PromiseFollower*>(data)->take(static_cast<std::uint64_t>(number));
  if (!reactions) return nullptr;
  try {
    napi_value value = count > 1 ? arguments[1] : nullptr;
    if (value == nullptr && napi_get_undefined(env, &value) != napi_ok) return nullptr;
    if constexpr (Kind == Reaction::Fulfilled) {
      if (reactions->fulfilled) reactions->fulfilled(env, value);
    } else if constexpr (Kind == Reaction::Rejected) {
      if (reactions->rejected) reactions->rejected(string_form(env, value));
    }
  } catch (...) {
    // Out of memory while answering: dropping the reactions closes the answer's channel.
  }
  clear_pending_exception(env);
  return nullptr;
}

// Made once per environment, given the three native reactions; gives follow(thenable, id).
constexpr std::string_view follower_script = R"js((fulfilled, rejected, dropped) => {
  'use strict';
  const registry = new FinalizationRegistry(dropped);
  const call = Function.prototype.call;
  const register = call.bind(FinalizationRegistry.prototype.register);
  const unregister = call.bind(FinalizationRegistry.prototype.unregister);
  return (thenable, id) => {
    // Held by both reactions, so it is collected only once neither can run any more.
    const token = {};
    register(registry, token, id, token);
    thenable.then((value) => {
      unregister(registry, token);
      fulfilled(id, value);
    }).catch((reason) => {
      unregister(registry, token);
      rejected(id, reason);
    });
  };
})js";

}  // namespace

std::expected<void, ErrorValue> PromiseFollower::capture(napi_env env) {
  QEL_ASSIGN_OR_RETURN(napi_value factory,
                       run_own_script(env, follower_script, "Failed to create the promise follower"));
  napi_value reactions[3] = {};
  QEL_TRY(check(napi_create_function(env, "fulfilled", NAPI_AUTO_LENGTH,
                                     react<Reaction::Fulfilled>, this,
                                     &reactions[0]),
                "Failed to create a promise reaction"));
  QEL_TRY(check(napi_create_function(env, "rejected", NAPI_AUTO_LENGTH,
                                     react<Reaction::Rejected>, this, &reactions[1]),
                "Failed to create a promise reaction"));
  QEL_TRY(check(napi_create_function(env, "dropped", NAPI_AUTO_LENGTH,
                                     react<Reaction::Dropped>, this, &reactions[2]),
                "Failed to create a promise reaction"));
  napi_value nothing = nullptr;
  napi_value follow = nullptr;
  QEL_TRY(check(napi_get_undefined(env, &nothing), "Failed to create the promise follower"));
  QEL_TRY(check(napi_call_function(env, nothing, factory, 3, reactions, &follow),
                "Failed to create the promise follower"));
  QEL_TRY(check(napi_create_reference(env, follow, 1, &follow_),
                "Failed to keep the promise follower"));
  return {};
}

void PromiseFollower::release(napi_env env) noexcept {
  if (follow_ != nullptr) napi_delete_reference(env, std::exchange(follow_, nullptr));
  // What the reactions hold goes now, while the environment's instance still exists.
  auto dropped = std::move(waiting_);
}

std::expected<void, ErrorValue> PromiseFollower::follow(napi_env env, napi_value thenable,
                                                        PromiseReactions reactions) {
  const std::uint64_t id = next_id_++;
  waiting_.emplace(id, std::move(reactions));
  napi_value follow = nullptr;
  napi_value arguments[2] = {thenable, nullptr};
  napi_value nothing = nullptr;
  napi_value returned = nullptr;
  if (follow_ == nullptr || napi_get_reference_value(env, follow_, &follow) != napi_ok ||
      follow == nullptr ||
      napi_create_double(env, static_cast<double>(id), &arguments[1]) != napi_ok ||
      napi_get_undefined(env, &nothing) != napi_ok ||
      napi_call_function(env, nothing, follow, 2, arguments, &returned) != napi_ok) {
    // A reaction the thenable kept may still be called: it finds nothing under its number.
    waiting_.erase(id);
    return std::unexpected(own_error("Not a thenable"));
  }
  return {};
}

std::optional<PromiseReactions> PromiseFollower::take(std::uint64_t id) {
  auto found = waiting_.find(id);
  if (found == waiting_.end()) return std::nullopt;
  PromiseReactions reactions = std::move(found->second);
  waiting_.erase(found);
  return reactions;
}

std::expected<void, ErrorValue> follow_promise(napi_env env, napi_value thenable,
                                               PromiseReactions reactions) {
  ModuleInstance* instance = module_instance(env);
  if (instance == nullptr) return std::unexpected(own_error("The module is not initialised"));
  return instance->promise_follower().follow(env, thenable, std::move(reactions));
}

}  // namespace qel::bindings

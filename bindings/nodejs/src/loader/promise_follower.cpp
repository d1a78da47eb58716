#include "bindings/nodejs/src/loader/promise_follower.h"

#include <memory>
#include <utility>

#include "bindings/nodejs/src/binding/js_property.h"
#include "bindings/nodejs/src/binding/js_string.h"
#include "core/types/support/expected.h"

namespace qel::bindings {
namespace {

// Shared by the two native functions handed to JavaScript; each holds one reference, given back
// by the function's finalizer.
struct FollowState {
  PromiseReactions reactions;
  bool settled = false;
};

using StateReference = std::shared_ptr<FollowState>;

enum class Reaction { Fulfilled, Rejected };

template <Reaction Kind>
napi_value react(napi_env env, napi_callback_info info) {
  std::size_t count = 1;
  napi_value argument = nullptr;
  void* data = nullptr;
  if (napi_get_cb_info(env, info, &count, &argument, nullptr, &data) != napi_ok) return nullptr;
  if (count == 0 && napi_get_undefined(env, &argument) != napi_ok) return nullptr;
  const StateReference state = *static_cast<StateReference*>(data);
  if (state->settled) return nullptr;
  state->settled = true;
  PromiseReactions reactions = std::exchange(state->reactions, PromiseReactions{});
  try {
    // Dropped reactions (the chain could not be completed) stay silent.
    if constexpr (Kind == Reaction::Fulfilled) {
      if (reactions.fulfilled) reactions.fulfilled(env, argument);
    } else {
      if (reactions.rejected) reactions.rejected(string_form(env, argument));
    }
  } catch (...) {
    // Out of memory while answering: dropping the reactions closes the answer's channel.
  }
  clear_pending_exception(env);
  return nullptr;
}

std::expected<napi_value, ErrorValue> reaction_function(napi_env env, const char* name,
                                                        napi_callback callback,
                                                        const StateReference& state) {
  auto reference = std::make_unique<StateReference>(state);
  napi_value function = nullptr;
  QEL_TRY(check(napi_create_function(env, name, NAPI_AUTO_LENGTH, callback, reference.get(),
                                     &function),
                "Failed to create a promise reaction"));
  QEL_TRY(check(napi_add_finalizer(
                    env, function, reference.get(),
                    [](napi_env, void* data, void*) { delete static_cast<StateReference*>(data); },
                    nullptr, nullptr),
                "Failed to create a promise reaction"));
  reference.release();  // freed by the finalizer
  return function;
}

// Calls the callable property `name` of `target` with one argument.
std::expected<napi_value, ErrorValue> call_method(napi_env env, napi_value target, const char* name,
                                                  napi_value argument) {
  napi_value method = nullptr;
  QEL_TRY(check(napi_get_named_property(env, target, name, &method), "Failed to read a method"));
  napi_valuetype type = napi_undefined;
  QEL_TRY(check(napi_typeof(env, method, &type), "Failed to read a method"));
  if (type != napi_function) return std::unexpected(own_error("Not a thenable"));
  napi_value result = nullptr;
  QEL_TRY(check(napi_call_function(env, target, method, 1, &argument, &result),
                "Failed to call a method"));
  return result;
}

}  // namespace

std::expected<void, ErrorValue> follow_promise(napi_env env, napi_value thenable,
                                               PromiseReactions reactions) {
  auto state = std::make_shared<FollowState>(FollowState{std::move(reactions), false});
  // Until JavaScript holds the functions, failing here must drop the reactions at once.
  struct DropUnlessHanded {
    StateReference& state;
    bool handed = false;
    ~DropUnlessHanded() {
      if (!handed) state->reactions = PromiseReactions{};
    }
  } guard{state};
  QEL_ASSIGN_OR_RETURN(napi_value fulfilled,
                       reaction_function(env, "then", react<Reaction::Fulfilled>, state));
  QEL_ASSIGN_OR_RETURN(napi_value rejected,
                       reaction_function(env, "catch", react<Reaction::Rejected>, state));
  QEL_ASSIGN_OR_RETURN(napi_value chained, call_method(env, thenable, "then", fulfilled));
  QEL_TRY(call_method(env, chained, "catch", rejected));
  guard.handed = true;
  return {};
}

}  // namespace qel::bindings

#pragma once

// The asynchronous methods of QelEngine and QelDecision once their arguments are read: each
// returns its promise at once and runs its work off the JavaScript thread. Evaluations run on
// the pinned worker pool, the whole of one evaluation on one worker; lookups by key run on the
// binding layer's runtime. An evaluation of a decision whose nodes never wait runs on the
// JavaScript thread instead when that thread is free for it (binding/inline_runs.h); an
// evaluation by key calls the loader there at once. The outcome comes back to the JavaScript thread, where it resolves
// the promise (the response, a QelDecision) or rejects it; the safe forms resolve instead with
// {success: true, data} or {success: false, error}.

#include <node_api.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "bindings/nodejs/src/binding/context_text.h"
#include "bindings/nodejs/src/binding/error_value.h"
#include "bindings/nodejs/src/loader/decision_loader.h"
#include "bindings/nodejs/src/types/evaluate_options.h"
#include "core/engine/decision/decision.h"

namespace qel::bindings {

enum class ResultForm : std::uint8_t { Plain, Safe };

// A stop requested on `stop` (the caller went away) drops the evaluation: it does not start, or
// it ends at its next node or interrupt check, and its promise, if anyone still waits for it,
// rejects with "Hook timed out", as a cancelled task's does.
//
// The engine's loader as the JavaScript thread reaches it: its function, null without one or
// once it is gone.
struct LoaderHere {
  std::shared_ptr<DecisionLoader> loader;
  napi_value function = nullptr;
};

// Loads the key through the engine's loader, then evaluates. A failed load rejects with the
// loader error's display text as a JSON string literal.
std::expected<napi_value, ErrorValue> launch_engine_evaluation(
    napi_env env, std::shared_ptr<const engine::DecisionEngine> engine, const LoaderHere& loader,
    std::string key,
    ContextText context, std::optional<QelEvaluateOptions> options, ResultForm form,
    std::stop_token stop);

std::expected<napi_value, ErrorValue> launch_decision_evaluation(
    napi_env env, std::shared_ptr<const engine::Decision> decision, ContextText context,
    std::optional<QelEvaluateOptions> options, ResultForm form, std::stop_token stop);

// Resolves with a new QelDecision; a failed load rejects with "Failed to find decision with key
// = k" and the loader error as its cause.
std::expected<napi_value, ErrorValue> launch_get_decision(
    napi_env env, std::shared_ptr<const engine::DecisionEngine> engine, std::string key,
    ResultForm form);

}  // namespace qel::bindings

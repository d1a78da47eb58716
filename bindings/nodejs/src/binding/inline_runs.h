#pragma once

// When work may run on the JavaScript thread at once instead of on a worker. Handing an
// evaluation to a worker and its outcome back costs two thread wake-ups (tens of microseconds on
// a virtual machine), more than a small decision takes to evaluate; but a caller that issues many
// at once gains from the workers running them side by side, once they are awake. So work runs
// here only when nothing of the environment is in flight (no promise waits for a worker) and the
// work run here since the microtasks last ran took less than a worker takes to wake
// (limits::max_inline_burst_micros): a caller that awaits each outcome before asking for the
// next is served here every time; one that issues a burst before awaiting any has the burst's
// first few served here and the rest by the workers.

#include <node_api.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string_view>
#include <unordered_map>

#include "bindings/nodejs/src/binding/error_value.h"

namespace qel::bindings {

class SettleHub;

class InlineRuns {
 public:
  InlineRuns() noexcept = default;
  InlineRuns(const InlineRuns&) = delete;
  InlineRuns& operator=(const InlineRuns&) = delete;

  // At module load, before any script of the user's: takes queueMicrotask as it is then.
  std::expected<void, ErrorValue> capture(napi_env env);
  // When the environment goes.
  void release(napi_env env) noexcept;

  // JavaScript thread. `own` promises of the caller's that wait in the hub do not count.
  bool available(const SettleHub* hub, std::size_t own = 0) const noexcept;
  // JavaScript thread: work ran here, taking this long; counted until the microtasks next run.
  void note_run(napi_env env, std::chrono::nanoseconds took) noexcept;

  // For an expression or template source: as `available`, but a source that took longer here
  // than the thread may be held (limits::max_inline_evaluation_micros) twice in a row runs on
  // the workers from then on, and one that ran here once in less time than a hand-over costs this thread
  // (limits::max_cheap_inline_run_nanos) runs here within a burst too, as long as nothing waits
  // for a worker. Sources are remembered by a hash, a bounded number of them: a collision or a
  // forgotten source only moves a call between threads.
  bool available_for(const SettleHub* hub, std::string_view source) const;
  void note_time(std::string_view source, std::chrono::nanoseconds took);

 private:
  static napi_value microtasks_ran(napi_env env, napi_callback_info info);

  struct SourceRecord {
    bool cheap = false;
    std::uint8_t long_runs_in_a_row = 0;
  };
  std::unordered_map<std::uint64_t, SourceRecord> sources_;
  std::chrono::nanoseconds spent_since_microtasks_{0};
  bool reset_queued_ = false;
  napi_ref queue_microtask_ = nullptr;
  napi_ref reset_ = nullptr;
};

// The environment's runs when the calling thread is free for one now, `own` promises of the
// caller's waiting in the hub not counted; null otherwise.
InlineRuns* free_inline_runs(napi_env env, std::size_t own = 0);
// The same for an expression or template source (available_for).
InlineRuns* free_inline_runs(napi_env env, std::string_view source);

}  // namespace qel::bindings

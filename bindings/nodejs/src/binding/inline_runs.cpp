/*
 * Decides whether work may run on the JavaScript thread and keeps the records behind that
 * decision. capture has to succeed first, as without its reset function both availability tests
 * answer no. free_inline_runs then hands out the InlineRuns if the test passes, and the time the
 * work took comes back through note_run, which adds to the time spent, and note_time, which
 * updates the record of one source. microtasks_ran, queued by note_run as a microtask, sets the
 * time spent back to zero.
 */
#include "bindings/nodejs/src/binding/inline_runs.h"

#include <algorithm>
#include <utility>

#include "bindings/nodejs/src/binding/module_instance.h"
#include "bindings/nodejs/src/binding/settle_hub.h"
#include "core/types/limits.h"
#include "core/types/support/expected.h"
#include "core/types/support/siphash.h"

namespace qel::bindings {

std::expected<void, ErrorValue> InlineRuns::capture(napi_env env) {
  napi_value global = nullptr;
  napi_value queue = nullptr;
  napi_value reset = nullptr;
  QEL_TRY(check(napi_get_global(env, &global), "Failed to read a built-in"));
  QEL_TRY(check(napi_get_named_property(env, global, "queueMicrotask", &queue),
                "Failed to read a built-in"));
  // The function carries a bare `this`, so the object must stay at its address for as long as a
  // queued reset can still run.
  QEL_TRY(check(napi_create_function(env, "microtasksRan", NAPI_AUTO_LENGTH, microtasks_ran, this,
                                     &reset),
                "Failed to create a built-in"));
  QEL_TRY(check(napi_create_reference(env, queue, 1, &queue_microtask_),
                "Failed to keep a built-in"));
  // Kept last, so a non-null reset_ means that the whole capture succeeded; the availability tests
  // rely on that.
  QEL_TRY(check(napi_create_reference(env, reset, 1, &reset_), "Failed to keep a built-in"));
  return {};
}

void InlineRuns::release(napi_env env) noexcept {
  for (napi_ref* reference : {&queue_microtask_, &reset_}) {
    // Nulling each reference makes a second release harmless, and available answers false from
    // here on.
    if (*reference != nullptr) napi_delete_reference(env, std::exchange(*reference, nullptr));
  }
}

namespace {

constexpr std::chrono::microseconds burst_budget(types::limits::max_inline_burst_micros);

}  // namespace

bool InlineRuns::available(const SettleHub* hub, std::size_t own) const noexcept {
  // With own = 1 and one promise waiting, 1 <= 1 holds and work may run here; a second waiting
  // promise rules it out. The budget looks at time already spent, not at the run to come, so the
  // last run admitted may overshoot it.
  return reset_ != nullptr && (hub == nullptr || hub->waiting() <= own) &&
         spent_since_microtasks_ < burst_budget;
}

void InlineRuns::note_run(napi_env env, std::chrono::nanoseconds took) noexcept {
  spent_since_microtasks_ += took;
  // One queued reset covers every run up to the next microtasks; later runs just add to the sum
  // until microtasks_ran lowers the flag.
  if (reset_queued_) return;
  napi_value queue = nullptr;
  napi_value reset = nullptr;
  napi_value nothing = nullptr;
  napi_value returned = nullptr;
  // Unqueued, the time is forgotten: the next call may run here as well, which costs a burst its
  // parallel runs and nothing else.
  if (napi_get_reference_value(env, queue_microtask_, &queue) != napi_ok ||
      napi_get_reference_value(env, reset_, &reset) != napi_ok ||
      napi_get_undefined(env, &nothing) != napi_ok ||
      napi_call_function(env, nothing, queue, 1, &reset, &returned) != napi_ok) {
    napi_value ignored = nullptr;
    // The failed call may have left an exception, which would otherwise surface in the caller's
    // unrelated work.
    napi_get_and_clear_last_exception(env, &ignored);
    spent_since_microtasks_ = std::chrono::nanoseconds(0);
    return;
  }
  // Raised only once the reset is really queued: with the flag up and no reset coming, the time
  // spent would never return to zero.
  reset_queued_ = true;
}

namespace {

// More distinct sources than a program runs in turn; past it the record starts afresh.
constexpr std::size_t max_recorded_sources = 4096;

std::uint64_t source_hash(std::string_view source) {
  // Drawn once and then kept, because note_time and available_for must hash a source with the same
  // seed for its record to be found.
  static const types::HashSeed seed = types::next_map_seed();
  return types::siphash13(seed, source);
}

}  // namespace

bool InlineRuns::available_for(const SettleHub* hub, std::string_view source) const {
  if (reset_ == nullptr || (hub != nullptr && hub->waiting() != 0)) return false;
  const auto found = sources_.find(source_hash(source));
  const bool within_budget = spent_since_microtasks_ < burst_budget;
  if (found == sources_.end()) return within_budget;
  // Tested before `cheap`, so two long runs in a row outweigh an earlier fast one.
  if (found->second.long_runs_in_a_row >= 2) return false;
  return found->second.cheap || within_budget;
}

void InlineRuns::note_time(std::string_view source, std::chrono::nanoseconds took) {
  const bool long_run =
      took > std::chrono::microseconds(types::limits::max_inline_evaluation_micros);
  // Its fastest run decides whether it is cheap: a run slowed by a busy processor or cold caches
  // (the first after a burst on the workers takes several times the others) says nothing of it.
  const bool cheap = took < std::chrono::nanoseconds(types::limits::max_cheap_inline_run_nanos);
  const std::uint64_t hash = source_hash(source);
  auto found = sources_.find(hash);
  if (found == sources_.end()) {
    // A record of such a run would hold just the defaults, and available_for treats those exactly
    // like a missing record, so no slot is used up.
    if (!long_run && !cheap) return;
    if (sources_.size() >= max_recorded_sources) sources_.clear();
    found = sources_.try_emplace(hash).first;
  }
  SourceRecord& record = found->second;
  // Once set, it stays set until the sources are cleared; a later slow run does not undo it.
  record.cheap = record.cheap || cheap;
  // Stops at 2, the threshold available_for tests: three long runs count 1, 2, 2, and a run that
  // is not long returns it to 0.
  record.long_runs_in_a_row = long_run ? std::min<std::uint8_t>(record.long_runs_in_a_row + 1, 2) : 0;
}

namespace {

// The environment's runs and its hub, while its runtime is up.
template <class Available>
InlineRuns* live_runs_if(napi_env env, Available available) {
  ModuleInstance* instance = module_instance(env);
  if (instance == nullptr || instance->runtime() == nullptr) return nullptr;
  InlineRuns& runs = instance->inline_runs();
  return available(runs, instance->settle_hub()) ? &runs : nullptr;
}

}  // namespace

InlineRuns* free_inline_runs(napi_env env, std::size_t own) {
  return live_runs_if(env, [own](const InlineRuns& runs, const SettleHub* hub) {
    return runs.available(hub, own);
  });
}

InlineRuns* free_inline_runs(napi_env env, std::string_view source) {
  return live_runs_if(env, [source](const InlineRuns& runs, const SettleHub* hub) {
    return runs.available_for(hub, source);
  });
}

napi_value InlineRuns::microtasks_ran(napi_env env, napi_callback_info info) {
  void* data = nullptr;
  // `data` is the InlineRuns that capture gave to napi_create_function.
  if (napi_get_cb_info(env, info, nullptr, nullptr, nullptr, &data) == napi_ok && data != nullptr) {
    auto* runs = static_cast<InlineRuns*>(data);
    runs->spent_since_microtasks_ = std::chrono::nanoseconds(0);
    runs->reset_queued_ = false;
  }
  return nullptr;
}

}  // namespace qel::bindings

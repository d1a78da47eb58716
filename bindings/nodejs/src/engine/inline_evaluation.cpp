#include "bindings/nodejs/src/engine/inline_evaluation.h"

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <chrono>
#include <exception>
#include <utility>


namespace qel::bindings {
namespace {

// Runs the evaluation's coroutines; one per thread, reused, since the JavaScript thread of each
// environment is its own.
asio::io_context& inline_context() {
  thread_local asio::io_context context{1};
  return context;
}

}  // namespace

bool may_evaluate_inline(const engine::DecisionPlan& plan) noexcept {
  return !plan.may_wait() && !plan.ran_long();
}

InlineOutcome evaluate_inline(const engine::DecisionPlan& plan,
                              asio::awaitable<engine::EvaluationResponse> evaluation) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  std::optional<engine::EvaluationResponse> outcome;
  asio::io_context& context = inline_context();
  asio::co_spawn(context, std::move(evaluation),
                 [&outcome](std::exception_ptr error, engine::EvaluationResponse result) {
                   if (!error) outcome.emplace(std::move(result));
                 });
  context.run();
  context.restart();
  const std::chrono::nanoseconds took = Clock::now() - start;
  plan.note_inline_time(took);
  return InlineOutcome{std::move(outcome), took};
}

}  // namespace qel::bindings

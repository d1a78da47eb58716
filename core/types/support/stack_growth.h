#pragma once

// Deep recursion without stack overflow.
//
// Recursive walks (over deep values, the expression parser, the compiler) wrap each level in
// `with_stack_growth`. While enough of the current stack is left this costs one comparison of the
// frame address against a per-thread limit; once the red zone is reached the rest of the walk
// continues on a fresh segment, and a walk that keeps going deeper chains as many segments as it
// needs. The per-thread limit always describes the stack or segment the thread is running on.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace qel::types {

// Bytes left below the current frame on the stack or segment the thread is running on.
std::size_t remaining_stack() noexcept;

namespace detail {

// Frames at or below this address are in the red zone. The all-ones value means "not yet known on
// this thread", which sends the first call of every thread down the slow path to find out.
inline constexpr std::uintptr_t stack_limit_unknown = ~std::uintptr_t{0};
inline constinit thread_local std::uintptr_t stack_switch_below = stack_limit_unknown;

inline std::uintptr_t current_frame_address() noexcept {
  return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

// The slow path: learns the thread's stack bounds when they are not known yet and answers whether
// `frame` is in the red zone.
bool stack_is_low(std::uintptr_t frame) noexcept;

// Runs `body(state)` on a fresh segment and returns on the original stack once it is done; an
// exception thrown by `body` is carried across and rethrown here.
void run_on_fresh_segment(void (*body)(void*), void* state);

template <class Work>
std::invoke_result_t<Work> run_on_segment(Work&& work) {
  using Result = std::invoke_result_t<Work>;
  if constexpr (std::is_void_v<Result>) {
    auto body = [&work] { std::forward<Work>(work)(); };
    run_on_fresh_segment([](void* state) { (*static_cast<decltype(body)*>(state))(); }, &body);
  } else if constexpr (std::is_reference_v<Result>) {
    std::remove_reference_t<Result>* result = nullptr;
    auto body = [&work, &result] { result = std::addressof(std::forward<Work>(work)()); };
    run_on_fresh_segment([](void* state) { (*static_cast<decltype(body)*>(state))(); }, &body);
    return static_cast<Result>(*result);
  } else {
    std::optional<Result> result;
    auto body = [&work, &result] { result.emplace(std::forward<Work>(work)()); };
    run_on_fresh_segment([](void* state) { (*static_cast<decltype(body)*>(state))(); }, &body);
    return std::move(*result);
  }
}

template <class Work>
std::invoke_result_t<Work> run_grown(Work&& work) {
  if (!stack_is_low(current_frame_address())) {
    return std::forward<Work>(work)();
  }
  return run_on_segment(std::forward<Work>(work));
}

}  // namespace detail

// Runs `work` and returns what it returns (void allowed): on the current stack when more than the
// red zone is left, else on a fresh segment. Works on every thread and nests to any depth. A
// result that is not a reference is moved out of the segment, so it must be move-constructible.
template <class Work>
decltype(auto) with_stack_growth(Work&& work) {
  if (detail::current_frame_address() > detail::stack_switch_below) [[likely]] {
    return std::forward<Work>(work)();
  }
  return detail::run_grown(std::forward<Work>(work));
}

// Runs `work` where at least `headroom` bytes of stack are left: on the current stack when they
// are, else on a fresh segment. For code that recurses out of our sight (a library's own
// recursion) and so cannot grow the stack level by level. `headroom` must stay well below the
// segment size.
template <class Work>
decltype(auto) with_stack_headroom(std::size_t headroom, Work&& work) {
  if (remaining_stack() >= headroom) {
    return std::forward<Work>(work)();
  }
  return detail::run_on_segment(std::forward<Work>(work));
}

}  // namespace qel::types

#include "core/types/support/stack_growth.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <boost/context/fiber.hpp>
#include <boost/context/protected_fixedsize_stack.hpp>
#include <boost/context/stack_context.hpp>
#include <boost/context/stack_traits.hpp>
#include <exception>

#include "core/types/limits.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace qel::types {
namespace detail {
namespace {

namespace context = boost::context;

// Every frame at or below the returned address is in the red zone of a stack whose lowest usable
// byte is `low`.
std::uintptr_t switch_limit_above(std::uintptr_t low) noexcept {
  return low + limits::stack_red_zone;
}

// Makes every call on this thread's own stack continue on a segment; used when the bounds of the
// thread's stack cannot be found, since segments always have known bounds.
constexpr std::uintptr_t always_switch = stack_limit_unknown - 1;

// Lowest usable address of the main thread's stack when the thread attributes are unavailable. The
// kernel keeps arguments and environment within a quarter of the stack limit, so assuming only half
// the limit below the first frame that asks stays inside the real stack.
std::uintptr_t main_thread_low_from_rlimit(std::uintptr_t frame) noexcept {
  rlimit limit{};
  if (::getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return 0;
  }
  const std::uintptr_t usable = static_cast<std::uintptr_t>(limit.rlim_cur) / 2;
  return frame > usable ? frame - usable : 0;
}

std::uintptr_t find_thread_switch_limit(std::uintptr_t frame) noexcept {
  pthread_attr_t attributes;
  if (::pthread_getattr_np(::pthread_self(), &attributes) == 0) {
    void* stack_address = nullptr;
    std::size_t stack_size = 0;
    std::size_t guard_size = 0;
    const bool found = ::pthread_attr_getstack(&attributes, &stack_address, &stack_size) == 0;
    if (::pthread_attr_getguardsize(&attributes, &guard_size) != 0) {
      guard_size = 0;
    }
    ::pthread_attr_destroy(&attributes);
    if (found && stack_address != nullptr) {
      return switch_limit_above(reinterpret_cast<std::uintptr_t>(stack_address) + guard_size);
    }
  }
  if (::getpid() == static_cast<pid_t>(::syscall(SYS_gettid))) {
    if (const std::uintptr_t low = main_thread_low_from_rlimit(frame); low != 0) {
      return switch_limit_above(low);
    }
  }
  return always_switch;
}

// A guard-paged segment that tells its user where it lies: the segment's bounds become the
// thread's limit while work runs on it.
class RecordedSegment {
 public:
  explicit RecordedSegment(context::stack_context& record)
      : stack_(limits::stack_segment_size), record_(&record) {}

  context::stack_context allocate() {
    *record_ = stack_.allocate();
    return *record_;
  }

  void deallocate(context::stack_context& segment) noexcept {
#if defined(__SANITIZE_ADDRESS__)
    // The segment's entry frames never return, so their poisoned shadow stays behind; a later
    // mapping at the same addresses (another segment, on any thread) must not inherit it.
    ASAN_UNPOISON_MEMORY_REGION(static_cast<char*>(segment.sp) - segment.size, segment.size);
#endif
    stack_.deallocate(segment);
  }

 private:
  context::protected_fixedsize_stack stack_;
  context::stack_context* record_;
};

// Lowest usable address of a segment: the protected stack keeps its lowest page as a guard page.
std::uintptr_t segment_low(const context::stack_context& segment) noexcept {
  return reinterpret_cast<std::uintptr_t>(segment.sp) - segment.size +
         context::stack_traits::page_size();
}

}  // namespace

bool stack_is_low(std::uintptr_t frame) noexcept {
  if (stack_switch_below == stack_limit_unknown) {
    stack_switch_below = find_thread_switch_limit(frame);
  }
  return frame <= stack_switch_below;
}

void run_on_fresh_segment(void (*body)(void*), void* state) {
  const std::uintptr_t outer_limit = stack_switch_below;
  context::stack_context segment{};
  std::exception_ptr failure;

#if defined(__SANITIZE_ADDRESS__)
  void* outer_fake_stack = nullptr;
#endif

  context::fiber on_segment(
      std::allocator_arg, RecordedSegment(segment), [&](context::fiber&& caller) {
#if defined(__SANITIZE_ADDRESS__)
        const void* caller_bottom = nullptr;
        std::size_t caller_size = 0;
        __sanitizer_finish_switch_fiber(nullptr, &caller_bottom, &caller_size);
#endif
        stack_switch_below = switch_limit_above(segment_low(segment));
        // Nothing may unwind past the segment's entry; the failure is rethrown on the caller's
        // stack instead.
        try {
          body(state);
        } catch (...) {
          failure = std::current_exception();
        }
#if defined(__SANITIZE_ADDRESS__)
        // The segment is done for good: a null save slot lets the sanitizer drop its bookkeeping.
        __sanitizer_start_switch_fiber(nullptr, caller_bottom, caller_size);
#endif
        return std::move(caller);
      });

#if defined(__SANITIZE_ADDRESS__)
  const std::uintptr_t low = segment_low(segment);
  __sanitizer_start_switch_fiber(&outer_fake_stack, reinterpret_cast<const void*>(low),
                                 reinterpret_cast<std::uintptr_t>(segment.sp) - low);
#endif
  std::move(on_segment).resume();
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_finish_switch_fiber(outer_fake_stack, nullptr, nullptr);
#endif

  stack_switch_below = outer_limit;
  if (failure) {
    std::rethrow_exception(failure);
  }
}

}  // namespace detail

std::size_t remaining_stack() noexcept {
  const std::uintptr_t frame = detail::current_frame_address();
  detail::stack_is_low(frame);  // learns the bounds on a thread's first call
  const std::uintptr_t limit = detail::stack_switch_below;
  if (limit == detail::always_switch) {
    return 0;
  }
  const std::uintptr_t low = limit - limits::stack_red_zone;
  return frame > low ? frame - low : 0;
}

}  // namespace qel::types

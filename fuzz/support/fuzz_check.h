#pragma once

// What a fuzz target asserts. A broken promise aborts, which libFuzzer reports as a crash and
// keeps the input of; the message says which promise it was and shows the values involved.

#include <cstdio>
#include <cstdlib>
#include <source_location>
#include <string_view>

namespace qel::fuzz {

[[noreturn]] inline void fail(std::string_view promise, std::string_view detail = {},
                              std::source_location where = std::source_location::current()) {
  std::fprintf(stderr, "%s:%u: broken promise: %.*s\n", where.file_name(),
               static_cast<unsigned>(where.line()), static_cast<int>(promise.size()),
               promise.data());
  if (!detail.empty()) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(detail.size()), detail.data());
  }
  std::abort();
}

inline void require(bool holds, std::string_view promise,
                    std::source_location where = std::source_location::current()) {
  if (!holds) {
    fail(promise, {}, where);
  }
}

}  // namespace qel::fuzz

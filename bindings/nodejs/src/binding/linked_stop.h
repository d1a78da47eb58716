#pragma once

// A stop source that also stops when its parent does: an engine's evaluations are asked to stop
// when the engine is disposed, and when its environment goes. Stopping asks what runs now; what
// starts afterwards gets a fresh token, still tied to the parent.

#include <optional>
#include <stop_token>
#include <utility>

namespace qel::bindings {

class LinkedStop {
 public:
  explicit LinkedStop(std::stop_token parent) : parent_(std::move(parent)) { link(); }
  LinkedStop(const LinkedStop&) = delete;
  LinkedStop& operator=(const LinkedStop&) = delete;

  std::stop_token token() const noexcept { return source_.get_token(); }

  void stop_and_renew() {
    source_.request_stop();
    source_ = std::stop_source();
    link();
  }

 private:
  struct Forward {
    std::stop_source source;
    void operator()() noexcept { source.request_stop(); }
  };

  void link() { link_.emplace(parent_, Forward{source_}); }

  std::stop_token parent_;
  std::stop_source source_;
  std::optional<std::stop_callback<Forward>> link_;
};

}  // namespace qel::bindings

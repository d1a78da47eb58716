#pragma once

// EngineConfig: the process-wide settings of the engine, made with their defaults on first use.
//
// The JavaScript thread writes them (overrideConfig) while worker threads read them: each field
// is an atomic of its own. The fields are independent, so a reader needs no consistency between
// them, and relaxed loads suffice. Readers take the values as they are when they read: a node
// context when it is built, a walker when it is made.

#include <atomic>
#include <cstdint>
#include <optional>

namespace qel::engine {

class EngineConfig {
 public:
  // Time limit of a version-2 function node's script.
  std::uint64_t function_timeout_millis() const noexcept {
    return function_timeout_millis_.load(std::memory_order_relaxed);
  }
  // Whether node inputs carry "$nodes", the outputs of the nodes run so far.
  bool nodes_in_context() const noexcept {
    return nodes_in_context_.load(std::memory_order_relaxed);
  }
  // Whether function nodes' HTTP requests that ask for cloud authentication are signed.
  bool http_auth() const noexcept { return http_auth_.load(std::memory_order_relaxed); }

  void set_function_timeout_millis(std::uint64_t value) noexcept {
    function_timeout_millis_.store(value, std::memory_order_relaxed);
  }
  void set_nodes_in_context(bool value) noexcept {
    nodes_in_context_.store(value, std::memory_order_relaxed);
  }
  void set_http_auth(bool value) noexcept { http_auth_.store(value, std::memory_order_relaxed); }

 private:
  std::atomic<std::uint64_t> function_timeout_millis_{5000};
  std::atomic<bool> nodes_in_context_{true};
  std::atomic<bool> http_auth_{true};
};

// The one record of the process.
EngineConfig& engine_config() noexcept;

// What overrideConfig passes: each field that is present replaces its setting; an absent one
// leaves it as it is.
struct EngineConfigOverride {
  std::optional<bool> nodes_in_context;
  std::optional<std::uint32_t> function_timeout_millis;
  std::optional<bool> http_auth;
};

void override_engine_config(const EngineConfigOverride& changes) noexcept;

}  // namespace qel::engine

#include "core/engine/compiled/isolate_lease.h"

namespace qel::engine {
namespace {

// Enough for any nesting a node run makes; more are made and dropped as needed.
constexpr std::size_t kept_isolates = 4;

std::vector<std::unique_ptr<expression::Isolate>>& idle_isolates() {
  static thread_local std::vector<std::unique_ptr<expression::Isolate>> idle;
  return idle;
}

}  // namespace

IsolateLease::IsolateLease() {
  auto& idle = idle_isolates();
  if (idle.empty()) {
    isolate_ = std::make_unique<expression::Isolate>();
  } else {
    isolate_ = std::move(idle.back());
    idle.pop_back();
  }
}

IsolateLease::~IsolateLease() {
  // The environment and the values it computed go now, not when the isolate is next lent.
  isolate_->clear_environment();
  auto& idle = idle_isolates();
  if (idle.size() < kept_isolates) idle.push_back(std::move(isolate_));
}

}  // namespace qel::engine

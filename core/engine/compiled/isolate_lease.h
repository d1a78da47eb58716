#pragma once

// IsolateLease: an Isolate of this thread's own, borrowed for one node run or switch decision.
//
// A node run wants a fresh isolate (no environment, an empty reference map); making one costs
// the machine's stacks and the arena's first chunk. Returned isolates keep that storage and are
// handed out again with the environment cleared, which also empties the reference map, so a
// borrower sees exactly what a new isolate would show. Leases may nest; each gets its own.

#include <memory>
#include <vector>

#include "core/expression/isolate/isolate.h"

namespace qel::engine {

class IsolateLease {
 public:
  IsolateLease();
  ~IsolateLease();
  IsolateLease(const IsolateLease&) = delete;
  IsolateLease& operator=(const IsolateLease&) = delete;

  expression::Isolate& operator*() const noexcept { return *isolate_; }
  expression::Isolate* operator->() const noexcept { return isolate_.get(); }

 private:
  std::unique_ptr<expression::Isolate> isolate_;
};

}  // namespace qel::engine

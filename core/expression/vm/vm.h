#pragma once

// The virtual machine: runs the bytecode of one expression against one environment on a value
// stack, with a second stack of scopes for the loops of the closure functions.
//
// A VM is kept by its evaluation environment and reused for every run; both stacks keep their
// capacity between runs, so a warm machine allocates only for the values it creates.
//
// Every run has two budgets, so that no source text or context can keep a run going, or growing,
// without bound: steps (each opcode is one, and walking something big — a search, a comparison
// of texts, a built-in's arguments — costs in proportion to its size) and memory units (each
// element or member put into a new array or object, each 8 bytes of new text, and a few for each
// new array, object or text itself). Exhausting
// either is an orderly error of the opcode that ran out.

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "core/expression/compiler/opcode.h"
#include "core/expression/vm/vm_error.h"
#include "core/types/limits.h"
#include "core/types/variable/variable.h"

namespace qel::expression {

// An open loop over an array: `len` is the length when it was opened, `iter` the position and
// `count` a counter for the loop's own use.
struct Scope {
  types::Variable array;
  std::uint64_t len = 0;
  std::uint64_t iter = 0;
  std::uint64_t count = 0;
};

// The String a run made for a PushString slot, and the text it was made from.
struct RunText {
  const char* origin = nullptr;
  types::SharedTextPtr value;
};

struct VmLimits {
  std::uint64_t steps = types::limits::max_evaluation_steps;
  std::uint64_t memory_units = types::limits::max_evaluation_memory_units;
};

class VM {
 public:
  VM() = default;
  VM(const VM&) = delete;
  VM& operator=(const VM&) = delete;

  // Runs `bytecode` from its first opcode to its end and gives the value on top of the stack.
  // Both stacks are emptied first; whatever a run leaves below the result stays until the next.
  // The bytecode is only read, so one bytecode may be run by machines on several threads.
  std::expected<types::Variable, VMError> run(std::span<const Opcode> bytecode,
                                              types::Variable environment);

  // The budgets of each run (see above).
  void set_limits(VmLimits limits) noexcept { limits_ = limits; }
  VmLimits limits() const noexcept { return limits_; }
  // Steps all runs of this machine have spent, so that a caller can charge a run's steps to a
  // budget of its own (the difference before and after).
  std::uint64_t steps_spent() const noexcept { return steps_spent_; }

  // Lets go of what the last run left on the stacks, keeping their capacity.
  void drop_values() noexcept {
    stack_.clear();
    scopes_.clear();
  }

  const std::vector<types::Variable>& stack() const noexcept { return stack_; }
  const std::vector<Scope>& scopes() const noexcept { return scopes_; }

 private:
  std::vector<Scope> scopes_;
  std::vector<types::Variable> stack_;
  std::vector<RunText> texts_;  // emptied when a run ends: its origins point into that bytecode
  VmLimits limits_;
  std::uint64_t steps_spent_ = 0;
};

inline std::expected<types::Variable, VMError> vm_run(VM& vm, std::span<const Opcode> bytecode,
                                                      types::Variable environment) {
  return vm.run(bytecode, std::move(environment));
}

}  // namespace qel::expression

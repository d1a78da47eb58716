#pragma once

// Implementations that call through an implementation slot, or fail while the slot is empty.

#include <string_view>

#include "core/expression/functions/registry/implementation_slots.h"

namespace qel::expression {

class SlotImplementation final : public FunctionImplementation {
 public:
  SlotImplementation(BuiltinFunction function, std::string_view name) noexcept
      : function_(function), name_(name) {}

  FunctionResult invoke(Arguments arguments) const override {
    if (function_ == nullptr) {
      return std::unexpected(unimplemented_error(name_));
    }
    return function_(arguments);
  }
  bool is_filled() const noexcept override { return function_ != nullptr; }

 private:
  BuiltinFunction function_;
  std::string_view name_;  // a call name, which has static storage
};

// An implementation shared by several methods that tells them apart by a small state value.
template <class State>
class StatefulSlotImplementation final : public FunctionImplementation {
 public:
  using Function = FunctionResult (*)(Arguments, State);

  StatefulSlotImplementation(Function function, State state, std::string_view name) noexcept
      : function_(function), state_(state), name_(name) {}

  FunctionResult invoke(Arguments arguments) const override {
    if (function_ == nullptr) {
      return std::unexpected(unimplemented_error(name_));
    }
    return function_(arguments, state_);
  }
  bool is_filled() const noexcept override { return function_ != nullptr; }

  State state() const noexcept { return state_; }

 private:
  Function function_;
  State state_;
  std::string_view name_;
};

template <class Implementation, class... Args>
FunctionImplementationPtr make_implementation(Args&&... args) {
  return FunctionImplementationPtr::adopt(new Implementation(std::forward<Args>(args)...));
}

}  // namespace qel::expression

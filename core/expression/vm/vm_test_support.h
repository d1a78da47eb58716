#pragma once

// Test helpers: hand-written bytecode, run on a fresh machine, with the outcome as one text (the
// result's display text, or "error: " and the error's display text).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/expression/compiler/opcode.h"
#include "core/expression/vm/vm.h"
#include "core/types/variable/test_values.h"

namespace qel::expression::testing {

using types::testing::value_of;

namespace op {

inline Opcode null() { return Opcode::make<OpcodeKind::PushNull>(); }
inline Opcode boolean(bool value) { return Opcode::make<OpcodeKind::PushBool>(value); }
inline Opcode number(std::string_view text) {
  return Opcode::make<OpcodeKind::PushNumber>(*types::Decimal::from_number_text(text));
}
// The text is borrowed, as the compiler's bytecode borrows it: pass one that outlives the run.
inline Opcode text(std::string_view value) { return Opcode::make<OpcodeKind::PushString>({value}); }
inline Opcode env(std::string_view name) { return Opcode::make<OpcodeKind::FetchEnv>({name}); }
inline Opcode jump(JumpKind kind, std::uint32_t offset) {
  return Opcode::make<OpcodeKind::Jump>({kind, offset});
}
template <OpcodeKind Kind>
Opcode plain() {
  return Opcode::make<Kind>();
}

}  // namespace op

inline std::string outcome(const std::expected<types::Variable, VMError>& result) {
  return result ? types::variable_display_text(*result) : "error: " + vm_error_text(result.error());
}

inline std::string run_program(const std::vector<Opcode>& bytecode,
                               types::Variable environment = types::Variable()) {
  VM vm;
  return outcome(vm.run(bytecode, std::move(environment)));
}

}  // namespace qel::expression::testing

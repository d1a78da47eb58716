#pragma once

// Isolate: the reusable evaluation environment of the expression language. A caller gives it an
// environment (the context that names are looked up in) and evaluates sources with it, each as a
// standard expression or as a unary test of the environment's "$", or runs Programs compiled
// once (program.h) against it.
//
// A source is compiled afresh by every run — lexer, parser, compiler, machine — in storage the
// isolate keeps: the token list, the bytecode, the machine's stacks and the arena of the syntax
// tree keep their capacity, so that evaluating thousands of short sources allocates little more
// than the values they create. Running a source gives exactly what compiling it with `compile`
// and running the Program gives; a kept Program only skips the compiling.
//
// An isolate belongs to one thread and serves one call at a time. Any failure leaves it usable.

#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "core/expression/arena/arena.h"
#include "core/expression/compiler/opcode.h"
#include "core/expression/isolate/isolate_error.h"
#include "core/expression/isolate/program.h"
#include "core/expression/lexer/token.h"
#include "core/expression/parser/parser.h"
#include "core/expression/vm/vm.h"
#include "core/types/variable/variable.h"

namespace qel::expression {

class Isolate {
 public:
  Isolate() = default;  // isolate_new: no environment, empty reference map, fresh arena
  Isolate(const Isolate&) = delete;
  Isolate& operator=(const Isolate&) = delete;

  // Evaluations see Null until an environment is set. Setting or clearing the environment also
  // empties the reference map: its values were computed against the environment they replace.
  void set_environment(types::Variable environment) {
    environment_ = std::move(environment);
    forget_references();
  }
  // The machine lets go of what the last run left on its stacks too, so that an isolate kept
  // warm between calls holds nothing of the environment it was given.
  void clear_environment() {
    environment_.reset();
    forget_references();
    vm_.drop_values();
  }
  const std::optional<types::Variable>& environment() const noexcept { return environment_; }

  // Compiles the source as a standard expression and runs it.
  std::expected<types::Variable, IsolateError> run_standard(std::string_view source);

  // The source as a unary test; its value must be a boolean (ValueCastError otherwise).
  std::expected<bool, IsolateError> run_unary(std::string_view source);

  // Runs a kept Program of either flavour and gives its value.
  std::expected<types::Variable, IsolateError> run(const Program& program);

  // Runs a kept Program whose value must be a boolean (ValueCastError otherwise), as run_unary
  // does for a source.
  std::expected<bool, IsolateError> run_unary(const Program& program);

  // Makes the value of the standard expression `reference` the environment's "$". The value is
  // computed once per environment, against the environment as it is then, and kept in the
  // reference map under the reference's text: the many input columns of a decision table that
  // share an input expression evaluate it once. A failure to compute it is returned and changes
  // nothing. The environment becomes an empty object if it is not an object.
  //
  // "$" is written in place into the environment's object, as the language's rules say, so the
  // caller's own object (shared with the environment it set) sees it: callers that must not see
  // it set a copy of their context as the environment.
  std::expected<void, IsolateError> set_reference(std::string_view reference);
  // The same with the reference compiled once; its source text is its key in the reference map.
  std::expected<void, IsolateError> set_reference(const Program& reference);

  // The value kept for the reference text, shared; none when it was not set since the
  // environment was.
  std::optional<types::Variable> get_reference(std::string_view reference) const;

  // set_reference, then the unary test (see both). The environment's object is changed in place
  // ("$" is written into it): hand the isolate a copy of a context that others still read.
  std::expected<bool, IsolateError> run_unary_with_reference(std::string_view reference,
                                                             std::string_view source);
  std::expected<bool, IsolateError> run_unary_with_reference(std::string_view reference,
                                                             const Program& test);

  // The machine's budgets per run (see vm.h).
  void set_limits(VmLimits limits) noexcept { vm_.set_limits(limits); }
  VmLimits limits() const noexcept { return vm_.limits(); }
  std::uint64_t steps_spent() const noexcept { return vm_.steps_spent(); }

 private:
  std::expected<types::Variable, IsolateError> evaluate(std::string_view source,
                                                        ParseFlavour flavour);
  std::expected<types::Variable, IsolateError> execute(std::span<const Opcode> bytecode);
  void forget_references() {
    if (!references_.empty()) references_ = types::VariableMap();
  }
  // set_reference of the text, computed by `compiled` when given, else by compiling the text.
  std::expected<void, IsolateError> set_reference_of(std::string_view reference,
                                                     const Program* compiled);

  std::vector<Token> tokens_;
  std::vector<Opcode> bytecode_;
  VM vm_;
  std::optional<types::Variable> environment_;
  types::VariableMap references_;
  Arena arena_;
};

// The operations under their names in the language's documentation.
inline std::expected<types::Variable, IsolateError> isolate_run_standard(Isolate& isolate,
                                                                         std::string_view source) {
  return isolate.run_standard(source);
}
inline std::expected<bool, IsolateError> isolate_run_unary(Isolate& isolate,
                                                           std::string_view source) {
  return isolate.run_unary(source);
}
inline std::expected<bool, IsolateError> isolate_run_unary_with_reference(
    Isolate& isolate, std::string_view reference, std::string_view source) {
  return isolate.run_unary_with_reference(reference, source);
}
inline std::expected<void, IsolateError> isolate_set_reference(Isolate& isolate,
                                                               std::string_view reference) {
  return isolate.set_reference(reference);
}
inline std::optional<types::Variable> isolate_get_reference(const Isolate& isolate,
                                                            std::string_view reference) {
  return isolate.get_reference(reference);
}

}  // namespace qel::expression

#pragma once

// Isolate: the reusable evaluation environment of the expression language. A caller gives it an
// environment (the context that names are looked up in) and evaluates any number of sources
// with it, each as a standard expression or as a unary test of the environment's "$".
//
// Every evaluation runs the whole pipeline — lexer, parser, compiler, machine — in storage the
// isolate keeps: the token list, the bytecode, both machine stacks and the arena of the syntax
// tree keep their capacity, so that evaluating thousands of short sources (the cells of a
// decision table) allocates little more than the values they create. Tokens, tree and bytecode
// of an evaluation refer to its source and arena and are discarded when it ends.
//
// An isolate belongs to one thread and serves one call at a time. Any failure leaves it usable.

#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "core/expression/arena/arena.h"
#include "core/expression/compiler/opcode.h"
#include "core/expression/isolate/isolate_error.h"
#include "core/expression/lexer/token.h"
#include "core/expression/parser/parser.h"
#include "core/expression/vm/vm.h"
#include "core/types/variable/variable.h"

namespace qel::expression {

class Isolate {
 public:
  Isolate() = default;  // isolate_new: no environment, empty cache, fresh arena
  Isolate(const Isolate&) = delete;
  Isolate& operator=(const Isolate&) = delete;

  // Evaluations see Null until an environment is set.
  void set_environment(types::Variable environment) { environment_ = std::move(environment); }
  void clear_environment() noexcept { environment_.reset(); }
  const std::optional<types::Variable>& environment() const noexcept { return environment_; }

  std::expected<types::Variable, IsolateError> run_standard(std::string_view source);

  // The source as a unary test; its value must be a boolean (ValueCastError otherwise).
  std::expected<bool, IsolateError> run_unary(std::string_view source);

  // Makes the value of `reference` the environment's "$" and runs the unary test `source`.
  // A reference's value is computed once per isolate, against the environment as it was then,
  // and reused for the same reference text from then on: the many input columns of a decision
  // table that share an input expression evaluate it once. The environment becomes an object
  // if it was not one; "$" is set in place in that object.
  std::expected<bool, IsolateError> run_unary_with_reference(std::string_view reference,
                                                             std::string_view source);

  // The machine's budgets per run (see vm.h).
  void set_limits(VmLimits limits) noexcept { vm_.set_limits(limits); }

 private:
  std::expected<void, IsolateError> parse_and_compile(std::string_view source,
                                                      ParseFlavour flavour);
  std::expected<types::Variable, IsolateError> evaluate(std::string_view source,
                                                        ParseFlavour flavour);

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

}  // namespace qel::expression

#pragma once

// CompiledExpression: one source text of a document (a table cell, a column field, a switch
// condition, an expression, an input field) compiled once, with the outcome of compiling kept:
// the Program, or the error that compiling the source afresh reports. Running it gives exactly
// what running the source afresh gives (value, error and budgets), minus the compiling.
//
// It holds plain data only (see program.h), so one CompiledExpression serves the evaluations of
// a decision on every thread at once.

#include <expected>
#include <string_view>

#include "core/expression/isolate/isolate.h"
#include "core/expression/isolate/program.h"
#include "core/expression/parser/parser.h"
#include "core/types/variable/variable.h"

namespace qel::engine {

class CompiledExpression {
 public:
  CompiledExpression(std::string_view source, expression::ParseFlavour flavour)
      : compiled_(expression::compile(source, flavour)) {}

  // isolate_run_standard of the source.
  std::expected<types::Variable, expression::IsolateError> run(expression::Isolate& isolate) const {
    if (!compiled_) return std::unexpected(compiled_.error());
    return isolate.run(*compiled_);
  }

  // isolate_run_unary of the source (compiled as a unary test).
  std::expected<bool, expression::IsolateError> run_unary(expression::Isolate& isolate) const {
    if (!compiled_) return std::unexpected(compiled_.error());
    return isolate.run_unary(*compiled_);
  }

  // isolate_set_reference of the source: its value becomes the environment's "$", computed once
  // per environment and kept in the isolate's reference map under the source text. A source
  // that does not compile never has a kept value, so its error is the answer.
  std::expected<void, expression::IsolateError> set_reference(expression::Isolate& isolate) const {
    if (!compiled_) return std::unexpected(compiled_.error());
    return isolate.set_reference(*compiled_);
  }

 private:
  std::expected<expression::Program, expression::IsolateError> compiled_;
};

}  // namespace qel::engine

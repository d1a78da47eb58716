#include "core/expression/isolate/isolate.h"

#include "core/expression/compiler/compiler.h"
#include "core/expression/lexer/lexer.h"
#include "core/expression/parser/parse.h"
#include "core/types/variable/dotted_path.h"

namespace qel::expression {

namespace {

// Tokens and bytecode borrow texts from the source and the arena: drop them (keeping their
// capacity) before either goes, whichever way the evaluation ends.
class EvaluationScope {
 public:
  EvaluationScope(std::vector<Token>& tokens, std::vector<Opcode>& bytecode) noexcept
      : tokens_(tokens), bytecode_(bytecode) {}
  EvaluationScope(const EvaluationScope&) = delete;
  EvaluationScope& operator=(const EvaluationScope&) = delete;
  ~EvaluationScope() {
    tokens_.clear();
    bytecode_.clear();
  }

 private:
  std::vector<Token>& tokens_;
  std::vector<Opcode>& bytecode_;
};

}  // namespace

std::expected<void, IsolateError> Isolate::parse_and_compile(std::string_view source,
                                                             ParseFlavour flavour) {
  arena_.reset();
  tokens_.clear();
  if (auto lexed = lex_source(source, tokens_); !lexed) {
    return std::unexpected(IsolateError::lexer(std::move(lexed.error())));
  }
  auto root = parse_tokens(tokens_, arena_, flavour);
  if (!root) {
    return std::unexpected(IsolateError::parser(std::move(root.error())));
  }
  bytecode_.clear();
  if (auto compiled = compile_tree(*root, bytecode_, arena_); !compiled) {
    return std::unexpected(IsolateError::compiler(std::move(compiled.error())));
  }
  return {};
}

std::expected<types::Variable, IsolateError> Isolate::evaluate(std::string_view source,
                                                               ParseFlavour flavour) {
  const EvaluationScope scope(tokens_, bytecode_);
  if (auto prepared = parse_and_compile(source, flavour); !prepared) {
    return std::unexpected(std::move(prepared.error()));
  }
  types::Variable environment = environment_.value_or(types::Variable());
  auto result = vm_.run(bytecode_, std::move(environment));
  if (!result) {
    return std::unexpected(IsolateError::vm(std::move(result.error())));
  }
  return std::move(*result);
}

std::expected<types::Variable, IsolateError> Isolate::run_standard(std::string_view source) {
  return evaluate(source, ParseFlavour::Standard);
}

std::expected<bool, IsolateError> Isolate::run_unary(std::string_view source) {
  auto result = evaluate(source, ParseFlavour::Unary);
  if (!result) {
    return std::unexpected(std::move(result.error()));
  }
  if (const bool* value = result->as_bool()) {
    return *value;
  }
  return std::unexpected(IsolateError::value_cast());
}

std::expected<bool, IsolateError> Isolate::run_unary_with_reference(std::string_view reference,
                                                                    std::string_view source) {
  types::Variable value;
  if (const types::Variable* cached = references_.find(reference)) {
    value = *cached;
  } else {
    auto computed = run_standard(reference);
    if (!computed) {
      return std::unexpected(std::move(computed.error()));
    }
    value = std::move(*computed);
    references_.insert(types::shared_text(reference), value);
  }

  if (!environment_ || !environment_->is_object()) {
    environment_ = types::variable_empty_object();
  }
  {
    const auto members = (*environment_->as_object())->write();
    types::object_map_entry(*members, "$") = std::move(value);
  }
  return run_unary(source);
}

}  // namespace qel::expression

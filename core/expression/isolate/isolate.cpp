#include "core/expression/isolate/isolate.h"

#include <unordered_set>
#include <vector>

#include "core/types/support/expected.h"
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

// Whether `value` is or holds, at any depth, the container `object`. Each shared container is
// looked at once, so a value that shares much of itself costs only its distinct containers.
bool reaches(const types::Variable& value, const types::ObjectContainer* object) {
  std::vector<types::Variable> pending{value};
  std::unordered_set<const void*> seen;
  const auto hold_containers = [&](const types::Variable& held) {
    if (held.is_array() || held.is_object()) pending.push_back(held);
  };
  while (!pending.empty()) {
    const types::Variable current = std::move(pending.back());
    pending.pop_back();
    if (const types::ObjectPtr* members = current.as_object()) {
      if (members->get() == object) return true;
      if (!seen.insert(members->get()).second) continue;
      const auto guard = (*members)->read();
      for (const auto& [key, member] : *guard) hold_containers(member);
    } else if (const types::ArrayPtr* elements = current.as_array()) {
      if (!seen.insert(elements->get()).second) continue;
      const auto guard = (*elements)->read();
      for (const types::Variable& element : *guard) hold_containers(element);
    }
  }
  return false;
}

std::expected<bool, IsolateError> as_test_result(std::expected<types::Variable, IsolateError> result) {
  QEL_ASSIGN_OR_RETURN(const types::Variable value, std::move(result));
  if (const bool* test = value.as_bool()) return *test;
  return std::unexpected(IsolateError::value_cast());
}

}  // namespace

std::expected<types::Variable, IsolateError> Isolate::execute(std::span<const Opcode> bytecode) {
  auto result = vm_.run(bytecode, environment_.value_or(types::Variable()));
  if (!result) return std::unexpected(IsolateError::vm(std::move(result.error())));
  return std::move(*result);
}

std::expected<types::Variable, IsolateError> Isolate::evaluate(std::string_view source,
                                                               ParseFlavour flavour) {
  const EvaluationScope scope(tokens_, bytecode_);
  QEL_TRY(compile_borrowed(source, flavour, tokens_, arena_, bytecode_));
  return execute(bytecode_);
}

std::expected<types::Variable, IsolateError> Isolate::run_standard(std::string_view source) {
  return evaluate(source, ParseFlavour::Standard);
}

std::expected<bool, IsolateError> Isolate::run_unary(std::string_view source) {
  return as_test_result(evaluate(source, ParseFlavour::Unary));
}

std::expected<types::Variable, IsolateError> Isolate::run(const Program& program) {
  return execute(program.bytecode());
}

std::expected<bool, IsolateError> Isolate::run_unary(const Program& program) {
  return as_test_result(run(program));
}

std::expected<void, IsolateError> Isolate::set_reference_of(std::string_view reference,
                                                             const Program* compiled) {
  types::Variable value;
  if (const types::Variable* kept = references_.find(reference)) {
    value = *kept;
  } else {
    QEL_ASSIGN_OR_RETURN(value, compiled != nullptr ? run(*compiled) : run_standard(reference));
    references_.insert(types::shared_text(reference), value);
  }
  if (!environment_ || !environment_->is_object()) {
    environment_ = types::variable_empty_object();
  } else if ((value.is_object() || value.is_array()) &&
             reaches(value, environment_->as_object()->get())) {
    // A value that holds the environment's object ($root, [$root], ...) written into that object
    // would make it hold itself: a value without end, never freed. It goes into a copy of the
    // environment's top level instead, which the caller's object does not see.
    environment_ = types::variable_depth_clone(*environment_, 1);
  }
  const auto members = (*environment_->as_object())->write();
  types::object_map_entry(*members, "$") = std::move(value);
  return {};
}

std::expected<void, IsolateError> Isolate::set_reference(std::string_view reference) {
  return set_reference_of(reference, nullptr);
}

std::expected<void, IsolateError> Isolate::set_reference(const Program& reference) {
  return set_reference_of(reference.source(), &reference);
}

std::optional<types::Variable> Isolate::get_reference(std::string_view reference) const {
  if (const types::Variable* kept = references_.find(reference)) return *kept;
  return std::nullopt;
}

std::expected<bool, IsolateError> Isolate::run_unary_with_reference(std::string_view reference,
                                                                    std::string_view source) {
  QEL_TRY(set_reference(reference));
  return run_unary(source);
}

std::expected<bool, IsolateError> Isolate::run_unary_with_reference(std::string_view reference,
                                                                    const Program& test) {
  QEL_TRY(set_reference(reference));
  return run_unary(test);
}

}  // namespace qel::expression

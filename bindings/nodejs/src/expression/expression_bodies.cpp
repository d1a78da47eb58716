#include "bindings/nodejs/src/expression/expression_bodies.h"

#include <optional>
#include <string>
#include <utility>

#include "bindings/nodejs/src/binding/context_text.h"
#include "bindings/nodejs/src/binding/program_cache.h"
#include "core/engine/compiled/fast_test.h"
#include "core/template/parsed_template.h"
#include "core/types/limits.h"
#include "core/types/support/expected.h"
#include "core/types/variable/expansion.h"
#include "core/types/variable/json_conversion.h"

namespace qel::bindings {
namespace {

// Error texts are short; one allocation covers nearly all of them.
constexpr std::size_t error_text_capacity = 128;

BodyFailure isolate_failure(const expression::IsolateError& error) {
  std::string text;
  text.reserve(error_text_capacity);
  expression::serialize_isolate_error(error, text);
  return BodyFailure{BodyFailureKind::Evaluation, std::move(text)};
}

BodyFailure template_failure(const templating::TemplateRenderError& error) {
  std::string text;
  text.reserve(error_text_capacity);
  templating::serialize_template_error(error, text);
  return BodyFailure{BodyFailureKind::Evaluation, std::move(text)};
}

// The fast form of a unary source, if it has one. The thread remembers its last source, so that
// testing one source many times recognises it once.
const engine::FastTest* fast_form(std::string_view source) {
  struct Recognised {
    std::string source;
    std::optional<engine::FastTest> fast;
  };
  thread_local Recognised last;
  if (last.source != source) {
    last.fast = engine::FastTest::recognise(source);
    last.source = source;
  }
  return last.fast ? &*last.fast : nullptr;
}

// The fast form's answer for the context's "$"; none when the machine must decide, or when "$"
// is missing or a container, where the full path answers.
std::optional<bool> fast_answer(const engine::FastTest& fast, const types::Variable& context) {
  const types::ObjectPtr* object = context.as_object();
  if (object == nullptr) return std::nullopt;
  const types::Variable* dollar = (*object)->read()->find("$");
  if (dollar == nullptr || dollar->as_array() != nullptr || dollar->as_object() != nullptr) {
    return std::nullopt;
  }
  return fast.test(*dollar);
}

// The template read: the thread keeps its last one, so that rendering one template many times
// reads it once. One larger than the sources a thread keeps is read for its call only, as is any
// read while the kept one is in use.
class TemplateLease {
 public:
  explicit TemplateLease(std::string_view text) {
    Kept& kept = thread_kept();
    if (kept.lent || text.size() > types::limits::max_kept_program_source_bytes) {
      template_ = &own_.emplace(text);
      return;
    }
    if (!kept.last || kept.last->text() != text) kept.last.emplace(text);
    kept.lent = true;
    lent_ = &kept.lent;
    template_ = &*kept.last;
  }
  TemplateLease(const TemplateLease&) = delete;
  TemplateLease& operator=(const TemplateLease&) = delete;
  ~TemplateLease() {
    if (lent_ != nullptr) *lent_ = false;
  }

  const templating::ParsedTemplate& operator*() const noexcept { return *template_; }
  const templating::ParsedTemplate* operator->() const noexcept { return template_; }

 private:
  struct Kept {
    std::optional<templating::ParsedTemplate> last;
    bool lent = false;
  };
  static Kept& thread_kept() {
    thread_local Kept kept;
    return kept;
  }

  std::optional<templating::ParsedTemplate> own_;
  const templating::ParsedTemplate* template_;
  bool* lent_ = nullptr;
};

// A result sharing its containers many times would expand past any memory as a JSON tree.
BodyResult converted_result(types::Variable result) {
  if (!types::expanded_units_within(result, types::limits::max_result_expansion_units)) {
    return std::unexpected(isolate_failure(expression::IsolateError::result_too_large()));
  }
  return types::variable_into_json(std::move(result));
}

}  // namespace

std::expected<types::Variable, BodyFailure> body_context(const ContextText& context) {
  auto variable = context_variable(context);
  if (!variable) {
    return std::unexpected(
        BodyFailure{BodyFailureKind::ContextConversion, std::move(variable.error())});
  }
  return std::move(*variable);
}

BodyResult run_expression(std::string_view source, types::Variable context) {
  auto program = thread_program_cache().program(source, expression::ParseFlavour::Standard);
  if (!program) return std::unexpected(isolate_failure(program.error()));
  IsolateLease isolate(std::move(context));
  auto result = isolate->run(**program);
  if (!result) return std::unexpected(isolate_failure(result.error()));
  return converted_result(std::move(*result));
}

BodyResult run_unary_expression(std::string_view source, types::Variable context) {
  // A source with a fast form compiles, and its test gives the machine's answer without it.
  if (const engine::FastTest* fast = fast_form(source)) {
    if (const std::optional<bool> passed = fast_answer(*fast, context)) {
      return types::JsonValue(*passed);
    }
  }
  // The context is judged before the source is looked at.
  const types::ObjectPtr* object = context.as_object();
  if (object == nullptr || !(*object)->read()->contains("$")) {
    return std::unexpected(isolate_failure(expression::IsolateError::missing_context_reference()));
  }
  auto program = thread_program_cache().program(source, expression::ParseFlavour::Unary);
  if (!program) return std::unexpected(isolate_failure(program.error()));
  IsolateLease isolate(std::move(context));
  auto result = isolate->run_unary(**program);
  if (!result) return std::unexpected(isolate_failure(result.error()));
  return types::JsonValue(*result);
}

BodyResult run_template(std::string_view source, types::Variable context) {
  IsolateLease isolate(std::move(context));
  const TemplateLease parsed(source);
  auto result = parsed->render(
      *isolate,
      [](expression::Isolate& runner,
         std::string_view part) -> std::expected<types::Variable, expression::IsolateError> {
        QEL_ASSIGN_OR_RETURN(KeptProgram program, thread_program_cache().program(
                                                      part, expression::ParseFlavour::Standard));
        return runner.run(*program);
      });
  if (!result) return std::unexpected(template_failure(result.error()));
  return converted_result(std::move(*result));
}

}  // namespace qel::bindings

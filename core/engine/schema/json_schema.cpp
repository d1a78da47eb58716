// Compiling runs in three steps: the schema is checked against the draft-07 meta-schema (its
// text embedded at build time), the keywords we check ourselves are renamed
// (keyword_takeover.h), and valijson's parser builds its schema from the result. Every exception
// valijson or an allocation throws is caught here and becomes the compile error or the
// validation failure; none leaves this file.
//
// Both steps run where limits::schema_stack_headroom of stack is left (on a fresh segment
// otherwise), since valijson recurses where stack growth cannot reach.

#include "core/engine/schema/json_schema.h"

#include <exception>
#include <optional>
#include <utility>

// Before valijson's validator, so that it checks our values with our versions of its checks.
#include "core/engine/schema/visitor_overrides.h"

#include <valijson/schema.hpp>
#include <valijson/schema_parser.hpp>
#include <valijson/validation_results.hpp>
#include <valijson/validator.hpp>

#include "core/engine/schema/draft7_meta_schema.h"
#include "core/engine/schema/json_value_adapter.h"
#include "core/engine/schema/keyword_takeover.h"
#include "core/engine/schema/reference_loops.h"
#include "core/engine/schema/schema_regex.h"
#include "core/engine/schema/validation_path.h"
#include "core/types/json/json_reader.h"
#include "core/types/json/json_writer.h"
#include "core/types/limits.h"
#include "core/types/support/expected.h"
#include "core/types/support/stack_growth.h"

namespace qel::engine {

struct JsonSchema::Compiled {
  explicit Compiled(schema::PropertyPatterns compiled_patterns)
      : patterns(std::move(compiled_patterns)) {}

  valijson::Schema schema;
  // Handed to the values checked, through the adapter, for the patternProperties check.
  schema::PropertyPatterns patterns;
};

namespace {

using CompileResult = std::expected<std::shared_ptr<const JsonSchema>, SchemaCompileError>;

SchemaCompileError compile_error(std::string message) {
  return SchemaCompileError{std::move(message)};
}

// Compiles without the meta-schema check: for the meta-schema itself, and after the check.
CompileResult compile_checked_schema(const types::JsonValue& schema) {
  try {
    if (std::optional<std::string> fault = schema::find_reference_fault(schema)) {
      return std::unexpected(compile_error(std::move(*fault)));
    }
    schema::TakenOverSchema taken = schema::take_over_keywords(schema);
    auto compiled = std::make_unique<JsonSchema::Compiled>(
        schema::PropertyPatterns(taken.pattern_properties));
    // Draft 7 whatever "$schema" says: valijson reads the draft from the parser, never from the
    // schema.
    valijson::SchemaParser parser(valijson::SchemaParser::kDraft7);
    schema::register_own_keywords(parser);
    parser.populateSchema(schema::JsonValueAdapter(taken.schema), compiled->schema);
    return std::make_shared<const JsonSchema>(
        std::unique_ptr<const JsonSchema::Compiled>(std::move(compiled)));
  } catch (const std::exception& failure) {
    return std::unexpected(compile_error(failure.what()));
  } catch (...) {
    return std::unexpected(compile_error("The schema could not be compiled"));
  }
}

CompileResult load_meta_schema() {
  auto document = types::read_json_document(schema::draft7_meta_schema_text());
  if (!document) {
    return std::unexpected(compile_error("The embedded draft-07 meta-schema is not JSON: " +
                                         document.error().display()));
  }
  return compile_checked_schema(*document);
}

// Compiled once per process, then shared by every thread.
const CompileResult& draft7_meta_schema() {
  static const CompileResult meta = load_meta_schema();
  return meta;
}

}  // namespace

std::string ValidationErrorJson::display() const {
  std::string out = path;
  out += ": ";
  out += message;
  return out;
}

std::string ValidationErrorJson::debug() const {
  std::string out = "ValidationErrorJson { path: ";
  types::append_json_string(out, path);
  out += ", message: ";
  types::append_json_string(out, message);
  out += " }";
  return out;
}

JsonSchema::JsonSchema(std::unique_ptr<const Compiled> compiled) noexcept
    : compiled_(std::move(compiled)) {}

JsonSchema::~JsonSchema() = default;

CompileResult JsonSchema::compile(const types::JsonValue& schema) {
  return types::with_stack_headroom(types::limits::schema_stack_headroom, [&]() -> CompileResult {
    const CompileResult& meta = draft7_meta_schema();
    QEL_TRY(meta);
    if (auto conforms = (*meta)->validate(schema); !conforms) {
      return std::unexpected(compile_error("Invalid JSON Schema: " + conforms.error().display()));
    }
    return compile_checked_schema(schema);
  });
}

std::expected<void, ValidationErrorJson> JsonSchema::validate(
    const types::JsonValue& instance) const {
  using Result = std::expected<void, ValidationErrorJson>;
  return types::with_stack_headroom(types::limits::schema_stack_headroom, [&]() -> Result {
    try {
      const schema::JsonValueAdapter target(instance, &compiled_->patterns);
      // Without a results list valijson stops at the first failure; only a failing value is
      // checked again, with the list, to learn where and why. A Validator keeps a cache of its
      // own, so each check makes its own.
      if (valijson::Validator().validate(compiled_->schema, target, nullptr)) return {};
      valijson::ValidationResults results;
      valijson::Validator().validate(compiled_->schema, target, &results);
      valijson::ValidationResults::Error first;
      if (!results.popError(first)) {
        return std::unexpected(ValidationErrorJson{"", "Value does not conform to the schema"});
      }
      return std::unexpected(
          ValidationErrorJson{schema::json_pointer_of_context(first.context), first.description});
    } catch (const std::exception& failure) {
      return std::unexpected(ValidationErrorJson{"", failure.what()});
    } catch (...) {
      return std::unexpected(ValidationErrorJson{"", "The value could not be validated"});
    }
  });
}

}  // namespace qel::engine

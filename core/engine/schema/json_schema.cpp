// Compiling runs in three steps: the schema is checked against the draft-07 meta-schema, the
// keywords we check ourselves are renamed (keyword_takeover.h), and valijson's parser builds
// its schema from the result. Every exception valijson, std::regex or an allocation throws is
// caught here and becomes the compile error or the validation failure; none leaves this file.
//
// Both steps run where limits::schema_stack_headroom of stack is left (on a fresh segment
// otherwise), since valijson and std::regex recurse where stack growth cannot reach.

#include "core/engine/schema/json_schema.h"

#include <exception>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <utility>

#include <valijson/schema.hpp>
#include <valijson/schema_parser.hpp>
#include <valijson/validation_results.hpp>
#include <valijson/validator.hpp>

#include "core/engine/schema/json_value_adapter.h"
#include "core/engine/schema/keyword_takeover.h"
#include "core/engine/schema/reference_loops.h"
#include "core/engine/schema/validation_path.h"
#include "core/expression/functions/builtins/regex_translation.h"
#include "core/types/json/json_reader.h"
#include "core/types/json/json_writer.h"
#include "core/types/limits.h"
#include "core/types/support/expected.h"
#include "core/types/support/stack_growth.h"

namespace qel::engine {

struct JsonSchema::Compiled {
  valijson::Schema schema;
  // valijson matches patternProperties with std::regex; see check_pattern_property_names.
  bool uses_pattern_properties = false;
};

namespace {

using CompileResult = std::expected<std::shared_ptr<const JsonSchema>, SchemaCompileError>;

SchemaCompileError compile_error(std::string message) {
  return SchemaCompileError{std::move(message)};
}

// valijson builds a std::regex of each patternProperties pattern at every check, and would
// throw there for a pattern std::regex refuses. The pattern must also be one the expression
// language's translator accepts, which bounds its nesting: std::regex compiles recursively.
std::optional<SchemaCompileError> check_pattern_properties(const std::vector<std::string>& patterns) {
  for (const std::string& pattern : patterns) {
    bool accepted = expression::translate_regex(pattern).has_value();
    if (accepted) {
      try {
        const std::regex compiled(pattern);
      } catch (const std::exception&) {
        accepted = false;
      }
    }
    if (!accepted) {
      return compile_error("Invalid regular expression in 'patternProperties' constraint: " +
                           pattern);
    }
  }
  return std::nullopt;
}

// Compiles without the meta-schema check: for the meta-schema itself, and after the check.
CompileResult compile_checked_schema(const types::JsonValue& schema) {
  try {
    if (std::optional<std::string> fault = schema::find_reference_fault(schema)) {
      return std::unexpected(compile_error(std::move(*fault)));
    }
    schema::TakenOverSchema taken = schema::take_over_keywords(schema);
    if (std::optional<SchemaCompileError> failure =
            check_pattern_properties(taken.pattern_properties)) {
      return std::unexpected(std::move(*failure));
    }
    auto compiled = std::make_unique<JsonSchema::Compiled>();
    compiled->uses_pattern_properties = !taken.pattern_properties.empty();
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
  const char* const path = QEL_DRAFT7_META_SCHEMA;
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  if (file) text << file.rdbuf();
  if (!file || !text) {
    return std::unexpected(
        compile_error(std::string("The draft-07 meta-schema could not be read from ") + path));
  }
  auto document = types::read_json_document(text.str());
  if (!document) {
    return std::unexpected(compile_error(std::string("The draft-07 meta-schema at ") + path +
                                         " is not JSON: " + document.error().display()));
  }
  return compile_checked_schema(*document);
}

// Read and compiled once per process, then shared by every thread; an unreadable file stays an
// error for the life of the process.
const CompileResult& draft7_meta_schema() {
  static const CompileResult meta = load_meta_schema();
  return meta;
}

// A property name longer than the limit fails the check at its object before valijson's
// std::regex would match it (see limits::schema_pattern_property_name_limit).
std::optional<ValidationErrorJson> check_pattern_property_names(const types::JsonValue& value) {
  std::optional<ValidationErrorJson> failure;
  std::vector<std::string> segments;
  auto visit = [&](auto& self, const types::JsonValue& at) -> void {
    types::with_stack_growth([&] {
      if (failure) return;
      if (const types::JsonArray* array = at.as_array()) {
        for (std::size_t index = 0; index < array->size() && !failure; ++index) {
          segments.push_back(std::to_string(index));
          self(self, (*array)[index]);
          segments.pop_back();
        }
        return;
      }
      const types::JsonObject* object = at.as_object();
      if (object == nullptr) return;
      for (const types::JsonMember& member : *object) {
        if (member.key.size() > types::limits::schema_pattern_property_name_limit) {
          failure = ValidationErrorJson{
              schema::json_pointer(segments),
              "Property name longer than " +
                  std::to_string(types::limits::schema_pattern_property_name_limit) +
                  " bytes cannot be matched against 'patternProperties'"};
          return;
        }
        segments.push_back(member.key);
        self(self, member.value);
        segments.pop_back();
        if (failure) return;
      }
    });
  };
  visit(visit, value);
  return failure;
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
      if (compiled_->uses_pattern_properties) {
        if (std::optional<ValidationErrorJson> failure = check_pattern_property_names(instance)) {
          return std::unexpected(std::move(*failure));
        }
      }
      const schema::JsonValueAdapter target(instance);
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

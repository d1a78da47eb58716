#include "core/engine/schema/json_schema.h"

#include "core/types/json/json_writer.h"

namespace qel::engine {

struct JsonSchema::Compiled {};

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

std::expected<std::shared_ptr<const JsonSchema>, SchemaCompileError> JsonSchema::compile(
    const types::JsonValue&) {
  return std::unexpected(SchemaCompileError{"JSON Schema validation is not built yet"});
}

std::expected<void, ValidationErrorJson> JsonSchema::validate(const types::JsonValue&) const {
  return {};
}

}  // namespace qel::engine

#pragma once

// JsonSchema: a JSON Schema compiled once and checked against many values.
//
// Schemas are always read as draft 7, whatever their "$schema" member says, and are first
// checked against the draft-07 meta-schema, so a schema that is not one fails to compile instead
// of validating nothing. A compiled schema never changes: one instance is shared by every
// evaluation of a decision, on any thread.

#include <expected>
#include <memory>
#include <string>

#include "core/types/json/json_value.h"

namespace qel::engine {

struct SchemaCompileError {
  std::string message;

  const std::string& display() const noexcept { return message; }
};

// One validation failure: where it is in the checked value and what is wrong there.
struct ValidationErrorJson {
  // RFC 6901 JSON Pointer of the failing value: "" for the value itself, "/" before each
  // segment, "~" and "/" in keys escaped as "~0" and "~1", array indices in decimal.
  std::string path;
  std::string message;

  // The path, ": ", the message; a failure of the value itself begins with ": ".
  std::string display() const;
  // The record form: ValidationErrorJson { path: "/age", message: "…" }.
  std::string debug() const;

  friend bool operator==(const ValidationErrorJson&, const ValidationErrorJson&) = default;
};

class JsonSchema {
 public:
  static std::expected<std::shared_ptr<const JsonSchema>, SchemaCompileError> compile(
      const types::JsonValue& schema);

  // Stops at the first failure and reports only that one.
  std::expected<void, ValidationErrorJson> validate(const types::JsonValue& instance) const;

  JsonSchema(const JsonSchema&) = delete;
  JsonSchema& operator=(const JsonSchema&) = delete;
  ~JsonSchema();

  // The validator's compiled form; defined where valijson is included, so that callers of this
  // header never see valijson.
  struct Compiled;
  explicit JsonSchema(std::unique_ptr<const Compiled> compiled) noexcept;

 private:
  std::unique_ptr<const Compiled> compiled_;
};

}  // namespace qel::engine

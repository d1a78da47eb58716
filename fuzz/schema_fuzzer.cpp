// A JSON array through JsonSchema: its first element compiled as a schema, every later one
// validated against it. Whatever the bytes, compiling gives a schema or an error that says
// something, and validating gives success or a failure whose pointer names a value inside the
// checked one.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/engine/schema/json_schema.h"
#include "core/types/json/json_reader.h"
#include "fuzz/support/fuzz_check.h"

namespace qel::fuzz {
namespace {

using types::JsonValue;

// The value an RFC 6901 pointer names, or null.
const JsonValue* resolve(const JsonValue& root, std::string_view pointer) {
  const JsonValue* at = &root;
  while (!pointer.empty()) {
    require(pointer.front() == '/', "a failure's pointer is empty or begins with /");
    pointer.remove_prefix(1);
    const std::size_t end = pointer.find('/');
    const std::string_view raw = pointer.substr(0, end);
    pointer = end == std::string_view::npos ? std::string_view() : pointer.substr(end);
    std::string token;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '~') {
        require(i + 1 < raw.size() && (raw[i + 1] == '0' || raw[i + 1] == '1'),
                "a pointer escapes only ~ and /");
        token += raw[++i] == '0' ? '~' : '/';
      } else {
        token += raw[i];
      }
    }
    if (const types::JsonObject* object = at->as_object()) {
      at = object->find(token);
    } else if (const types::JsonArray* array = at->as_array()) {
      std::size_t index = 0;
      for (const char c : token) {
        require(c >= '0' && c <= '9', "an array index is decimal");
        index = index * 10 + static_cast<std::size_t>(c - '0');
        if (index >= array->size()) return nullptr;
      }
      at = index < array->size() && !token.empty() ? &(*array)[index] : nullptr;
    } else {
      return nullptr;
    }
    if (at == nullptr) return nullptr;
  }
  return at;
}

}  // namespace
}  // namespace qel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto document = qel::types::read_json_document(text);
  if (!document || !document->is_array() || document->as_array()->empty()) return 0;
  const auto& values = *document->as_array();
  const auto compiled = qel::engine::JsonSchema::compile(values.front());
  if (!compiled) {
    qel::fuzz::require(!compiled.error().display().empty(), "a compile error says something");
    return 0;
  }
  for (std::size_t i = 1; i < values.size(); ++i) {
    const auto checked = (*compiled)->validate(values[i]);
    if (checked) continue;
    qel::fuzz::require(!checked.error().message.empty(), "a failure says something");
    if (qel::fuzz::resolve(values[i], checked.error().path) == nullptr) {
      qel::fuzz::fail("a failure's pointer names a value inside the checked one",
                      checked.error().debug());
    }
  }
  return 0;
}

#include "core/types/variable/variable_json_reader.h"

#include <array>
#include <utility>

#include "core/types/support/expected.h"
#include "core/types/variable/variable_builder.h"

namespace qel::types {
namespace {

// A type of this file's own, so that the reader made for it is this file's too and is inlined
// as freely as code only this file calls.
class DocumentBuilder final : public VariableBuilder {};

constexpr std::size_t shared_text_limit = 32;  // longer texts rarely repeat
constexpr std::size_t recent_text_slots = 512;

struct RecentText {
  SharedTextPtr text;
  std::size_t hash = 0;
};

}  // namespace

// A direct-mapped cache: a miss simply replaces the slot, so no input can make it costly. The
// slot keeps the text's hash beside it, so that a miss is told without reading the old text,
// which a large document has long pushed out of the processor's caches. Kept from read to read
// on each thread: the contexts of a decision arrive again and again with the same keys and many
// of the same values. At most 512 texts of 32 bytes or fewer, used only by the thread that made
// them, like every Variable.
SharedTextPtr recent_shared_text(std::string_view text) {
  if (text.size() > shared_text_limit) {
    return shared_text(text);
  }
  std::size_t hash = text.size();
  for (char c : text) {
    hash = (hash * 31) ^ static_cast<unsigned char>(c);
  }
  thread_local std::array<RecentText, recent_text_slots> recent_texts;
  RecentText& slot = recent_texts[hash % recent_text_slots];
  if (slot.hash != hash || !slot.text || slot.text->view() != text) {
    slot.text = shared_text(text);
    slot.hash = hash;
  }
  return slot.text;
}

std::expected<Variable, std::string_view> variable_from_parsed_number(const ParsedNumber& number) {
  switch (number.kind) {
    case ParsedNumber::Kind::Unsigned:
      return Variable(Decimal::from_uint64(number.unsigned_value));
    case ParsedNumber::Kind::Signed:
      return Variable(Decimal::from_int64(number.signed_value));
    case ParsedNumber::Kind::Text:
      break;
  }
  if (std::optional<Decimal> decimal = Decimal::from_number_text(number.text)) {
    return Variable(*decimal);
  }
  return std::unexpected(json_conversion_error_text(JsonConversionError::InvalidNumber));
}

std::expected<Variable, JsonReadError> variable_from_json_text(JsonReader& reader) {
  DocumentBuilder builder;
  return reader.read_value(builder);
}

std::expected<Variable, JsonReadError> variable_from_json_bytes(JsonReader& reader) {
  DocumentBuilder builder;
  return reader.read_value(builder);
}

std::expected<Variable, JsonReadError> variable_from_json_document(std::string_view text) {
  JsonReader reader(text);
  DocumentBuilder builder;
  return reader.read_document(builder);
}

std::expected<Variable, JsonReadError> variable_from_json_document(
    std::span<const std::byte> bytes) {
  JsonReader reader(bytes);
  DocumentBuilder builder;
  return reader.read_document(builder);
}

Variable variable_from_string(std::string text) { return variable_from_str(text); }

std::expected<Variable, JsonConversionError> script_log_to_variable(
    const std::vector<JsonValue>& log) {
  VariableArray entries;
  entries.reserve(log.size());
  for (const JsonValue& entry : log) {
    QEL_ASSIGN_OR_RETURN(Variable converted, variable_from_json_ref(entry));
    entries.push_back(std::move(converted));
  }
  VariableMap trace(1);
  trace.insert(shared_text("log"), variable_from_array(std::move(entries)));
  return variable_from_map(std::move(trace));
}

}  // namespace qel::types

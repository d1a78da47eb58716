#include "core/types/variable/variable_json_reader.h"

#include <array>
#include <iterator>
#include <utility>

#include "core/types/json/pending_stack.h"
#include "core/types/support/expected.h"

namespace qel::types {
namespace {

// Builds containers from stacks of pending elements and members, so that each container is
// allocated once at its final size, and shares repeated keys and short texts, within a document
// (records of the same shape repeat every key) and from one document to the next. Both keep
// allocation, which dominates reading, to about one per container and one per new text.
class VariableBuilder {
 public:
  using Value = Variable;
  struct Array {
    std::size_t base;
  };
  struct Object {
    std::size_t base;
  };

  Value null_value() { return Variable(); }
  Value bool_value(bool value) { return Variable(value); }
  std::expected<Value, std::string_view> number_value(const ParsedNumber& number) {
    return variable_from_parsed_number(number);
  }
  Value string_value(std::string_view text) { return Variable(text_for(text)); }

  Array begin_array() { return Array{pending_elements_->size()}; }
  void push(Array&, Value&& value) { pending_elements_->push_back(std::move(value)); }
  Value finish_array(Array&& array) {
    const auto first = pending_elements_->begin() + static_cast<std::ptrdiff_t>(array.base);
    VariableArray elements(std::make_move_iterator(first),
                           std::make_move_iterator(pending_elements_->end()));
    pending_elements_->erase(first, pending_elements_->end());
    return variable_from_array(std::move(elements));
  }

  Object begin_object() { return Object{pending_members_->size()}; }
  void insert(Object&, std::string_view key, Value&& value) {
    pending_members_->emplace_back(text_for(key), std::move(value));
  }
  Value finish_object(Object&& object) {
    const auto first = pending_members_->begin() + static_cast<std::ptrdiff_t>(object.base);
    VariableMap members;
    // A repeated key replaces the earlier value: the last one wins.
    members.insert_moved(first, pending_members_->end());
    pending_members_->erase(first, pending_members_->end());
    return variable_from_map(std::move(members));
  }

 private:
  static constexpr std::size_t shared_text_limit = 32;  // longer texts rarely repeat
  static constexpr std::size_t recent_text_slots = 512;

  struct RecentText {
    SharedTextPtr text;
    std::size_t hash = 0;
  };

  // A direct-mapped cache: a miss simply replaces the slot, so no input can make it costly. The
  // slot keeps the text's hash beside it, so that a miss is told without reading the old text,
  // which a large document has long pushed out of the processor's caches.
  SharedTextPtr text_for(std::string_view text) {
    if (text.size() > shared_text_limit) {
      return shared_text(text);
    }
    std::size_t hash = text.size();
    for (char c : text) {
      hash = (hash * 31) ^ static_cast<unsigned char>(c);
    }
    RecentText& slot = recent_texts()[hash % recent_text_slots];
    if (slot.hash != hash || !slot.text || slot.text->view() != text) {
      slot.text = shared_text(text);
      slot.hash = hash;
    }
    return slot.text;
  }

  // Kept from read to read on each thread: the contexts of a decision arrive again and again
  // with the same keys and many of the same values. At most 512 texts of 32 bytes or fewer,
  // used only by the thread that made them, like every Variable.
  static std::array<RecentText, recent_text_slots>& recent_texts() noexcept {
    thread_local std::array<RecentText, recent_text_slots> texts;
    return texts;
  }

  PendingStack<Variable> pending_elements_;
  PendingStack<std::pair<SharedTextPtr, Variable>> pending_members_;
};

}  // namespace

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
  VariableBuilder builder;
  return reader.read_value(builder);
}

std::expected<Variable, JsonReadError> variable_from_json_bytes(JsonReader& reader) {
  VariableBuilder builder;
  return reader.read_value(builder);
}

std::expected<Variable, JsonReadError> variable_from_json_document(std::string_view text) {
  JsonReader reader(text);
  VariableBuilder builder;
  return reader.read_document(builder);
}

std::expected<Variable, JsonReadError> variable_from_json_document(
    std::span<const std::byte> bytes) {
  JsonReader reader(bytes);
  VariableBuilder builder;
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

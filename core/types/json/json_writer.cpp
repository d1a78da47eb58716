#include "core/types/json/json_writer.h"

#include <variant>

#include "core/types/support/stack_growth.h"

namespace qel::types {

namespace {

// The escape of each byte that needs one; null for bytes copied as they are.
constexpr const char* escape_of(unsigned char byte) noexcept {
  switch (byte) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\b':
      return "\\b";
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\f':
      return "\\f";
    case '\r':
      return "\\r";
    default:
      return nullptr;
  }
}

constexpr bool needs_escape(unsigned char byte) noexcept {
  return byte < 0x20 || byte == '"' || byte == '\\';
}

struct TextWriter {
  std::string& out;

  void operator()(std::monostate) const { out += "null"; }
  void operator()(bool value) const { out += value ? "true" : "false"; }
  void operator()(const JsonNumber& number) const { out += number.text(); }
  void operator()(const JsonString& text) const { append_json_string(out, text); }

  void operator()(const JsonArray& elements) const {
    with_stack_growth([&] { write_elements(elements); });
  }
  void operator()(const JsonObject& members) const {
    with_stack_growth([&] { write_members(members); });
  }

  void write_elements(const JsonArray& elements) const {
    out.push_back('[');
    bool first = true;
    for (const JsonValue& element : elements) {
      if (!first) {
        out.push_back(',');
      }
      first = false;
      std::visit(*this, element.storage());
    }
    out.push_back(']');
  }

  void write_members(const JsonObject& members) const {
    out.push_back('{');
    bool first = true;
    for (const JsonMember& member : members) {
      if (!first) {
        out.push_back(',');
      }
      first = false;
      append_json_string(out, member.key);
      out.push_back(':');
      std::visit(*this, member.value.storage());
    }
    out.push_back('}');
  }
};

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char hex_digits[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t run_start = 0;
  for (std::size_t index = 0; index < text.size(); ++index) {
    const auto byte = static_cast<unsigned char>(text[index]);
    if (!needs_escape(byte)) {
      continue;
    }
    out.append(text.data() + run_start, index - run_start);
    run_start = index + 1;
    if (const char* escape = escape_of(byte)) {
      out += escape;
    } else {
      const char unicode[] = {'\\', 'u', '0', '0', hex_digits[byte >> 4], hex_digits[byte & 0xF]};
      out.append(unicode, sizeof unicode);
    }
  }
  out.append(text.data() + run_start, text.size() - run_start);
  out.push_back('"');
}

void write_json_text(const JsonValue& value, std::string& out) {
  std::visit(TextWriter{out}, value.storage());
}

}  // namespace qel::types

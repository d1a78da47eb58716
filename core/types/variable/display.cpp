#include "core/types/variable/compact_text.h"

namespace qel::types {
namespace {

struct DisplayStyle {
  static void number(const Decimal& number, std::string& out) { number.append_display_text(out); }
  static void text(std::string_view text, std::string& out) {
    out += '"';
    out += text;
    out += '"';
  }
  static void dynamic(const DynamicVariable& dynamic, std::string& out) { dynamic.display(out); }
};

}  // namespace

void variable_to_json_text(const Variable& value, std::string& out) {
  compact_text::append<DisplayStyle>(value, out);
}

std::string variable_display_text(const Variable& value) {
  std::string text;
  variable_to_json_text(value, text);
  return text;
}

}  // namespace qel::types

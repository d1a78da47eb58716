#include "core/engine/schema/validation_path.h"

namespace qel::engine::schema {

namespace {

void append_segment(std::string& out, std::string_view segment) {
  out += '/';
  for (const char c : segment) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
}

}  // namespace

std::string json_pointer(const std::vector<std::string>& segments) {
  std::string out;
  for (const std::string& segment : segments) append_segment(out, segment);
  return out;
}

std::string json_pointer_of_context(const std::vector<std::string>& context) {
  std::string out;
  for (std::size_t i = 1; i < context.size(); ++i) {
    std::string_view entry = context[i];
    // Only the outer brackets are valijson's: a key may hold brackets of its own.
    if (entry.size() >= 2 && entry.front() == '[' && entry.back() == ']') {
      entry = entry.substr(1, entry.size() - 2);
    }
    append_segment(out, entry);
  }
  return out;
}

}  // namespace qel::engine::schema

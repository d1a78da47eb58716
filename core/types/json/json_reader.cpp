#include "core/types/json/json_reader.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <limits>

#include "core/types/json/pending_stack.h"

namespace qel::types {

namespace {

void append_number(std::string& out, std::uint32_t value) {
  char digits[16];
  const auto written = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, written.ptr);
}

std::uint32_t clamp_to_u32(std::size_t value) {
  return static_cast<std::uint32_t>(
      std::min<std::size_t>(value, std::numeric_limits<std::uint32_t>::max()));
}

int hex_value(char c) noexcept {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  const char lower = static_cast<char>(c | 0x20);
  if (lower >= 'a' && lower <= 'f') {
    return lower - 'a' + 10;
  }
  return -1;
}

void append_utf8(std::string& out, std::uint32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

// Builds JsonValues; numbers keep their text as written, so no number is ever refused here.
// Elements and members of the open containers wait on two stacks shared by all levels (the
// reader finishes the innermost container first), so each container is allocated once, at its
// final size, instead of growing step by step.
class JsonValueBuilder {
 public:
  using Value = JsonValue;
  using Array = std::size_t;   // where the array's elements start on the element stack
  using Object = std::size_t;  // where the object's members start on the member stack

  Value null_value() { return JsonValue(); }
  Value bool_value(bool value) { return JsonValue(value); }
  std::expected<Value, std::string_view> number_value(const ParsedNumber& number) {
    return JsonValue(JsonNumber(std::string(number.text)));
  }
  Value string_value(std::string_view text) { return JsonValue(JsonString(text)); }

  Array begin_array() { return elements_->size(); }
  void push(Array&, Value&& value) { elements_->push_back(std::move(value)); }
  Value finish_array(Array&& start) {
    const auto first = elements_->begin() + static_cast<std::ptrdiff_t>(start);
    JsonArray array(std::make_move_iterator(first), std::make_move_iterator(elements_->end()));
    elements_->erase(first, elements_->end());
    return JsonValue(std::move(array));
  }

  Object begin_object() { return members_->size(); }
  void insert(Object&, std::string_view key, Value&& value) {
    members_->push_back(JsonMember{std::string(key), std::move(value)});
  }
  Value finish_object(Object&& start) {
    const auto first = members_->begin() + static_cast<std::ptrdiff_t>(start);
    std::vector<JsonMember> members(std::make_move_iterator(first),
                                    std::make_move_iterator(members_->end()));
    members_->erase(first, members_->end());
    return JsonValue(JsonObject(std::move(members)));
  }

 private:
  PendingStack<JsonValue> elements_;
  PendingStack<JsonMember> members_;
};

static_assert(JsonBuilder<JsonValueBuilder>);

}  // namespace

std::string JsonReadError::display() const {
  std::string text = message;
  if (!has_position()) {
    return text;
  }
  text += " at line ";
  append_number(text, line);
  text += " column ";
  append_number(text, column);
  return text;
}

JsonReadError JsonReader::error_at(std::size_t offset, std::string_view message) const {
  const std::string_view before(begin_, std::min(offset, static_cast<std::size_t>(end_ - begin_)));
  const std::size_t line_breaks =
      static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t last_break = before.rfind('\n');
  const std::size_t line_start = last_break == std::string_view::npos ? 0 : last_break + 1;
  return JsonReadError{std::string(message), clamp_to_u32(line_breaks + 1),
                       clamp_to_u32(before.size() - line_start + 1)};
}

JsonReadError JsonReader::take_failure() {
  cursor_ = failure_at_;
  scratch_.clear();
  return error_at(static_cast<std::size_t>(failure_at_ - begin_), failure_);
}

const char* JsonReader::skip_utf8_sequence(const char* at) {
  const auto lead = static_cast<unsigned char>(*at);
  // The second byte's range excludes overlong forms (E0, F0), encoded surrogates (ED) and code
  // points above U+10FFFF (F4); later bytes are plain continuation bytes.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) {
      low = 0xA0;
    } else if (lead == 0xED) {
      high = 0x9F;
    }
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) {
      low = 0x90;
    } else if (lead == 0xF4) {
      high = 0x8F;
    }
  } else {
    fail(at, "invalid unicode code point");
    return nullptr;
  }
  for (std::size_t index = 1; index < length; ++index) {
    if (at + index == end_) {
      fail(end_, "EOF while parsing a string");
      return nullptr;
    }
    const auto byte = static_cast<unsigned char>(at[index]);
    if (byte < low || byte > high) {
      fail(at, "invalid unicode code point");
      return nullptr;
    }
    low = 0x80;
    high = 0xBF;
  }
  return at + length;
}

bool JsonReader::scan_escaped_string(const char* start, const char* at, std::string_view& text) {
  const std::size_t mark = scratch_.size();
  scratch_.append(start, at);
  for (;;) {
    const char* run = at;
    while (at != end_ && json_detail::is_plain(*at)) {
      ++at;
    }
    scratch_.append(run, at);
    if (at == end_) {
      fail(at, "EOF while parsing a string");
      return false;
    }
    const auto byte = static_cast<unsigned char>(*at);
    if (byte == '"') {
      text = std::string_view(scratch_.data() + mark, scratch_.size() - mark);
      cursor_ = at + 1;
      return true;
    }
    if (byte < 0x20) {
      fail(at, "control character in string");
      return false;
    }
    if (byte >= 0x80) {
      const char* next = skip_utf8_sequence(at);
      if (next == nullptr) {
        return false;
      }
      scratch_.append(at, next);
      at = next;
      continue;
    }
    // A backslash.
    const char* const escape = at;
    if (end_ - at < 2) {
      fail(end_, "EOF while parsing a string");
      return false;
    }
    const char kind = at[1];
    at += 2;
    switch (kind) {
      case '"':
      case '\\':
      case '/':
        scratch_.push_back(kind);
        continue;
      case 'b':
        scratch_.push_back('\b');
        continue;
      case 'f':
        scratch_.push_back('\f');
        continue;
      case 'n':
        scratch_.push_back('\n');
        continue;
      case 'r':
        scratch_.push_back('\r');
        continue;
      case 't':
        scratch_.push_back('\t');
        continue;
      case 'u':
        break;
      default:
        fail(escape, "invalid escape");
        return false;
    }
    // \uXXXX, possibly the high half of a surrogate pair.
    const auto read_hex4 = [&](const char* digits, std::uint32_t& unit) {
      unit = 0;
      for (int index = 0; index < 4; ++index) {
        if (digits + index == end_) {
          fail(end_, "EOF while parsing a string");
          return false;
        }
        const int digit = hex_value(digits[index]);
        if (digit < 0) {
          fail(escape, "invalid escape");
          return false;
        }
        unit = unit * 16 + static_cast<std::uint32_t>(digit);
      }
      return true;
    };
    std::uint32_t unit = 0;
    if (!read_hex4(at, unit)) {
      return false;
    }
    at += 4;
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      fail(escape, "unpaired surrogate in string");
      return false;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (at == end_ || (at[0] == '\\' && end_ - at < 2)) {
        fail(end_, "EOF while parsing a string");
        return false;
      }
      if (at[0] != '\\' || at[1] != 'u') {
        fail(escape, "unpaired surrogate in string");
        return false;
      }
      std::uint32_t low_unit = 0;
      if (!read_hex4(at + 2, low_unit)) {
        return false;
      }
      if (low_unit < 0xDC00 || low_unit > 0xDFFF) {
        fail(escape, "unpaired surrogate in string");
        return false;
      }
      at += 6;
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low_unit - 0xDC00);
    }
    append_utf8(scratch_, unit);
  }
}

std::expected<JsonValue, JsonReadError> read_json_value(JsonReader& reader) {
  JsonValueBuilder builder;
  return reader.read_value(builder);
}

std::expected<JsonValue, JsonReadError> read_json_value(std::string_view text) {
  JsonReader reader(text);
  return read_json_value(reader);
}

std::expected<JsonValue, JsonReadError> read_json_document(std::string_view text) {
  JsonReader reader(text);
  JsonValueBuilder builder;
  return reader.read_document(builder);
}

}  // namespace qel::types

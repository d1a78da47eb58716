#include "bindings/nodejs/src/binding/result_text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "bindings/nodejs/src/binding/number_text.h"
#include "core/types/json/json_writer.h"
#include "core/types/limits.h"
#include "core/types/support/expected.h"

namespace qel::bindings {
namespace {

using types::JsonValue;
using types::Variable;
using Written = std::expected<void, std::string>;

// An object member, for writing an object's members in the byte order of their keys, as a JSON
// value holds them.
struct MemberRef {
  std::string_view key;
  const Variable* value;
};

// The text being written. std::string's own appends are calls into the library for every
// character; these are inlined, and the text grows without filling what is not written yet.
class TextBuffer {
 public:
  explicit TextBuffer(std::string& text) noexcept : text_(text), size_(text.size()) {}

  void put(char c) {
    make_room(1);
    text_[size_++] = c;
  }
  void put(std::string_view part) {
    make_room(part.size());
    std::memcpy(text_.data() + size_, part.data(), part.size());
    size_ += part.size();
  }
  // Quoted, escaped as append_json_string escapes (which writes every text that needs it).
  void put_json_string(std::string_view text) {
    const bool plain = std::none_of(text.begin(), text.end(), [](char c) {
      const auto byte = static_cast<unsigned char>(c);
      return byte < 0x20 || byte == '"' || byte == '\\';
    });
    if (!plain) {
      with_string([&](std::string& whole) { types::append_json_string(whole, text); });
      return;
    }
    make_room(text.size() + 2);
    text_[size_++] = '"';
    std::memcpy(text_.data() + size_, text.data(), text.size());
    size_ += text.size();
    text_[size_++] = '"';
  }
  // `write` appends to the text as a std::string.
  template <class Write>
  void with_string(Write write) {
    finish();
    write(text_);
    size_ = text_.size();
  }
  std::string& finish() {
    text_.resize(size_);
    return text_;
  }

 private:
  void make_room(std::size_t count) {
    if (size_ + count > text_.size()) grow(count);
  }
  void grow(std::size_t count) {
    std::size_t wanted = text_.capacity();
    if (wanted < size_ + count) wanted = std::max(size_ + count, 2 * wanted);
    // What lies past size_ is written before it is read.
    text_.resize_and_overwrite(wanted, [](char*, std::size_t length) { return length; });
  }

  std::string& text_;
  std::size_t size_;
};

// Writes JSON values, and Variables as the JSON values they convert to (variable_into_json),
// into one text: the same bytes, the same refusals at the same places.
class ResultWriter {
 public:
  explicit ResultWriter(TextBuffer& out) noexcept : out_(out) {}

  Written write(const JsonValue& value) {
    switch (value.kind()) {
      case types::JsonKind::Null: out_.put("null"); return {};
      case types::JsonKind::Bool: out_.put(*value.as_bool() ? "true" : "false"); return {};
      case types::JsonKind::Number: return write_number(value.as_number()->text());
      case types::JsonKind::String: out_.put_json_string(*value.as_string()); return {};
      case types::JsonKind::Array: return nested([&] { return write_array(*value.as_array()); });
      case types::JsonKind::Object: return nested([&] { return write_object(*value.as_object()); });
    }
    return std::unexpected(std::string("Unknown JSON value kind"));
  }

  Written write(const Variable& value) {
    switch (value.kind()) {
      case types::VariableKind::Null: out_.put("null"); return {};
      case types::VariableKind::Bool: out_.put(*value.as_bool() ? "true" : "false"); return {};
      case types::VariableKind::Number: return write_decimal(*value.as_number());
      case types::VariableKind::String:
        out_.put_json_string((*value.as_string())->view());
        return {};
      case types::VariableKind::Array: return nested([&] { return write_array(*value.as_array()); });
      case types::VariableKind::Object:
        return nested([&] { return write_object(*value.as_object()); });
      case types::VariableKind::Dynamic: return write((*value.as_dynamic())->to_value());
    }
    return std::unexpected(std::string("Unknown value kind"));
  }

  // An object whose members `write_members` writes, nested as any other object.
  template <class WriteMembers>
  Written write_object_with(WriteMembers write_members) {
    return nested([&]() -> Written {
      out_.put('{');
      QEL_TRY(write_members(*this));
      out_.put('}');
      return {};
    });
  }

  TextBuffer& out() noexcept { return out_; }

 private:
  // JSON.parse reads the text to the nearest double, as json_to_js does; what it would read
  // differently (digits beyond a double, numbers out of range) is settled here.
  Written write_number(std::string_view text) {
    auto form = js_number_form(text);
    if (!form) return std::unexpected(js_number_refusal_text(std::string(text), form.error()));
    if (const std::string* digits = std::get_if<std::string>(&*form)) {
      out_.put_json_string(*digits);
    } else {
      out_.put(text);
    }
    return {};
  }

  // The number's JSON text is written in place first; only the rare one that must become a
  // string of digits is written again. A decimal lies well within the range of a double, and
  // only integers of 19 digits or more can reach 2^63, so the others need no further look.
  Written write_decimal(const types::Decimal& number) {
    Written written;
    out_.with_string([&](std::string& out) { written = append_decimal(out, number); });
    return written;
  }

  static Written append_decimal(std::string& out, const types::Decimal& number) {
    const std::size_t start = out.size();
    number.append_json_number(out);
    const std::string_view text = std::string_view(out).substr(start);
    constexpr std::size_t digits_below_2_pow_63 = 18;
    if (text.size() <= digits_below_2_pow_63 ||
        text.find('.') != std::string_view::npos) {
      return {};
    }
    auto form = js_number_form(text);
    if (!form) {
      std::string refusal = js_number_refusal_text(std::string(text), form.error());
      out.resize(start);
      return std::unexpected(std::move(refusal));
    }
    if (const std::string* digits = std::get_if<std::string>(&*form)) {
      const std::string quoted = *digits;
      out.resize(start);
      types::append_json_string(out, quoted);
    }
    return {};
  }

  template <class WriteContainer>
  Written nested(WriteContainer write_container) {
    if (depth_ >= types::limits::max_value_depth) {
      return std::unexpected(result_too_deep_text());
    }
    ++depth_;
    Written written = write_container();
    --depth_;
    return written;
  }

  template <class Elements>
  Written write_elements(const Elements& elements) {
    out_.put('[');
    bool first = true;
    for (const auto& element : elements) {
      if (!first) out_.put(',');
      first = false;
      QEL_TRY(write(element));
    }
    out_.put(']');
    return {};
  }

  Written write_array(const types::JsonArray& elements) { return write_elements(elements); }
  Written write_array(const types::ArrayPtr& array) { return write_elements(*array->read()); }

  Written write_object(const types::JsonObject& members) {
    out_.put('{');
    bool first = true;
    for (const types::JsonMember& member : members) {
      if (!first) out_.put(',');
      first = false;
      out_.put_json_string(member.key);
      out_.put(':');
      QEL_TRY(write(member.value));
    }
    out_.put('}');
    return {};
  }

  Written write_object(const types::ObjectPtr& object) {
    const auto members = object->read();
    // Most objects are small: their order needs no allocation.
    constexpr std::size_t small_object = 16;
    std::array<MemberRef, small_object> small_order;
    std::vector<MemberRef> large_order;
    std::span<MemberRef> order;
    if (members->size() <= small_object) {
      order = std::span(small_order.data(), members->size());
    } else {
      large_order.resize(members->size());
      order = std::span(large_order);
    }
    std::size_t at = 0;
    for (const auto& [key, value] : *members) order[at++] = MemberRef{key->view(), &value};
    const auto key_less = [](const MemberRef& a, const MemberRef& b) { return a.key < b.key; };
    if (!std::is_sorted(order.begin(), order.end(), key_less)) {
      std::sort(order.begin(), order.end(), key_less);
    }
    out_.put('{');
    bool first = true;
    for (const MemberRef& member : order) {
      if (!first) out_.put(',');
      first = false;
      out_.put_json_string(member.key);
      out_.put(':');
      QEL_TRY(write(*member.value));
    }
    out_.put('}');
    return {};
  }

  TextBuffer& out_;
  std::uint32_t depth_ = 0;
};

}  // namespace

std::string result_too_deep_text() {
  return "Result nests deeper than " + std::to_string(types::limits::max_value_depth) + " levels";
}

std::expected<std::string, std::string> write_result_text(const types::JsonValue& value) {
  std::string text;
  TextBuffer buffer(text);
  QEL_TRY(ResultWriter(buffer).write(value));
  return std::move(buffer.finish());
}

std::expected<std::string, std::string> write_response_text(engine::DecisionGraphResponse response,
                                                            types::TraceMode mode) {
  std::string text;
  // One allocation for the text of a small response, where growing it would take several.
  text.reserve(256);
  TextBuffer buffer(text);
  ResultWriter writer(buffer);
  QEL_TRY(writer.write_object_with([&](ResultWriter& members) -> Written {
    members.out().put("\"performance\":");
    members.out().put_json_string(response.performance);
    members.out().put(",\"result\":");
    QEL_TRY(members.write(response.result));
    if (response.trace) {
      members.out().put(",\"trace\":");
      QEL_TRY(members.write(types::serialize_by_trace_mode(mode, response.trace->to_variable())));
    }
    return {};
  }));
  return std::move(buffer.finish());
}

}  // namespace qel::bindings

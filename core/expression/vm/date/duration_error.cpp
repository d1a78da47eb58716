/*
 * Renders a duration parse error as text in two forms, a message for the user and a debug form
 * that also shows the stored data. Both functions visit the variant and pick the branch for the
 * held type at compile time, and both write offsets and numbers through the same integer helper.
 */
#include "core/expression/vm/date/duration_error.h"

#include <charconv>
#include <type_traits>

namespace qel::expression {
namespace {

template <class Integer>
void append_integer(std::string& out, Integer value) {
  // Room for the 20 digits of the largest unsigned 64-bit number, so the conversion cannot run out
  // of space.
  char buffer[24];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, end);
}

}  // namespace

std::string duration_parse_error_text(const DurationParseError& error) {
  std::string out;
  std::visit(
      [&](const auto& detail) {
        using T = std::decay_t<decltype(detail)>;
        if constexpr (std::is_same_v<T, InvalidCharacter>) {
          out = "Invalid character at ";
          append_integer(out, detail.offset);
        } else if constexpr (std::is_same_v<T, NumberExpected>) {
          out = "Expected number at ";
          append_integer(out, detail.offset);
        } else if constexpr (std::is_same_v<T, UnknownUnit>) {
          out = "Unknown time unit ";
          // For an empty word the message ends in a space after "unit"; the tests expect exactly
          // that.
          out += detail.unit;
        } else if constexpr (std::is_same_v<T, NumberOverflow>) {
          out = "Number is too large";
        } else {
          // The last branch stands for Empty. A new alternative in the variant would also land
          // here without a compile error.
          out = "Value is empty";
        }
      },
      error);
  return out;
}

std::string duration_parse_error_debug_text(const DurationParseError& error) {
  std::string out;
  std::visit(
      [&](const auto& detail) {
        using T = std::decay_t<decltype(detail)>;
        if constexpr (std::is_same_v<T, InvalidCharacter>) {
          out = "InvalidCharacter(";
          append_integer(out, detail.offset);
          out += ')';
        } else if constexpr (std::is_same_v<T, NumberExpected>) {
          out = "NumberExpected(";
          append_integer(out, detail.offset);
          out += ')';
        } else if constexpr (std::is_same_v<T, UnknownUnit>) {
          out = "UnknownUnit { start: ";
          append_integer(out, detail.start);
          out += ", end: ";
          append_integer(out, detail.end);
          out += ", value: ";
          append_integer(out, detail.value);
          out += ", unit: \"";
          // Written without escaping; the words that parse_duration_string stores consist of ASCII
          // letters, so no quote can occur in them.
          out += detail.unit;
          out += "\" }";
        } else if constexpr (std::is_same_v<T, NumberOverflow>) {
          out = "NumberOverflow";
        } else {
          out = "Empty";
        }
      },
      error);
  return out;
}

}  // namespace qel::expression

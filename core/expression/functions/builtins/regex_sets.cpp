#include "core/expression/functions/builtins/regex_sets.h"

#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

#include <charconv>

#include "core/types/support/never_destroyed.h"

namespace qel::expression {

namespace {

void append_code(std::string& out, UChar32 code) {
  char digits[8];
  const auto written = std::to_chars(digits, digits + sizeof digits, code, 16);
  out += "\\x{";
  out.append(digits, written.ptr);
  out += '}';
}

void append_range(std::string& out, UChar32 first, UChar32 last) {
  append_code(out, first);
  if (last != first) {
    out += '-';
    append_code(out, last);
  }
}

std::string items_of(const icu::UnicodeSet& set) {
  constexpr UChar32 surrogate_first = 0xD800;
  constexpr UChar32 surrogate_last = 0xDFFF;
  std::string out;
  for (std::int32_t i = 0; i < set.getRangeCount(); ++i) {
    const UChar32 first = set.getRangeStart(i);
    const UChar32 last = set.getRangeEnd(i);
    if (last < surrogate_first || first > surrogate_last) {
      append_range(out, first, last);
      continue;
    }
    if (first < surrogate_first) {
      append_range(out, first, surrogate_first - 1);
    }
    if (last > surrogate_last) {
      append_range(out, surrogate_last + 1, last);
    }
  }
  return out;
}

std::optional<RegexSetText> set_text(std::string_view icu_pattern) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeSet set(icu::UnicodeString::fromUTF8(icu::StringPiece(
                          icu_pattern.data(), static_cast<std::int32_t>(icu_pattern.size()))),
                      status);
  if (U_FAILURE(status)) {
    return std::nullopt;
  }
  RegexSetText text;
  text.items = items_of(set);
  set.complement();
  text.complement_items = items_of(set);
  return text;
}

RegexSetText fixed_set(std::string_view icu_pattern) {
  // These patterns are fixed and known to ICU; an empty set is the safe answer should the
  // tables ever be missing.
  return set_text(icu_pattern).value_or(RegexSetText{});
}

}  // namespace

// Never destroyed: the runtime's threads may still be matching when the process exits.
const RegexSetText& regex_digit_set() {
  static const types::NeverDestroyed<RegexSetText> set(fixed_set("[\\p{Nd}]"));
  return *set;
}

const RegexSetText& regex_space_set() {
  static const types::NeverDestroyed<RegexSetText> set(fixed_set("[\\p{White_Space}]"));
  return *set;
}

const RegexSetText& regex_word_set() {
  static const types::NeverDestroyed<RegexSetText> set(
      fixed_set("[\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\p{Join_Control}]"));
  return *set;
}

std::optional<RegexSetText> regex_property_set(std::string_view name) {
  // The caller has checked the name's characters, so it cannot end the \p{…} early.
  std::string pattern = "[\\p{";
  pattern += name;
  pattern += "}]";
  return set_text(pattern);
}

}  // namespace qel::expression

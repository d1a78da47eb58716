#pragma once

// The Unicode character sets of the regular-expression dialect (\d, \s, \w and \p{…}) written
// out as RE2 class items, because RE2's own \d, \s and \w are ASCII-only and it knows only a few
// property names. The sets come from ICU's tables.

#include <optional>
#include <string>
#include <string_view>

namespace qel::expression {

// Class items such as "\x{30}-\x{39}\x{660}-\x{669}", for the set and for its complement
// (surrogates belong to neither; they never occur in UTF-8 text). Either may be empty.
struct RegexSetText {
  std::string items;
  std::string complement_items;
};

// Built once on first use; immutable afterwards.
const RegexSetText& regex_digit_set();  // \d: general category Nd
const RegexSetText& regex_space_set();  // \s: White_Space
const RegexSetText& regex_word_set();   // \w: Alphabetic, marks, Nd, Pc and Join_Control

// \p{name} with a property name, a value name (general category or script) or name=value;
// nothing when ICU knows no such property.
std::optional<RegexSetText> regex_property_set(std::string_view name);

}  // namespace qel::expression

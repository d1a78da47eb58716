#pragma once

// The regular-expression dialect of the expression language, rewritten for RE2.
//
// The dialect and RE2 share most of their syntax; the translator bridges where they differ: the
// (?<name>…) spelling of named groups, Unicode \d, \s, \w and \p{…} (RE2's are ASCII or know few
// names), the x flag (white space and # comments), CRLF mode for the dot, \u and \U escapes,
// and the strictness of the dialect (a stray "{" or an unknown escape is an error, not a
// literal). What RE2 cannot express is refused rather than matched differently:
//   - \b and \B (word boundaries of Unicode words; RE2's are ASCII-only),
//   - ^ and $ under both the m and the R flag (CRLF line ends need look-around),
//   - nested classes and the class operators &&, -- and ~~,
//   - group names other than [A-Za-z_][A-Za-z0-9_]*,
//   - repetition counts above 1000.
// Look-around and back-references are errors in the dialect itself.

#include <optional>
#include <string>
#include <string_view>

namespace qel::expression {

// The pattern in RE2 syntax (to be compiled with RE2's default, Perl-like options), or nothing
// when it does not compile in the dialect, needs what RE2 lacks, or nests groups and repetitions
// deeper than the limit.
std::optional<std::string> translate_regex(std::string_view pattern);

}  // namespace qel::expression

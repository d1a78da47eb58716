// fuzzyMatch and the similarity behind it.

#include "core/expression/functions/builtins/fuzzy_match.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/expression/functions/builtins/arguments.h"
#include "core/expression/functions/builtins/builtin_support.h"
#include "core/expression/functions/builtins/builtins.h"
#include "core/expression/functions/builtins/unicode_text.h"
#include "core/types/support/expected.h"

namespace qel::expression {

// The textbook algorithm (Lowrance–Wagner) keeps the whole table, because a transposition may
// reach back to the rows and columns where its two characters last occurred. But such a
// transposition only beats plain edits when the transposed characters are adjacent in one of the
// two texts: for gaps of p and q characters it costs p + q − 3 on top of its start, where
// substitutions and single edits cost max(p, q). So two cases remain:
//  - adjacent in `a` (the previous row): the row before the previous one is enough;
//  - adjacent in `b` (the previous column): the value needed sits in the column two to the left
//    of the current one, in the row before the last occurrence of b[j] in `a`; it is saved per
//    column whenever a[i] equals b[j].
// Three rows and two columns' worth of saved values: memory n + m.
std::size_t damerau_levenshtein_distance(std::u32string_view a, std::u32string_view b) {
  const std::size_t n = a.size();
  const std::size_t m = b.size();
  if (n == 0 || m == 0) {
    return std::max(n, m);
  }
  // Raw row pointers: this loop runs n × m times, and unoptimised builds pay for every
  // bounds-checked access.
  std::vector<std::size_t> storage(5 * (m + 1), 0);
  std::size_t* before_previous = storage.data();
  std::size_t* previous = before_previous + (m + 1);
  std::size_t* current = previous + (m + 1);
  // For column j: the last row k (1-based, 0 for none) with a[k] = b[j], and the distance in
  // row k − 1, column j − 2.
  std::size_t* const saved_row = current + (m + 1);
  std::size_t* const saved_distance = saved_row + (m + 1);
  for (std::size_t j = 0; j <= m; ++j) {
    previous[j] = j;
  }
  const char32_t* const b_chars = b.data();

  for (std::size_t i = 1; i <= n; ++i) {
    const char32_t a_char = a[i - 1];
    const char32_t a_before = i >= 2 ? a[i - 2] : 0;
    current[0] = i;
    std::size_t last_match_column = 0;  // the last column l < j with b[l] = a[i]
    for (std::size_t j = 1; j <= m; ++j) {
      const char32_t b_char = b_chars[j - 1];
      const bool same = a_char == b_char;
      std::size_t distance = previous[j - 1] + (same ? 0 : 1);
      const std::size_t by_edit = (previous[j] < current[j - 1] ? previous[j] : current[j - 1]) + 1;
      distance = by_edit < distance ? by_edit : distance;
      const std::size_t l = last_match_column;
      if (l > 0) {
        if (i >= 2 && a_before == b_char) {
          const std::size_t swapped = before_previous[l - 1] + (j - l);
          distance = swapped < distance ? swapped : distance;
        }
        if (l == j - 1 && saved_row[j] > 0) {
          const std::size_t swapped = saved_distance[j] + (i - saved_row[j]);
          distance = swapped < distance ? swapped : distance;
        }
      }
      current[j] = distance;
      if (same) {
        saved_row[j] = i;
        saved_distance[j] = j >= 2 ? previous[j - 2] : 0;
        last_match_column = j;
      }
    }
    std::size_t* const oldest = before_previous;
    before_previous = previous;
    previous = current;
    current = oldest;
  }
  return previous[m];
}

std::optional<types::Decimal> similarity_number(double value) {
  if (!std::isfinite(value)) {
    return std::nullopt;
  }
  using Wide = unsigned __int128;
  const bool negative = std::signbit(value);
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(value), &exponent);
  // value = mantissa × 2^exponent, with an integral mantissa below 2^53.
  auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  exponent -= 53;
  if (mantissa == 0) {
    return types::Decimal();
  }
  while (exponent < 0 && (mantissa & 1u) == 0) {
    mantissa >>= 1;
    ++exponent;
  }
  if (exponent >= 0) {
    if (exponent >= 43) {
      return types::Decimal::from_double(value);  // only the limit check is left to do
    }
    return types::Decimal::from_parts(Wide{mantissa} << exponent, 0, negative);
  }
  const auto bits = static_cast<unsigned>(-exponent);
  const std::uint64_t whole = bits >= 64 ? 0 : mantissa >> bits;
  // The exact path holds 28 fraction digits of a value below 2^32 in 128 bits; no similarity
  // comes near either bound, so the general conversion covers the rest.
  if (bits > 124 || whole >= (std::uint64_t{1} << 32)) {
    return types::Decimal::from_double(value);
  }
  const Wide mask = (Wide{1} << bits) - 1;
  Wide rest = Wide{mantissa} & mask;
  Wide digits = whole;
  std::uint32_t scale = 0;
  // A binary fraction of k bits has exactly k decimal fraction digits.
  const std::uint32_t kept = std::min<std::uint32_t>(bits, types::Decimal::max_scale);
  for (; scale < kept; ++scale) {
    rest *= 10;
    digits = digits * 10 + static_cast<std::uint64_t>(rest >> bits);
    rest &= mask;
  }
  if (bits > kept) {
    rest *= 10;
    if ((rest >> bits) >= 5) {
      ++digits;
    }
  }
  constexpr Wide double_precision = Wide{1} << 52;
  while (scale > 0 && digits >= double_precision) {
    const auto dropped = static_cast<unsigned>(digits % 10);
    digits /= 10;
    --scale;
    if (dropped >= 5) {
      ++digits;
    }
  }
  while (scale > 0 && digits % 10 == 0) {
    digits /= 10;
    --scale;
  }
  return types::Decimal::from_parts(digits, scale, negative && digits != 0);
}

types::Decimal similarity(std::string_view a, std::string_view b) {
  if (a.empty() && b.empty()) {
    return types::Decimal::from_uint64(1);
  }
  const std::vector<char32_t> a_chars = code_points(a);
  const std::vector<char32_t> b_chars = code_points(b);
  const std::size_t distance =
      damerau_levenshtein_distance(std::u32string_view(a_chars.data(), a_chars.size()),
                                   std::u32string_view(b_chars.data(), b_chars.size()));
  const double longest = static_cast<double>(std::max(a_chars.size(), b_chars.size()));
  const double quotient = static_cast<double>(distance) / longest;
  return similarity_number(1.0 - quotient).value_or(types::Decimal());
}

namespace builtins {

FunctionResult fuzzy_match(Arguments arguments) {
  QEL_ASSIGN_OR_RETURN(const types::Variable* subject, any_argument(arguments, 0));
  QEL_ASSIGN_OR_RETURN(const std::string_view wanted, string_argument(arguments, 1));
  if (const std::optional<std::string_view> text = subject->string_view()) {
    return types::Variable(similarity(*text, wanted));
  }
  const types::ArrayPtr* array = subject->as_array();
  if (array == nullptr) {
    return failure("Fuzzy match not available for type");
  }
  const auto elements = (*array)->read();
  types::VariableArray scores;
  scores.reserve(elements->size());
  for (const types::Variable& element : *elements) {
    const std::optional<std::string_view> text = element.string_view();
    if (!text) {
      return failure("Expected string array");
    }
    scores.emplace_back(similarity(*text, wanted));
  }
  return types::variable_from_array(std::move(scores));
}

}  // namespace builtins

}  // namespace qel::expression

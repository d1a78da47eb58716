/*
 * The constructor tabulates how much of a partial match survives a mismatch, and find uses that
 * table so that it never steps back in the text.
 */
#include "core/expression/functions/builtins/substring_search.h"

#include <cstring>

namespace qel::expression {

SubstringSearch::SubstringSearch(std::string_view needle) : needle_(needle) {
  // find answers needles of zero or one byte before it looks at the table, so none is built.
  if (needle_.size() < 2) {
    return;
  }
  border_.assign(needle_.size() + 1, 0);
  std::size_t border = 0;
  for (std::size_t i = 1; i < needle_.size(); ++i) {
    // For "aab" the table becomes 0, 0, 1, 0: at b the border of 1 falls back to border_[1], which
    // is 0.
    while (border > 0 && needle_[i] != needle_[border]) {
      border = border_[border];
    }
    if (needle_[i] == needle_[border]) {
      ++border;
    }
    border_[i + 1] = border;
  }
}

std::size_t SubstringSearch::find(std::string_view text, std::size_t from) const noexcept {
  if (from > text.size()) {
    return npos;
  }
  if (needle_.empty()) {
    return from;
  }
  const auto first_byte_from = [&](std::size_t at) -> std::size_t {
    const void* hit = std::memchr(text.data() + at, needle_[0], text.size() - at);
    return hit == nullptr ? npos
                          : static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
  };
  if (needle_.size() == 1) {
    return first_byte_from(from);
  }
  std::size_t matched = 0;
  std::size_t at = from;
  while (at < text.size()) {
    if (matched == 0) {
      // Nothing to carry over: skip straight to the next candidate start.
      at = first_byte_from(at);
      if (at == npos) {
        return npos;
      }
    }
    // Looking for "aab" in "aaab", the third a fails against b, matched drops to 1 and grows to 2
    // again, and b completes the hit at 4 - 3 = 1.
    while (matched > 0 && text[at] != needle_[matched]) {
      matched = border_[matched];
    }
    if (text[at] == needle_[matched]) {
      ++matched;
    }
    ++at;
    if (matched == needle_.size()) {
      return at - needle_.size();
    }
  }
  return npos;
}

}  // namespace qel::expression

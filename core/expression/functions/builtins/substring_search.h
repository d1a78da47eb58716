#pragma once

// Substring search in time linear in the text for every needle (Knuth–Morris–Pratt), because
// both the text and the needle of `contains` and `split` come from the caller.

#include <cstddef>
#include <string_view>
#include <vector>

namespace qel::expression {

class SubstringSearch {
 public:
  static constexpr std::size_t npos = std::string_view::npos;

  // The needle must outlive the search.
  explicit SubstringSearch(std::string_view needle);

  // The first occurrence that starts at or after `from`, or npos. An empty needle occurs at
  // `from` itself.
  std::size_t find(std::string_view text, std::size_t from = 0) const noexcept;

 private:
  std::string_view needle_;
  // For each needle prefix length, the longest proper border of that prefix.
  std::vector<std::size_t> border_;
};

}  // namespace qel::expression

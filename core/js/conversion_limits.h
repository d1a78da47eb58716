#pragma once

// The refusals both conversions share, with their texts.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/types/limits.h"

namespace qel::js::detail {

inline constexpr std::uint32_t max_conversion_depth = types::limits::max_value_depth;

inline std::string too_deep_text() {
  return "failed to convert a value nested deeper than " + std::to_string(max_conversion_depth) +
         " levels";
}
inline constexpr const char* cycle_text = "failed to convert a value that contains itself";
inline std::string too_many_values_text() {
  return "failed to convert a value of more than " +
         std::to_string(types::limits::max_js_conversion_values) + " elements";
}

// The containers on the way from the top value to the current one: few (at most the depth
// limit), so a scan is cheaper than any set.
class ContainerPath {
 public:
  // Enters the container, or gives the text of the refusal when it is one level too deep or
  // already on the way down (a cycle).
  std::optional<std::string> enter(const void* container) {
    if (path_.size() >= max_conversion_depth) return too_deep_text();
    if (std::find(path_.begin(), path_.end(), container) != path_.end()) return cycle_text;
    path_.push_back(container);
    return std::nullopt;
  }
  void leave() noexcept { path_.pop_back(); }

 private:
  std::vector<const void*> path_;
};

}  // namespace qel::js::detail

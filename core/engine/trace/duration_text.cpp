#include "core/engine/trace/duration_text.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace qel::engine {

std::string duration_text(std::chrono::nanoseconds elapsed) {
  const auto nanos = static_cast<std::uint64_t>(std::max<std::int64_t>(elapsed.count(), 0));
  struct Unit {
    std::uint64_t nanos;
    std::string_view suffix;
  };
  static constexpr Unit units[] = {
      {1'000'000'000, "s"}, {1'000'000, "ms"}, {1'000, "\u00b5s"}};
  for (const Unit& unit : units) {
    if (nanos < unit.nanos) continue;
    const std::uint64_t tenth = unit.nanos / 10;
    // Half up, by the remainder, so that no sum can overflow.
    const std::uint64_t tenths = nanos / tenth + (nanos % tenth >= tenth / 2 ? 1 : 0);
    std::string text = std::to_string(tenths / 10);
    text += '.';
    text += static_cast<char>('0' + tenths % 10);
    text += unit.suffix;
    return text;
  }
  return std::to_string(nanos) + ".0ns";
}

}  // namespace qel::engine

/*
 * Estimates from a pattern's text alone, before anything is compiled, how large its program gets
 * and how many groups it may capture. The size scan runs once from left to right with a stack of
 * open groups, and two helpers find where a class or a counted repetition ends so that the cursor
 * can jump past it. Malformed patterns are not rejected: they still yield a number.
 */
#include "core/expression/functions/builtins/regex_size.h"

#include <algorithm>
#include <vector>

namespace qel::expression {

namespace {

// Sums and products are clamped to this, so multiplying two of them stays near 2^48 and cannot
// overflow 64 bits.
constexpr std::uint64_t size_cap = std::uint64_t{1} << 24;

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// The larger bound of a counted repetition starting at `at` ("{"), and where it ends; nothing
// when the brace starts no repetition (it is then a literal).
struct Repetition {
  std::uint64_t times = 0;
  std::size_t end = 0;  // one past "}"
};

bool read_repetition(std::string_view pattern, std::size_t at, Repetition& out) noexcept {
  std::size_t i = at + 1;
  std::uint64_t largest = 0;
  std::uint64_t number = 0;
  bool digits = false;
  bool open_ended = false;
  for (; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (is_digit(c)) {
      number = std::min<std::uint64_t>(number * 10 + static_cast<std::uint64_t>(c - '0'), size_cap);
      digits = true;
    } else if (c == ',') {
      if (!digits) return false;
      largest = std::max(largest, number);
      number = 0;
      open_ended = true;
      digits = false;
    } else if (c == '}') {
      break;
    } else {
      return false;
    }
  }
  if (i >= pattern.size() || (!digits && !open_ended)) return false;
  if (digits) {
    largest = std::max(largest, number);
    open_ended = false;
  }
  // "{3,}" gives 3 + 1 = 4, one more for the open end. "{0}" still gives 1, because the caller
  // subtracts one from this unsigned count.
  out.times = std::max<std::uint64_t>(largest + (open_ended ? 1 : 0), 1);
  out.end = i + 1;
  return true;
}

// One past the "]" closing the class that starts at `at`.
std::size_t class_end(std::string_view pattern, std::size_t at) noexcept {
  std::size_t i = at + 1;
  if (i < pattern.size() && pattern[i] == '^') ++i;
  // A "]" right after "[" or "[^" is a member, so the search for the closing one starts behind it.
  if (i < pattern.size() && pattern[i] == ']') ++i;
  for (; i < pattern.size(); ++i) {
    if (pattern[i] == '\\') {
      ++i;
    } else if (pattern[i] == ']') {
      return i + 1;
    }
  }
  return pattern.size();
}

}  // namespace

std::uint64_t regex_program_size_bound(std::string_view pattern) noexcept {
  // The size of each open group so far, and of the last atom of the innermost one.
  struct Group {
    std::uint64_t size = 0;
    std::uint64_t last_atom = 0;
  };
  std::vector<Group> groups(1);
  const auto add_atom = [&](std::uint64_t size) {
    Group& group = groups.back();
    group.size = std::min(group.size + size, size_cap);
    group.last_atom = size;
  };
  for (std::size_t at = 0; at < pattern.size();) {
    const char c = pattern[at];
    if (c == '\\') {
      add_atom(1);
      at += 2;
    } else if (c == '[') {
      add_atom(1);
      at = class_end(pattern, at);
    } else if (c == '(') {
      groups.emplace_back();
      ++at;
    } else if (c == ')' && groups.size() > 1) {
      const std::uint64_t inner = groups.back().size + 1;
      groups.pop_back();
      add_atom(inner);
      ++at;
    } else if (Repetition repetition; c == '{' && read_repetition(pattern, at, repetition)) {
      Group& group = groups.back();
      const std::uint64_t copies =
          std::min(group.last_atom * (repetition.times - 1), size_cap);  // both below 2^25
      // The atom is already counted once, so only times - 1 copies are added. In "(ab{10}){10}"
      // the group comes to 1 + 10 + 1 = 12, and 12 * 9 more make 120.
      group.size = std::min(group.size + copies, size_cap);
      group.last_atom = std::min(group.last_atom * repetition.times, size_cap);
      at = repetition.end;
    } else {
      add_atom(1);
      ++at;
    }
  }
  std::uint64_t total = 0;
  // Groups left open still hold their own sizes: "(ab" adds 0 and 2.
  for (const Group& group : groups) total = std::min(total + group.size, size_cap);
  return std::max<std::uint64_t>(total, 1);
}

std::uint64_t regex_capturing_groups_at_most(std::string_view pattern) noexcept {
  std::uint64_t groups = 0;
  // Escaped parentheses and those inside classes count too, which can only raise the result.
  for (std::size_t at = 0; at < pattern.size(); ++at) {
    if (pattern[at] != '(') continue;
    const bool marked = at + 1 < pattern.size() && pattern[at + 1] == '?';
    const bool named = marked && at + 2 < pattern.size() &&
                       (pattern[at + 2] == '<' || pattern[at + 2] == 'P');
    if (!marked || named) ++groups;
  }
  return groups;
}

}  // namespace qel::expression

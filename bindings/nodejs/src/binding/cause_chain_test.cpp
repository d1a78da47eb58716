/*
 * Pins the exact text message_with_causes gives, comparing whole strings for no cause, one cause
 * and several, and for causes that hold line feeds or are empty. A second test looks at the
 * numbering once positions reach two digits.
 */
#include "bindings/nodejs/src/binding/cause_chain.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace qel::bindings {
namespace {

struct ChainCase {
  std::string_view text;
  std::vector<std::string> causes;
  std::string_view message;
};

TEST(CauseChain, Layout) {
  const ChainCase cases[] = {
      {"Private constructor", {}, "Private constructor"},
      {"Failed to find decision with key = a",
       {"Loader did not find item with key a"},
       "Failed to find decision with key = a\n\nCaused by:\n"
       "    Loader did not find item with key a"},
      {"Failed to find decision with key = k",
       {"Loader failed internally on key k: boom.", "boom"},
       "Failed to find decision with key = k\n\nCaused by:\n"
       "    0: Loader failed internally on key k: boom.\n"
       "    1: boom"},
      // A cause of several lines continues under its own first line.
      {"outer", {"first\nsecond"}, "outer\n\nCaused by:\n    first\n    second"},
      {"outer", {"a\nb", "c"}, "outer\n\nCaused by:\n    0: a\n       b\n    1: c"},
      {"outer",
       {"ends with a line feed\n"},
       "outer\n\nCaused by:\n    ends with a line feed\n    "},
      {"", {""}, "\n\nCaused by:\n    "},
  };
  for (const ChainCase& c : cases) {
    EXPECT_EQ(message_with_causes(c.text, c.causes), c.message) << c.text;
  }
}

TEST(CauseChain, PositionsStayRightAlignedPastNine) {
  std::vector<std::string> causes(12, "x");
  const std::string message = message_with_causes("outer", causes);
  // Twelve causes take positions 0 to 11: one digit gets four blanks before it and two digits get
  // three, so the colons stay in one column. The searched text starts with a line feed, so the
  // blanks are matched in full.
  EXPECT_NE(message.find("\n    9: x\n   10: x\n   11: x"), std::string::npos) << message;
}

}  // namespace
}  // namespace qel::bindings

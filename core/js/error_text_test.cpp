#include "core/js/error_text.h"

#include <gtest/gtest.h>

#include "core/types/limits.h"

namespace qel::js {
namespace {

constexpr std::size_t limit = types::limits::max_function_error_bytes;

TEST(BoundedErrorText, CutsLongTextsOnACharacterBoundary) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  // "é" is two bytes; one that would straddle the bound is left out whole.
  const std::string straddling = std::string(limit - 1, 'a') + "\xc3\xa9" + "tail";
  const Case cases[] = {
      {"Short", "Error: m\nstack", "Error: m\nstack"},
      {"AtTheBound", std::string(limit, 'x'), std::string(limit, 'x')},
      {"OneByteOver", std::string(limit + 1, 'x'),
       std::string(limit, 'x') + "... (error text cut at " + std::to_string(limit) + " of " +
           std::to_string(limit + 1) + " bytes)"},
      {"Straddling", straddling,
       std::string(limit - 1, 'a') + "... (error text cut at " + std::to_string(limit - 1) +
           " of " + std::to_string(straddling.size()) + " bytes)"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(bounded_error_text(row.text), row.expected);
  }
}

}  // namespace
}  // namespace qel::js

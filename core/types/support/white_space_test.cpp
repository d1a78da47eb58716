#include "core/types/support/white_space.h"

#include <gtest/gtest.h>

#include <string>

namespace qel::types {
namespace {

TEST(WhiteSpace, TrimsUnicodeWhiteSpace) {
  const struct {
    std::string text;
    std::string trimmed;
  } rows[] = {
      {"", ""},
      {"a", "a"},
      {" \t\n\v\f\r a b \r\n", "a b"},
      {"\xc2\x85x\xc2\xa0", "x"},          // U+0085, U+00A0
      {"\xe1\x9a\x80x\xe3\x80\x80", "x"},  // U+1680, U+3000
      {"\xe2\x80\x80\xe2\x80\x8a"
       "x",
       "x"},                                                       // U+2000, U+200A
      {"x\xe2\x80\xa8\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\x9f", "x"},  // U+2028 U+2029 U+202F U+205F
      // Not White_Space: U+200B (zero width space), U+180E, U+FEFF, U+2060.
      {"\xe2\x80\x8bx", "\xe2\x80\x8bx"},
      {"\xe1\xa0\x8ex", "\xe1\xa0\x8ex"},
      {"\xef\xbb\xbfx", "\xef\xbb\xbfx"},
      {"x\xe2\x81\xa0", "x\xe2\x81\xa0"},
      // A lone continuation byte or a cut sequence is not white space.
      {"\xa0x\x85", "\xa0x\x85"},
      {"x\xe3\x80", "x\xe3\x80"},
      {" \x80 ", "\x80"},
      {"x\x80\x80\x80\x80 ", "x\x80\x80\x80\x80"},
      // Nor is an overlong form of a space or of U+00A0.
      {"\xc0\xa0x\xe0\x80\xa0", "\xc0\xa0x\xe0\x80\xa0"},
      {"\xe0\x82\xa0x", "\xe0\x82\xa0x"},
      // Inner white space stays.
      {"\xc2\xa0"
       "a\xc2\xa0"
       "b\xc2\xa0",
       "a\xc2\xa0"
       "b"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(trim_white_space(row.text), row.trimmed);
    EXPECT_EQ(is_blank_text(row.text), row.trimmed.empty());
  }
}

TEST(WhiteSpace, LengthOfTheCharacterAtAPosition) {
  const std::string text = "a \xc2\xa0\xe3\x80\x80\xe3\x80";
  const struct {
    std::size_t at;
    std::size_t length;
  } rows[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {4, 3}, {7, 0}, {9, 0}, {100, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.at);
    EXPECT_EQ(white_space_length(text, row.at), row.length);
  }
  EXPECT_TRUE(is_white_space(U'\u205F'));
  EXPECT_FALSE(is_white_space(U'\u200B'));
  EXPECT_FALSE(is_white_space(U'\uFFFD'));
}

}  // namespace
}  // namespace qel::types

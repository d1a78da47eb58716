/*
 * Checks UTF-8 decoding, white space trimming and case mapping, above all on malformed bytes,
 * which must read as one replacement character each, stop the trimming and come through case
 * mapping unchanged.
 */
#include "core/expression/functions/builtins/unicode_text.h"

#include <gtest/gtest.h>

#include <string>

namespace qel::expression {
namespace {

TEST(Utf8, DecodesScalarValuesAndReplacesMalformedBytes) {
  struct Case {
    std::string text;
    char32_t code;
    std::size_t size;
  };
  const Case cases[] = {
      {"a", U'a', 1},
      {"é", 0xE9, 2},
      {"€", 0x20AC, 3},
      {"😀", 0x1F600, 4},
      {"\xC3", replacement_character, 1},              // cut short
      {"\xC0\xAF", replacement_character, 1},          // overlong
      {"\xED\xA0\x80", replacement_character, 1},      // surrogate
      {"\xF4\x90\x80\x80", replacement_character, 1},  // beyond U+10FFFF
      {"\x80", replacement_character, 1},              // stray continuation
      {"\xE2\x82", replacement_character, 1},
  };
  for (const Case& row : cases) {
    const Utf8Char read = decode_utf8(row.text, 0);
    EXPECT_EQ(read.code, row.code) << row.text;
    EXPECT_EQ(read.size, row.size) << row.text;
  }
}

TEST(Utf8, TrimsWhiteSpaceNextToMalformedBytes) {
  EXPECT_EQ(trim_white_space(" \x80 "), "\x80");
  EXPECT_EQ(trim_white_space("\xE3\x80\x80x\xE3\x80\x80"), "x");  // U+3000 on both sides
  // A character has at most three continuation bytes, so these four cannot all belong to one;
  // trimming must stop at them once the space is gone.
  EXPECT_EQ(trim_white_space("x\x80\x80\x80\x80 "), "x\x80\x80\x80\x80");
}

TEST(CaseMapping, KeepsMalformedTextsWhole) {
  // The literal is split because a hex escape takes in all hex digits that follow, and b is one.
  const std::string malformed = std::string("a\xFF") + "b";
  EXPECT_EQ(upper_case(malformed), std::string("A\xFF") + "B");
  EXPECT_EQ(lower_case(""), "");
}

}  // namespace
}  // namespace qel::expression

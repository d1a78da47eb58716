/*
 * Checks the cursor's walk, its error texts and positions, and the wording of the typed errors.
 * Most error tests are tables: each row holds a JSON text, how many elements or members to read
 * first, and the message and column expected from the next call. Columns count from 1, so an error
 * at offset 3 of a one-line text is column 4. Where the cursor hands a whole value to the reader,
 * the tests also check that both agree on errors and share one nesting budget.
 */
#include "core/types/json/json_cursor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/types/json/json_data_errors.h"
#include "core/types/json/json_writer.h"

namespace qel::types {
namespace {

TEST(JsonCursor, WalksContainers) {
  // The text starts with a space, so "{" is at offset 1 and the first key's quote at offset 3. The
  // escape in the key makes its text differ from the input bytes.
  JsonCursor cursor(R"( { "a\u0062" : [ 1 , "two" , {"x":null} ] , "c": true } )");
  ASSERT_EQ(cursor.peek_kind(), JsonKind::Object);
  ASSERT_TRUE(cursor.enter_object());
  auto key = cursor.next_key();
  ASSERT_TRUE(key.has_value() && key->has_value());
  EXPECT_EQ(**key, "ab");
  EXPECT_EQ(cursor.key_offset(), 3u);
  ASSERT_EQ(cursor.peek_kind(), JsonKind::Array);
  ASSERT_TRUE(cursor.enter_array());
  ASSERT_EQ(cursor.next_element(), true);
  // Peeking leaves the value unread, so the skip below still has the whole number to consume.
  EXPECT_EQ(cursor.peek_kind(), JsonKind::Number);
  ASSERT_TRUE(cursor.skip_value());
  ASSERT_EQ(cursor.next_element(), true);
  EXPECT_EQ(cursor.read_string(), "two");
  ASSERT_EQ(cursor.next_element(), true);
  // The reader consumes this object by itself, so its "}" at offset 38 never passes through the
  // cursor's own closing step.
  auto object = cursor.read_json_value();
  ASSERT_TRUE(object.has_value());
  ASSERT_TRUE(object->is_object());
  EXPECT_TRUE(object->as_object()->find("x")->is_null());
  ASSERT_EQ(cursor.next_element(), false);
  // The "]" of the array entered through the cursor, counted from the leading space as 0.
  EXPECT_EQ(cursor.closing_offset(), 40u);
  // With the array closed, the object's own flag is on top again, so the comma before "c" is
  // required and consumed.
  key = cursor.next_key();
  ASSERT_TRUE(key.has_value() && key->has_value());
  EXPECT_EQ(**key, "c");
  EXPECT_EQ(cursor.peek_kind(), JsonKind::Bool);
  ASSERT_TRUE(cursor.skip_value());
  // An object's end is a successful result that holds no key, unlike an error, which holds no
  // result at all.
  key = cursor.next_key();
  ASSERT_TRUE(key.has_value());
  EXPECT_FALSE(key->has_value());
  EXPECT_TRUE(cursor.finish());
}

TEST(JsonCursor, PeeksEveryKind) {
  // The rows `{` and `\n[` are unfinished JSON, yet they have a kind, because peeking looks at the
  // first byte only.
  const struct {
    const char* text;
    JsonKind kind;
  } rows[] = {{"null", JsonKind::Null}, {" true", JsonKind::Bool}, {"false", JsonKind::Bool},
              {"-1", JsonKind::Number}, {"7", JsonKind::Number},   {"\"s\"", JsonKind::String},
              {"\n[", JsonKind::Array}, {"{", JsonKind::Object}};
  for (const auto& row : rows) {
    JsonCursor cursor(row.text);
    EXPECT_EQ(cursor.peek_kind(), row.kind) << row.text;
  }
  JsonCursor empty("  ");
  EXPECT_EQ(empty.peek_kind().error().message, "EOF while parsing a value");
  JsonCursor stray(" x");
  auto stray_kind = stray.peek_kind();
  EXPECT_EQ(stray_kind.error().message, "expected value");
  // The leading space is consumed before the failure, so the position is that of the "x".
  EXPECT_EQ(stray_kind.error().column, 2u);
}

// Skipping scans like the reader: the same malformed text fails with the same error.
TEST(JsonCursor, SkipFailsLikeTheReader) {
  // Covers separators, keys, literals, numbers, escapes, raw bytes, early ends and a long run of
  // opening brackets.
  const char* const rows[] = {
      "[1,,2]",
      "[1 2]",
      "[1,]",
      "{\"a\" 1}",
      "{\"a\":1,}",
      "{1:2}",
      "{\"a\":1 \"b\":2}",
      "tru",
      "nul",
      "01",
      "1.",
      "-",
      "\"\\x\"",
      "\"\\ud800\"",
      "\"\x01\"",
      "\"\xc3\"",
      "\"\xff\"",
      "[",
      "{\"a\":",
      "\"open",
      "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
      "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["};
  for (const char* text : rows) {
    SCOPED_TRACE(text);
    JsonCursor cursor(text);
    auto skipped = cursor.skip_value();
    auto read = read_json_value(text);
    ASSERT_FALSE(skipped.has_value());
    ASSERT_FALSE(read.has_value());
    // Compares the error objects whole, not just their messages.
    EXPECT_EQ(skipped.error(), read.error());
  }
}

TEST(JsonCursor, ArrayErrors) {
  const struct {
    const char* text;
    int elements;  // read before the error
    bool fixed;    // ended with leave_array rather than next_element
    const char* message;
    // Column where the error is expected. In `[1 2]` the "2" is at offset 3, which gives column 4;
    // for an early end it is one past the last byte, so `[1` gives 3.
    std::uint32_t column;
  } rows[] = {
      {"[1 2]", 1, false, "expected `,` or `]`", 4},
      {"[1,]", 1, false, "trailing comma", 4},
      {"[1", 1, false, "EOF while parsing a list", 3},
      {"[", 0, false, "EOF while parsing a list", 2},
      {"[1,2]", 1, true, "trailing characters", 4},
      {"[1, ]", 1, true, "trailing comma", 5},
      {"[1 2]", 1, true, "expected `,` or `]`", 4},
      {"[1,", 1, true, "EOF while parsing a list", 4},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    JsonCursor cursor(row.text);
    ASSERT_TRUE(cursor.enter_array());
    for (int index = 0; index < row.elements; ++index) {
      ASSERT_EQ(cursor.next_element(), true);
      ASSERT_TRUE(cursor.skip_value());
    }
    // The same text can fail differently: after one element, `[1,2]` is fine for next_element, but
    // leave_array refuses the second element at column 4.
    const auto error = row.fixed ? cursor.leave_array().error() : cursor.next_element().error();
    EXPECT_EQ(error.message, row.message);
    EXPECT_EQ(error.column, row.column);
  }
  // The space before "]" is skipped by leave_array and the one after it by finish, so the bracket
  // is found at offset 3.
  JsonCursor fixed("[1 ] ");
  ASSERT_TRUE(fixed.enter_array());
  ASSERT_EQ(fixed.next_element(), true);
  ASSERT_TRUE(fixed.skip_value());
  EXPECT_TRUE(fixed.leave_array());
  EXPECT_EQ(fixed.closing_offset(), 3u);
  EXPECT_TRUE(fixed.finish());
}

TEST(JsonCursor, ObjectErrors) {
  const struct {
    const char* text;
    // Members read in full before the call that must fail; 0 means the first next_key already
    // fails.
    int members;
    const char* message;
    std::uint32_t column;
  } rows[] = {
      {"{\"a\":1 \"b\":2}", 1, "expected `,` or `}`", 8},
      {"{\"a\":1,}", 1, "trailing comma", 8},
      {"{1:2}", 0, "key must be a string", 2},
      {"{\"a\" 1}", 0, "expected `:`", 6},
      {"{\"a\"", 0, "EOF while parsing an object", 5},
      {"{", 0, "EOF while parsing an object", 2},
      {"{\"a\":1,", 1, "EOF while parsing an object", 8},
      {"{\"a\\q\":1}", 0, "invalid escape", 4},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    JsonCursor cursor(row.text);
    ASSERT_TRUE(cursor.enter_object());
    for (int index = 0; index < row.members; ++index) {
      ASSERT_TRUE(cursor.next_key().has_value());
      ASSERT_TRUE(cursor.skip_value());
    }
    auto key = cursor.next_key();
    ASSERT_FALSE(key.has_value());
    EXPECT_EQ(key.error().message, row.message);
    // The key error for `{"a\q":1}` is at column 4, the backslash, and not at the letter after it
    // or at the key's quote.
    EXPECT_EQ(key.error().column, row.column);
  }
}

TEST(JsonCursor, RefusesValuesWithTheirDescription) {
  const struct {
    const char* text;
    const char* message;
    // Type errors point at the value's first byte, so ` 5` gives column 2. Syntax errors point
    // where the scan stopped, so `trux` gives column 4.
    std::uint32_t column;
  } rows[] = {
      {" 5", "invalid type: number `5`, expected a thing", 2},
      {"-1.5e3", "invalid type: number `-1.5e3`, expected a thing", 1},
      {"true", "invalid type: boolean `true`, expected a thing", 1},
      {"null", "invalid type: null, expected a thing", 1},
      {"\"text\"", "invalid type: string, expected a thing", 1},
      {"[1,{}]", "invalid type: array, expected a thing", 1},
      {"{\"a\":[]}", "invalid type: object, expected a thing", 1},
      // Malformed values get the reader's syntax error instead.
      {"trux", "expected ident", 4},
      {"tru", "EOF while parsing a value", 4},
      {"{\"a\":]}", "expected value", 6},
      {"[1,2", "EOF while parsing a list", 5},
      {"", "EOF while parsing a value", 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    JsonCursor cursor(row.text);
    const JsonReadError error = cursor.refuse_value("a thing");
    EXPECT_EQ(error.message, row.message);
    EXPECT_EQ(error.line, 1u);
    EXPECT_EQ(error.column, row.column);
  }
  // read_string goes through the same refusal and supplies its own expectation.
  JsonCursor not_a_string("12");
  EXPECT_EQ(not_a_string.read_string().error().message,
            "invalid type: number `12`, expected a string");
}

// Containers entered through the cursor and values read through it share one budget: 127 levels.
TEST(JsonCursor, SharesTheNestingBudget) {
  // The split moves from all levels read by the reader (0) to all but one entered through the
  // cursor (126). With 60 entered, the reader gets the remaining 67 of 127.
  for (std::size_t entered : {0u, 1u, 60u, 126u}) {
    SCOPED_TRACE(entered);
    const std::size_t inner = limits::max_value_depth - entered;
    const std::string fits =
        std::string(entered, '[') + std::string(inner, '[') + std::string(inner + entered, ']');
    JsonCursor cursor(fits);
    for (std::size_t level = 0; level < entered; ++level) {
      ASSERT_TRUE(cursor.enter_array());
      ASSERT_EQ(cursor.next_element(), true);
    }
    // Only the inner arrays are read; the closing brackets of the entered ones stay unread, as the
    // test is about depth alone.
    EXPECT_TRUE(cursor.skip_value());

    // One more inner level than above, so the limit is crossed inside the reader while the cursor
    // holds the outer levels.
    const std::string deeper = std::string(entered, '[') + std::string(inner + 1, '[') +
                               std::string(inner + 1 + entered, ']');
    JsonCursor deep(deeper);
    for (std::size_t level = 0; level < entered; ++level) {
      ASSERT_TRUE(deep.enter_array());
      ASSERT_EQ(deep.next_element(), true);
    }
    auto skipped = deep.skip_value();
    ASSERT_FALSE(skipped.has_value());
    EXPECT_EQ(skipped.error().message, "recursion limit exceeded");
  }
  const std::string opened(limits::json_nesting_budget, '[');
  JsonCursor at_limit(opened);
  // Stops one short of the budget, so that the next bracket is the first to be refused. Each array
  // is entered directly, without next_element, since the cursor already stands at the next
  // bracket.
  for (std::size_t level = 0; level + 1 < limits::json_nesting_budget; ++level) {
    ASSERT_TRUE(at_limit.enter_array());
  }
  auto refused = at_limit.enter_array();
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "recursion limit exceeded");
  // The refused bracket is not consumed. It sits at offset budget - 1, hence a column equal to the
  // budget.
  EXPECT_EQ(refused.error().column, limits::json_nesting_budget);
}

TEST(JsonCursor, LeavingAContainerGivesItsBudgetBack) {
  // 200 sibling arrays, each entered and left, never get near the limit.
  std::string text = "[";
  for (int index = 0; index < 200; ++index) {
    text += index == 0 ? "[]" : ",[]";
  }
  text += "]";
  JsonCursor cursor(text);
  ASSERT_TRUE(cursor.enter_array());
  for (int index = 0; index < 200; ++index) {
    ASSERT_EQ(cursor.next_element(), true);
    ASSERT_TRUE(cursor.enter_array());
    // An empty array ends on the first call, which must return its unit; at most two arrays are
    // open at any time.
    ASSERT_EQ(cursor.next_element(), false);
  }
  EXPECT_EQ(cursor.next_element(), false);
  EXPECT_TRUE(cursor.finish());
}

TEST(JsonCursor, FinishRefusesTrailingCharacters) {
  JsonCursor cursor("{} x");
  // The skip stops right after "}", so the rest of the text is left for finish to judge.
  ASSERT_TRUE(cursor.skip_value());
  auto finished = cursor.finish();
  ASSERT_FALSE(finished.has_value());
  EXPECT_EQ(finished.error().message, "trailing characters");
  EXPECT_EQ(finished.error().column, 4u);
}

TEST(JsonDataErrors, Wording) {
  // "First" below differs from the accepted "first" only in case; the message repeats both exactly
  // as given.
  const std::string_view tags[] = {"first", "collect"};
  EXPECT_EQ(json_invalid_type_message(json_found_text(JsonValue(false)), "a map"),
            "invalid type: boolean `false`, expected a map");
  EXPECT_EQ(json_invalid_value_message(json_found_text(JsonValue(JsonNumber("9"))), "a digit"),
            "invalid value: number `9`, expected a digit");
  EXPECT_EQ(json_invalid_length_message(3, "2 elements in sequence"),
            "invalid length 3, expected 2 elements in sequence");
  EXPECT_EQ(json_missing_field_message("id"), "missing field `id`");
  EXPECT_EQ(json_duplicate_field_message("id"), "duplicate field `id`");
  EXPECT_EQ(json_unknown_variant_message("First", tags),
            "unknown variant `First`, expected one of `first`, `collect`");
  // Arrays and strings are named by kind alone, without their content.
  EXPECT_EQ(json_found_text(JsonValue(JsonArray{})), "array");
  EXPECT_EQ(json_found_text(JsonValue("s")), "string");
}

TEST(JsonReadErrorDisplay, WithoutPositionIsTheMessage) {
  // With line and column left at their defaults, display adds no position.
  EXPECT_EQ((JsonReadError{"missing field `id`"}).display(), "missing field `id`");
  EXPECT_EQ((JsonReadError{"x", 2, 5}).display(), "x at line 2 column 5");
}

}  // namespace
}  // namespace qel::types

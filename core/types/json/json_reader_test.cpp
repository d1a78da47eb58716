#include "core/types/json/json_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace qel::types {
namespace {

// Renders what the reader hands over, in the order it arrives, so tests see the raw calls:
// number forms, decoded strings, members before any sorting or de-duplication.
struct TraceBuilder {
  using Value = std::string;
  using Array = std::vector<std::string>;
  using Object = std::vector<std::string>;

  Value null_value() { return "null"; }
  Value bool_value(bool value) { return value ? "true" : "false"; }
  std::expected<Value, std::string_view> number_value(const ParsedNumber& number) {
    switch (number.kind) {
      case ParsedNumber::Kind::Unsigned:
        return "u" + std::to_string(number.unsigned_value) + "'" + std::string(number.text);
      case ParsedNumber::Kind::Signed:
        return "i" + std::to_string(number.signed_value) + "'" + std::string(number.text);
      case ParsedNumber::Kind::Text:
        return "t'" + std::string(number.text);
    }
    return "?";
  }
  Value string_value(std::string_view text) { return "s'" + std::string(text); }
  Array begin_array() { return {}; }
  void push(Array& array, Value&& value) { array.push_back(std::move(value)); }
  Value finish_array(Array&& array) { return "[" + joined(array) + "]"; }
  Object begin_object() { return {}; }
  void insert(Object& object, std::string_view key, Value&& value) {
    object.push_back(std::string(key) + "=" + value);
  }
  Value finish_object(Object&& object) { return "{" + joined(object) + "}"; }

  static std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) {
      text += text.empty() ? "" : ",";
      text += part;
    }
    return text;
  }
};

// Refuses numbers that are not 64-bit integers, the way a builder with a narrower number type
// would.
struct IntegerOnlyBuilder : TraceBuilder {
  std::expected<Value, std::string_view> number_value(const ParsedNumber& number) {
    if (number.kind == ParsedNumber::Kind::Text) {
      return std::unexpected(std::string_view("number out of range"));
    }
    return TraceBuilder::number_value(number);
  }
};

static_assert(JsonBuilder<TraceBuilder>);
static_assert(JsonBuilder<IntegerOnlyBuilder>);

std::expected<std::string, JsonReadError> trace_document(std::string_view text) {
  JsonReader reader(text);
  TraceBuilder builder;
  return reader.read_document(builder);
}

std::string nested(std::size_t depth, std::string_view open, std::string_view inner,
                   std::string_view close) {
  std::string text;
  for (std::size_t level = 0; level < depth; ++level) {
    text += open;
  }
  text += inner;
  for (std::size_t level = 0; level < depth; ++level) {
    text += close;
  }
  return text;
}

struct ErrorCase {
  std::string input;
  std::string message;
  std::uint32_t line;
  std::uint32_t column;
};

// Column: 1-based byte column of the byte where reading stopped; at the end of the input, one
// past the last byte.
const ErrorCase error_cases[] = {
    {"", "EOF while parsing a value", 1, 1},
    {" \t ", "EOF while parsing a value", 1, 4},
    {"nul", "EOF while parsing a value", 1, 4},
    {"fals", "EOF while parsing a value", 1, 5},
    {"nulx", "expected ident", 1, 4},
    {"trUe", "expected ident", 1, 3},
    {"x", "expected value", 1, 1},
    {"\n\n  @", "expected value", 3, 3},
    {"+1", "expected value", 1, 1},
    {".5", "expected value", 1, 1},
    {"-", "invalid number", 1, 2},
    {"-a", "invalid number", 1, 2},
    {"01", "invalid number", 1, 2},
    {"-012", "invalid number", 1, 3},
    {"1.", "invalid number", 1, 3},
    {"1.e5", "invalid number", 1, 3},
    {"1e", "invalid number", 1, 3},
    {"1e+", "invalid number", 1, 4},
    {"[1e-x]", "invalid number", 1, 5},
    {"1 2", "trailing characters", 1, 3},
    {"null\n  x", "trailing characters", 2, 3},
    {"1.5.3", "trailing characters", 1, 4},
    {"[", "EOF while parsing a list", 1, 2},
    {"[1", "EOF while parsing a list", 1, 3},
    {"[1,", "EOF while parsing a value", 1, 4},
    {"[1 2]", "expected `,` or `]`", 1, 4},
    {"[1}", "expected `,` or `]`", 1, 3},
    {"[,1]", "expected value", 1, 2},
    {"[1,]", "trailing comma", 1, 4},
    {"[1,\r\n  ]", "trailing comma", 2, 3},
    {"{", "EOF while parsing an object", 1, 2},
    {"{1:2}", "key must be a string", 1, 2},
    {"{]", "key must be a string", 1, 2},
    {"{\"a\" 1}", "expected `:`", 1, 6},
    {"{\"a\"", "EOF while parsing an object", 1, 5},
    {"{\"a\":", "EOF while parsing a value", 1, 6},
    {"{\"a\":}", "expected value", 1, 6},
    {"{\"a\":1", "EOF while parsing an object", 1, 7},
    {"{\"a\":1 \"b\":2}", "expected `,` or `}`", 1, 8},
    {"{\"a\":1]", "expected `,` or `}`", 1, 7},
    {"{\"a\":1,}", "trailing comma", 1, 8},
    {"{\"a\":1,", "EOF while parsing an object", 1, 8},
    {"{\"a\":1,2}", "key must be a string", 1, 8},
    {"\"abc", "EOF while parsing a string", 1, 5},
    {"{\"ab", "EOF while parsing a string", 1, 5},
    {"\"a\\qb\"", "invalid escape", 1, 3},
    {"\"\\u12g4\"", "invalid escape", 1, 2},
    {"\"\\", "EOF while parsing a string", 1, 3},
    {"\"\\u12", "EOF while parsing a string", 1, 6},
    {"\"a\x01\"", "control character in string", 1, 3},
    {"\"a\nb\"", "control character in string", 1, 3},
    {"\"\\ud800\"", "unpaired surrogate in string", 1, 2},
    {"\"\\udc00\"", "unpaired surrogate in string", 1, 2},
    {"\"x\\ud800\\u0041\"", "unpaired surrogate in string", 1, 3},
    {"\"\\ud800\\n\"", "unpaired surrogate in string", 1, 2},
    {"\"\\ud800x\"", "unpaired surrogate in string", 1, 2},
    {"\"\\ud800", "EOF while parsing a string", 1, 8},
    {"\"\\ud800\\", "EOF while parsing a string", 1, 9},
    {"\"\\ud800\\udc0", "EOF while parsing a string", 1, 13},
    // Columns count bytes: the two-byte letter before the x takes two columns.
    {"\"\xc3\xa9\" x", "trailing characters", 1, 6},
    {"[\"ok\", \"\xff\"]", "invalid unicode code point", 1, 9},
    {"{\"\xc3(\":1}", "invalid unicode code point", 1, 3},
};

TEST(JsonReaderTest, ErrorsCarryTheirPosition) {
  for (const ErrorCase& row : error_cases) {
    const auto read = trace_document(row.input);
    ASSERT_FALSE(read.has_value()) << row.input;
    EXPECT_EQ(read.error(), (JsonReadError{row.message, row.line, row.column})) << row.input;
  }
  const auto nothing = trace_document(std::string_view());
  ASSERT_FALSE(nothing.has_value());
  EXPECT_EQ(nothing.error(), (JsonReadError{"EOF while parsing a value", 1, 1}));
}

TEST(JsonReaderTest, StringScanningFindsSpecialBytesAtEveryOffset) {
  // Plain runs are skipped several bytes at a time; whatever ends a run must be found wherever
  // it falls within such a block.
  struct Special {
    std::string bytes;
    std::string decoded;  // empty when the string is refused
    std::string message;
  };
  const Special specials[] = {
      {"\\n", "\n", ""},
      {"\xc3\xa9", "\xc3\xa9", ""},
      {"\x7f", "\x7f", ""},
      {"\x01", "", "control character in string"},
      {"\x1f", "", "control character in string"},
      {"\xff", "", "invalid unicode code point"},
  };
  for (const Special& special : specials) {
    for (std::size_t offset = 0; offset < 20; ++offset) {
      const std::string before(offset, 'a');
      const std::string after(19 - offset, 'b');
      const auto read = trace_document("\"" + before + special.bytes + after + "\"");
      if (special.message.empty()) {
        ASSERT_TRUE(read.has_value()) << offset;
        EXPECT_EQ(*read, "s'" + before + special.decoded + after) << offset;
      } else {
        ASSERT_FALSE(read.has_value()) << offset;
        EXPECT_EQ(read.error(),
                  (JsonReadError{special.message, 1, static_cast<std::uint32_t>(offset + 2)}));
      }
    }
  }
}

TEST(JsonReaderTest, DisplayAppendsThePosition) {
  const auto read = read_json_document("[1,\n 2,\n 3 4]");
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().display(), "expected `,` or `]` at line 3 column 4");
}

struct NestingCase {
  std::size_t depth;
  std::string open;
  std::string inner;
  std::string close;
  bool accepted;
};

const NestingCase nesting_cases[] = {
    {127, "[", "", "]", true},
    {128, "[", "", "]", false},
    {127, "{\"k\":", "1", "}", true},
    {128, "{\"k\":", "1", "}", false},
    {127, "[{\"k\":", "", "}]", false},  // 254 levels
    {63, "[{\"k\":", "[]", "}]", true},  // 127 levels
    {64, "[{\"k\":", "", "}]", false},   // 128 levels
    {100000, "[", "", "]", false},
};

TEST(JsonReaderTest, NestingBudgetAllows127Levels) {
  for (const NestingCase& row : nesting_cases) {
    const std::string text = nested(row.depth, row.open, row.inner, row.close);
    const auto read = trace_document(text);
    EXPECT_EQ(read.has_value(), row.accepted) << row.depth << " x " << row.open;
    if (!row.accepted) {
      ASSERT_FALSE(read.has_value());
      EXPECT_EQ(read.error().message, "recursion limit exceeded");
      EXPECT_EQ(read.error().line, 1u);
      // The refused bracket is the 128th one.
      std::size_t brackets = 0;
      std::size_t column = 0;
      while (brackets < 128) {
        brackets += (text[column] == '[' || text[column] == '{') ? 1 : 0;
        ++column;
      }
      EXPECT_EQ(read.error().column, column);
    }
  }
}

TEST(JsonReaderTest, BudgetIsGivenBackAfterEachValue) {
  // Several 127-deep values read one after another by one reader: each starts with the full
  // budget, and the refused 128-deep one after them still fails.
  const std::string deep = nested(127, "[", "", "]");
  const std::string text = deep + " " + deep + "\n" + deep + " " + nested(128, "[", "", "]");
  JsonReader reader(text);
  TraceBuilder builder;
  for (int index = 0; index < 3; ++index) {
    ASSERT_TRUE(reader.read_value(builder).has_value()) << index;
  }
  const auto refused = reader.read_value(builder);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), (JsonReadError{"recursion limit exceeded", 2, 254 + 1 + 128}));
}

struct NumberCase {
  std::string input;
  std::string delivered;
};

const NumberCase number_cases[] = {
    {"0", "u0'0"},
    {"7", "u7'7"},
    {"18446744073709551615", "u18446744073709551615'18446744073709551615"},
    {"12345678901234567890", "u12345678901234567890'12345678901234567890"},
    {"10000000000000000000", "u10000000000000000000'10000000000000000000"},
    {"18446744073709551616", "t'18446744073709551616"},
    {"99999999999999999999", "t'99999999999999999999"},
    {"100000000000000000000", "t'100000000000000000000"},
    {"-1", "i-1'-1"},
    {"-0", "i0'-0"},
    {"-9223372036854775807", "i-9223372036854775807'-9223372036854775807"},
    {"-9223372036854775808", "i-9223372036854775808'-9223372036854775808"},
    {"-9223372036854775809", "t'-9223372036854775809"},
    {"-18446744073709551615", "t'-18446744073709551615"},
    {"1e400", "t'1e400"},
    {"2.50", "t'2.50"},
    {"-0.0", "t'-0.0"},
    {"1E+3", "t'1E+3"},
    {"12e-1", "t'12e-1"},
    {"0e0", "t'0e0"},
    {"79228162514264337593543950336", "t'79228162514264337593543950336"},
    {"[1,-2,3.5]", "[u1'1,i-2'-2,t'3.5]"},
    {"{\"n\":-0}", "{n=i0'-0}"},
};

TEST(JsonReaderTest, NumbersArriveAsIntegersOrExactText) {
  for (const NumberCase& row : number_cases) {
    const auto read = trace_document(row.input);
    ASSERT_TRUE(read.has_value()) << row.input << ": " << read.error().display();
    EXPECT_EQ(*read, row.delivered) << row.input;
  }
}

TEST(JsonReaderTest, RefusedNumbersAreReportedAtTheirFirstByte) {
  const ErrorCase cases[] = {
      {"1e400", "number out of range", 1, 1},
      {"[1, 2,\n  -9223372036854775809]", "number out of range", 2, 3},
      {"{\"a\": 2.5}", "number out of range", 1, 7},
  };
  for (const ErrorCase& row : cases) {
    JsonReader reader(row.input);
    IntegerOnlyBuilder builder;
    const auto read = reader.read_document(builder);
    ASSERT_FALSE(read.has_value()) << row.input;
    EXPECT_EQ(read.error(), (JsonReadError{row.message, row.line, row.column})) << row.input;
  }
}

struct StringCase {
  std::string input;
  std::string decoded;
};

const StringCase string_cases[] = {
    {R"("")", ""},
    {R"("plain text that is longer than eight bytes")",
     "plain text that is longer than eight bytes"},
    {R"("a\"b\\c\/d")", "a\"b\\c/d"},
    {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
    {R"("\u0041\u00e9\u00E9")", "A\xc3\xa9\xc3\xa9"},
    {R"("\u20ac")", "\xe2\x82\xac"},
    {R"("\u0000")", std::string("\0", 1)},
    {R"("\ud83d\ude00")", "\xf0\x9f\x98\x80"},
    {R"("\uDBFF\uDFFF")", "\xf4\x8f\xbf\xbf"},
    {R"("x\ud800\udc00y")", "x\xf0\x90\x80\x80y"},
    {"\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \x7f\"",
     "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \x7f"},
    {"\"\xc3\xa9\\n\xe2\x82\xac\"", "\xc3\xa9\n\xe2\x82\xac"},
    {"\"\xed\x9f\xbf \xee\x80\x80 \xf4\x8f\xbf\xbf\"",
     "\xed\x9f\xbf \xee\x80\x80 \xf4\x8f\xbf\xbf"},
};

TEST(JsonReaderTest, StringsAreDecoded) {
  for (const StringCase& row : string_cases) {
    const auto read = trace_document(row.input);
    ASSERT_TRUE(read.has_value()) << row.input << ": " << read.error().display();
    EXPECT_EQ(*read, "s'" + row.decoded) << row.input;
    const auto key = trace_document("{" + row.input + ":0}");
    ASSERT_TRUE(key.has_value()) << row.input;
    EXPECT_EQ(*key, "{" + row.decoded + "=u0'0}") << row.input;
  }
}

// Strings and keys alike, text and byte input alike.
const std::string invalid_utf8[] = {
    "\x80",              // continuation byte without a lead
    "\xbf",              //
    "\xc0\x80",          // overlong two-byte form
    "\xc1\xbf",          //
    "\xe0\x80\x80",      // overlong three-byte form
    "\xe0\x9f\xbf",      //
    "\xf0\x80\x80\x80",  // overlong four-byte form
    "\xf0\x8f\xbf\xbf",  //
    "\xed\xa0\x80",      // surrogate U+D800 encoded in UTF-8
    "\xed\xbf\xbf",      // surrogate U+DFFF
    "\xf4\x90\x80\x80",  // above U+10FFFF
    "\xf5\x80\x80\x80",  //
    "\xff",              //
    "\xc3",              // truncated before the closing quote
    "\xe2\x82",          //
    "\xf0\x9f\x98",      //
    "\xc3\xc3\xa9",      // lead byte where a continuation belongs
};

TEST(JsonReaderTest, InvalidUtf8IsRefused) {
  for (const std::string& bad : invalid_utf8) {
    for (const std::string& text : {"[\"ab" + bad + "\"]", "{\"ab" + bad + "\":1}"}) {
      const auto read = trace_document(text);
      ASSERT_FALSE(read.has_value()) << text;
      EXPECT_EQ(read.error(), (JsonReadError{"invalid unicode code point", 1, 5})) << text;

      JsonReader bytes(std::as_bytes(std::span(text.data(), text.size())));
      TraceBuilder builder;
      const auto from_bytes = bytes.read_document(builder);
      ASSERT_FALSE(from_bytes.has_value()) << text;
      EXPECT_EQ(from_bytes.error(), read.error()) << text;
    }
    // A sequence cut off by the end of the input.
    if (bad == "\xe2\x82") {
      const auto read = trace_document("\"" + bad);
      ASSERT_FALSE(read.has_value());
      EXPECT_EQ(read.error(), (JsonReadError{"EOF while parsing a string", 1, 4}));
    }
  }
}

TEST(JsonReaderTest, EscapedKeysSurviveEscapedStringsInsideTheirValue) {
  // The nested strings grow the scratch buffer well past its size when the key was decoded.
  const std::string long_escaped = "\\t" + std::string(5000, 'x');
  const std::string text = "{\"k\\u00e9y\": [\"" + long_escaped + "\", {\"in\\ner\": \"" +
                           long_escaped + "\"}], \"second\\\\\": 1}";
  const auto read = trace_document(text);
  ASSERT_TRUE(read.has_value()) << read.error().display();
  const std::string decoded = "\t" + std::string(5000, 'x');
  EXPECT_EQ(*read, "{k\xc3\xa9y=[s'" + decoded + ",{in\ner=s'" + decoded + "}],second\\=u1'1}");
}

TEST(JsonReaderTest, ObjectMembersReachTheBuilderAsRead) {
  const auto read = trace_document(R"( { "b" : 1 , "a" : [ true , false , null ] , "b" : {} } )");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, "{b=u1'1,a=[true,false,null],b={}}");
}

TEST(JsonReaderTest, ReadValueLeavesTheReaderAfterTheValue) {
  const std::string text = " 1 [2]\t\"three\"{}x";
  JsonReader reader(text);
  TraceBuilder builder;
  const std::pair<std::string, std::size_t> expected[] = {
      {"u1'1", 2}, {"[u2'2]", 6}, {"s'three", 14}, {"{}", 16}};
  for (const auto& [value, offset] : expected) {
    const auto read = reader.read_value(builder);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, value);
    EXPECT_EQ(reader.offset(), offset);
  }
  const auto last = reader.read_value(builder);
  ASSERT_FALSE(last.has_value());
  EXPECT_EQ(last.error(), (JsonReadError{"expected value", 1, 17}));
  EXPECT_EQ(reader.offset(), 16u);
  EXPECT_EQ(reader.error_at(3, "mine"), (JsonReadError{"mine", 1, 4}));
}

TEST(JsonReaderTest, DocumentsMayBeFramedByWhitespace) {
  for (const char* text : {"1", " \t\r\n1 \t\r\n", "\n[]\n", "{}\r\n"}) {
    EXPECT_TRUE(trace_document(text).has_value()) << text;
  }
}

TEST(JsonReaderTest, JsonValuesKeepNumberTextAndTheLastRepeatedKey) {
  const auto read = read_json_document(R"({"b": [1E+3, -0, 1e400], "a": 1, "a": 2})");
  ASSERT_TRUE(read.has_value());
  JsonObject expected;
  expected.insert("a", JsonValue(JsonNumber("2")));
  expected.insert("b", JsonValue(JsonArray{JsonValue(JsonNumber("1E+3")),
                                           JsonValue(JsonNumber("-0")),
                                           JsonValue(JsonNumber("1e400"))}));
  EXPECT_EQ(*read, JsonValue(expected));
  ASSERT_NE(read->as_object(), nullptr);
  EXPECT_EQ(read->as_object()->size(), 2u);

  // The single-value form reads the leading value and leaves the rest alone.
  const auto leading = read_json_value("[true] trailing text");
  ASSERT_TRUE(leading.has_value());
  EXPECT_EQ(*leading, JsonValue(JsonArray{JsonValue(true)}));
  EXPECT_EQ(read_json_document("[true] x").error().message, "trailing characters");
}

}  // namespace
}  // namespace qel::types

#include "bindings/nodejs/src/types/json_path.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/types/json/json_reader.h"
#include "core/types/json/json_writer.h"

namespace qel::bindings {
namespace {

struct PathCase {
  const char* config;
  const char* path;
  std::optional<std::string> found;  // the value's JSON text; none when nothing is found
};

class JsonPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(JsonPath, FindsWhatThePathNames) {
  const PathCase& row = GetParam();
  auto config = types::read_json_document(row.config);
  ASSERT_TRUE(config.has_value()) << row.config;
  const types::JsonValue* found = find_json_path(*config, row.path);
  if (!row.found) {
    EXPECT_EQ(found, nullptr) << row.path;
    return;
  }
  ASSERT_NE(found, nullptr) << row.path;
  std::string text;
  types::write_json_text(*found, text);
  EXPECT_EQ(text, *row.found) << row.path;
}

constexpr const char* nested = R"({"a":{"b":[10,20,30]}})";

INSTANTIATE_TEST_SUITE_P(
    Rows, JsonPath,
    ::testing::Values(PathCase{nested, "a.b.1", "20"}, PathCase{nested, "a.b.<", "10"},
                      PathCase{nested, "a.b.>", "30"}, PathCase{nested, "a.b.+2", "30"},
                      PathCase{nested, "a.b.3", std::nullopt},
                      PathCase{nested, "a.b.-1", std::nullopt},
                      PathCase{nested, "a.b.1x", std::nullopt},
                      PathCase{nested, "a.b.", std::nullopt},
                      PathCase{nested, "a", R"({"b":[10,20,30]})"},
                      PathCase{nested, "", std::nullopt},
                      PathCase{R"({"x.y":1})", R"(x\.y)", "1"},
                      PathCase{R"({"x.y":1})", "x.y", std::nullopt},
                      // A trailing backslash escapes nothing: the path names no key.
                      PathCase{R"({"a":1,"a\\":2})", "a\\", std::nullopt},
                      PathCase{R"({"a":{"b":1}})", "a.b\\", std::nullopt},
                      PathCase{R"({"a\\":2})", "a\\\\", "2"},
                      PathCase{R"({"a":null})", "a", std::nullopt},
                      PathCase{R"({"a":false})", "a", "false"},
                      PathCase{R"({"a":[null,1]})", "a.0", std::nullopt},
                      PathCase{R"({"a":[]})", "a.<", std::nullopt},
                      // A scalar matches only what is left of the path when nothing is.
                      PathCase{R"({"a":"t"})", "a.", "\"t\""},
                      PathCase{R"({"a":"t"})", "a.b", std::nullopt},
                      PathCase{R"("t")", "", "\"t\""},
                      PathCase{"null", "", std::nullopt}));

}  // namespace
}  // namespace qel::bindings

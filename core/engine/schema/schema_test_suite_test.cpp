// The draft-7 groups of the JSON-Schema-Test-Suite (Debian package json-schema-test-suite), read
// at run time: every schema compiles and every test value validates as the suite says, except
// the groups listed in `skipped`, each with its reason.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/schema/json_schema.h"
#include "core/types/json/json_reader.h"
#include "core/types/json/json_writer.h"

namespace qel::engine {
namespace {

namespace fs = std::filesystem;

struct Skip {
  std::string_view file;   // relative to the draft7 folder
  std::string_view group;  // a group's description; empty for the whole file
  std::string_view reason;
};

// Of the "format" values, only date, time and date-time are asserted (as valijson does for
// draft 7); the others are annotations, as draft 7 allows.
constexpr std::string_view format_not_asserted = "format not asserted";

// The one place that says what is not run, and why.
constexpr Skip skipped[] = {
    {"refRemote.json", "", "remote references: the engine supplies no other documents"},
    {"definitions.json", "", "refers to the meta-schema by its remote URI"},
    {"ref.json", "remote ref, containing refs itself", "remote reference to the meta-schema"},
    {"ref.json", "Recursive references between schemas",
     "remote references: \"$id\" URIs name documents the engine does not supply"},
    {"optional/content.json", "", "contentMediaType and contentEncoding are annotations only"},
    {"optional/ecmascript-regex.json", "", "format \"regex\" not asserted"},
    {"optional/format/email.json", "", format_not_asserted},
    {"optional/format/hostname.json", "", format_not_asserted},
    {"optional/format/idn-email.json", "", format_not_asserted},
    {"optional/format/idn-hostname.json", "", format_not_asserted},
    {"optional/format/ipv4.json", "", format_not_asserted},
    {"optional/format/ipv6.json", "", format_not_asserted},
    {"optional/format/iri-reference.json", "", format_not_asserted},
    {"optional/format/iri.json", "", format_not_asserted},
    {"optional/format/json-pointer.json", "", format_not_asserted},
    {"optional/format/regex.json", "", format_not_asserted},
    {"optional/format/relative-json-pointer.json", "", format_not_asserted},
    {"optional/format/uri-reference.json", "", format_not_asserted},
    {"optional/format/uri-template.json", "", format_not_asserted},
    {"optional/format/uri.json", "", format_not_asserted},
};

const Skip* skip_of(std::string_view file, std::string_view group) {
  for (const Skip& skip : skipped) {
    if (skip.file == file && (skip.group.empty() || skip.group == group)) return &skip;
  }
  return nullptr;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

const types::JsonValue* member(const types::JsonValue& object, std::string_view key) {
  const types::JsonObject* members = object.as_object();
  return members ? members->find(key) : nullptr;
}

std::string text_of(const types::JsonValue* value) {
  if (value == nullptr) return "(missing)";
  if (const std::string* text = value->as_string()) return *text;
  std::string out;
  types::write_json_text(*value, out);
  return out;
}

TEST(JsonSchemaTestSuite, Draft7) {
  const fs::path root = QEL_JSON_SCHEMA_TEST_SUITE;
  ASSERT_TRUE(fs::is_directory(root)) << root << " is missing: run scripts/install-deps";
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file() && entry.path().extension() == ".json") {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  ASSERT_GT(files.size(), 30u);

  std::size_t checked = 0;
  std::vector<const Skip*> used;
  for (const fs::path& path : files) {
    const std::string file = fs::relative(path, root).generic_string();
    auto groups = types::read_json_document(read_file(path));
    ASSERT_TRUE(groups.has_value()) << file << ": " << groups.error().display();
    ASSERT_TRUE(groups->is_array()) << file;
    for (const types::JsonValue& group : *groups->as_array()) {
      const std::string description = text_of(member(group, "description"));
      if (const Skip* skip = skip_of(file, description)) {
        used.push_back(skip);
        continue;
      }
      SCOPED_TRACE(file + ": " + description);
      const types::JsonValue* schema = member(group, "schema");
      const types::JsonValue* tests = member(group, "tests");
      ASSERT_TRUE(schema != nullptr && tests != nullptr && tests->is_array());
      auto compiled = JsonSchema::compile(*schema);
      if (!compiled) {
        ADD_FAILURE() << "does not compile: " << compiled.error().display();
        continue;
      }
      for (const types::JsonValue& test : *tests->as_array()) {
        const types::JsonValue* data = member(test, "data");
        const types::JsonValue* valid = member(test, "valid");
        ASSERT_TRUE(data != nullptr && valid != nullptr && valid->is_bool());
        const auto result = (*compiled)->validate(*data);
        EXPECT_EQ(result.has_value(), *valid->as_bool())
            << text_of(member(test, "description")) << " with " << text_of(data)
            << (result ? std::string() : ": " + result.error().display());
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 300u);
  // A skip that matches nothing is stale: the suite changed, or the entry has a typo.
  for (const Skip& skip : skipped) {
    EXPECT_NE(std::find(used.begin(), used.end(), &skip), used.end())
        << "unused skip: " << skip.file << " " << skip.group;
  }
}

}  // namespace
}  // namespace qel::engine

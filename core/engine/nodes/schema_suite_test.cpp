// The draft-7 groups of the JSON-Schema-Test-Suite (Debian package json-schema-test-suite) run
// through the input node: every test value that can be a node input (a Variable) gets the same
// verdict from the node as from the compiled schema on the value as written in the suite. The
// validator's own agreement with the suite is the schema layer's test.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/engine/nodes/input/input_node.h"
#include "core/engine/walk/decision_graph.h"
#include "core/engine/schema/json_schema.h"
#include "core/engine/test_support/engine_test_support.h"
#include "core/engine/walk/walk_extensions.h"
#include "core/types/variable/json_conversion.h"

namespace qel::engine {
namespace {

namespace fs = std::filesystem;

const types::JsonValue* member(const types::JsonValue& object, std::string_view key) {
  const types::JsonObject* members = object.as_object();
  return members ? members->find(key) : nullptr;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(JsonSchemaTestSuite, Draft7ThroughTheInputNode) {
  const fs::path root = QEL_JSON_SCHEMA_TEST_SUITE;
  ASSERT_TRUE(fs::is_directory(root)) << root << " is missing: run scripts/install-deps";
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::size_t checked = 0;
  for (const fs::path& path : files) {
    auto groups = types::read_json_document(read_file(path));
    ASSERT_TRUE(groups && groups->is_array()) << path;
    for (const types::JsonValue& group : *groups->as_array()) {
      const types::JsonValue* schema = member(group, "schema");
      const types::JsonValue* tests = member(group, "tests");
      ASSERT_TRUE(schema && tests && tests->is_array()) << path;
      auto compiled = JsonSchema::compile(*schema);
      // One evaluation's cache per group, as a decision keeps its own.
      const NodeExtensions extensions = default_node_extensions();
      types::InputNodeContent content{types::SharedJson(*schema)};
      const types::DecisionNode node{types::SharedString("in"), types::SharedString("In"), content};
      const DecisionGraphConfig config{extensions, nullptr, 0, 5, false};
      for (const types::JsonValue& test : *tests->as_array()) {
        const types::JsonValue* data = member(test, "data");
        ASSERT_NE(data, nullptr);
        auto input = types::variable_from_json_ref(*data);
        if (!input) continue;  // a number no decimal holds never reaches a node
        const NodeResult result = input_node_handle(make_typed_context(
            new_node_context(config, node, std::move(*input)),
            std::make_shared<const types::InputNodeContent>(content)));
        const bool direct = compiled && (*compiled)->validate(*data).has_value();
        EXPECT_EQ(result.has_value(), direct)
            << fs::relative(path, root).generic_string() << ": " << test::text_of(*member(group, "description"))
            << ": " << test::text_of(*member(test, "description")) << " with " << test::text_of(*data)
            << (result ? std::string() : ": " + result.error().source.display());
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 300u);
}

}  // namespace
}  // namespace qel::engine

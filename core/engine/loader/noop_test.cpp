#include <gtest/gtest.h>

#include "core/engine/loader/loader.h"
#include "core/engine/nodes/custom/custom_node_adapter.h"
#include "core/engine/test_support/engine_test_support.h"
#include "core/types/variable/trace_mode.h"

namespace qel::engine {
namespace {

TEST(NoopLoader, FailsAtOnceWithItsOwnText) {
  NoopLoader loader;
  std::string name;
  loader.debug(name);
  EXPECT_EQ(name, "NoopLoader");
  std::string key = "a";
  const LoadResult loaded = test::run_to_end(loader.load(key));
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().display(), "Loader failed internally on key a: Loader is no-op.");
}

CustomNodeRequest request_for(std::string_view id) {
  return CustomNodeRequest{test::value(R"({"in":1})"),
                           {types::SharedString(id), types::SharedString("Name"),
                            types::SharedString("kind"), types::SharedJson(test::json(R"({"c":[1]})"))}};
}

TEST(NoopCustomNode, FailsWithTheNodesIdAndNoTrace) {
  NoopCustomNode adapter;
  std::string name;
  adapter.debug(name);
  EXPECT_EQ(name, "NoopCustomNode");
  const NodeResult result = test::run_to_end(adapter.handle(request_for("custom-1")));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().node_id.view(), "custom-1");
  EXPECT_EQ(result.error().source.display(), "Custom node handler not provided");
  EXPECT_FALSE(result.error().trace);
}

}  // namespace
}  // namespace qel::engine

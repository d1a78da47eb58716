#include "core/engine/nodes/function/v2/engine_stock.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "core/engine/nodes/function/function_node.h"
#include "core/engine/nodes/function/v2/javascript_runner.h"
#include "core/engine/test_support/node_kinds_support.h"
#include "core/types/limits.h"

namespace qel::engine {
namespace {

using types::limits::function_engines_made_ahead;

class EngineStockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_config().set_nodes_in_context(false);
    register_javascript_function_nodes();
  }
  void TearDown() override { register_function_node_runner(nullptr); }

  static test::Outcome run(std::string_view source) {
    const std::string doc = test::document_json(
        {test::input_node(),
         test::node_json("f", "functionNode", R"({"source":)" + test::json_string(source) + "}"),
         test::output_node()},
        {"in>f", "f>out"});
    return test::evaluate(doc, "{}");
  }

  test::EngineConfigGuard guard_;
};

// What one evaluation changes in its runtime (globals, built-ins, a library's objects, its node
// module's name) is gone for the next, which runs on an engine the thread made ahead.
TEST_F(EngineStockTest, MadeAheadEnginesStartWithFreshGlobals) {
  const struct {
    const char* name;
    const char* change;
    const char* probe;
    const char* fresh;
  } cases[] = {
      {"a global", "globalThis.leaked = 1;", "typeof globalThis.leaked", R"("undefined")"},
      {"a built-in prototype", "Object.prototype.polluted = 'yes';", "String(({}).polluted)",
       R"("undefined")"},
      {"a built-in function", "Math.max = () => 0;", "Math.max(1, 2)", "2"},
      {"a library", "const { default: dayjs } = await import('dayjs'); dayjs.prototype.leak = 1;",
       "typeof (await import('dayjs')).default().leak", R"("undefined")"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const std::string change = std::string("export const handler = async () => { ") + row.change +
                               " return { v: 'changed' }; };";
    ASSERT_EQ(run(change).result(), R"({"v":"changed"})");
    ASSERT_EQ(engines_in_stock(), function_engines_made_ahead);
    const std::string probe =
        std::string("export const handler = async () => ({ v: ") + row.probe + " });";
    EXPECT_EQ(run(probe).result(), std::string(R"({"v":)") + row.fresh + "}");
  }
}

// A thread keeps its own stock and frees it when it exits (the leak checker of the sanitizer
// build sees what would be left).
TEST_F(EngineStockTest, EachThreadKeepsAndFreesItsOwnStock) {
  std::size_t made_on_thread = 0;
  std::string answer;
  std::thread([&] {
    register_javascript_function_nodes();
    answer = run("export const handler = () => ({ v: 'ran' });").result();
    made_on_thread = engines_in_stock();
  }).join();
  EXPECT_EQ(answer, R"({"v":"ran"})");
  EXPECT_EQ(made_on_thread, function_engines_made_ahead);
}

}  // namespace
}  // namespace qel::engine

#include <gtest/gtest.h>

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

#include "core/async/oneshot.h"
#include "core/engine/loader/loader.h"
#include "core/engine/nodes/custom/custom_node_adapter.h"
#include "core/engine/test_support/engine_test_support.h"
#include "core/types/variable/json_conversion.h"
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

// An adapter that does its work on another thread: the request's input is converted to JSON on
// the worker, only JSON crosses, and the answer becomes a Variable again on the worker.
class ThreadedAdapter final : public CustomNodeAdapter {
 public:
  void debug(std::string& out) const override { out += "ThreadedAdapter"; }
  asio::awaitable<NodeResult> handle(CustomNodeRequest request) override {
    auto [sender, receiver] = async::make_oneshot<types::JsonValue>();
    asio::post(other_, [input = types::variable_to_json(request.input),
                        config = request.node.config, sender = std::move(sender)]() mutable {
      types::JsonObject answer;
      answer.insert("input", std::move(input));
      answer.insert("config", *config);
      sender.send(types::JsonValue(std::move(answer)));
    });
    auto answer = co_await receiver.receive();
    auto output = types::variable_from_json(std::move(answer.value()));
    co_return NodeResponse{std::move(output.value()), std::nullopt};
  }
  ~ThreadedAdapter() override { other_.join(); }

 private:
  asio::thread_pool other_{1};
};

TEST(CustomNodeAdapter, AnswersFromAnotherThread) {
  ThreadedAdapter adapter;
  const NodeResult result = test::run_to_end(adapter.handle(request_for("c")));
  ASSERT_TRUE(result);
  EXPECT_EQ(test::variable_text(result->output), R"({"config":{"c":[1]},"input":{"in":1}})");
}

}  // namespace
}  // namespace qel::engine

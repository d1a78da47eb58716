// Version-2 handler sources from bytes, run as the one function node of a decision under a short
// time limit and the runtime's memory limit. Whatever the source (its imports, what it throws or
// returns, what it does to `config` and `console`), the evaluation completes with the success
// JSON or a NodeError of the function node carrying a text.

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "core/engine/decision/decision.h"
#include "core/engine/config/engine_config.h"
#include "core/engine/nodes/function/v2/function_node_v2.h"
#include "core/engine/nodes/function/v2/javascript_runner.h"
#include "core/types/decision/decision_reader.h"
#include "core/types/json/json_writer.h"
#include "core/types/variable/variable_json_reader.h"
#include "fuzz/support/fuzz_check.h"

namespace qel::fuzz {
namespace {

std::string document_of(std::string_view source) {
  std::string source_text;
  types::append_json_string(source_text, source);
  return R"({"nodes":[{"id":"in","name":"in","type":"inputNode","content":{}},)"
         R"({"id":"f","name":"f","type":"functionNode","content":{"source":)" +
         source_text +
         R"(}},{"id":"out","name":"out","type":"outputNode","content":{}}],)"
         R"("edges":[{"id":"e1","sourceId":"in","targetId":"f"},{"id":"e2","sourceId":"f","targetId":"out"}]})";
}

}  // namespace
}  // namespace qel::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qel::engine::register_javascript_function_nodes();
  qel::engine::engine_config().set_function_timeout_millis(100);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qel;
  using namespace qel::fuzz;
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  auto content = types::read_decision_content_json(document_of(source));
  // A source that is not UTF-8 gives no document; the node never sees it.
  if (!content) return 0;
  const engine::Decision decision = engine::create_decision(engine::DecisionEngine(), *content);
  auto context = types::variable_from_json_document(R"({"a":1,"b":[1,{"c":null}]})");
  require(context.has_value(), "the context reads");
  asio::io_context worker;
  std::optional<engine::EvaluationJson> outcome;
  asio::co_spawn(worker,
                 engine::evaluate_decision(decision, std::move(*context),
                                           {size % 2 ? types::TraceMode::Default : types::TraceMode::None, 5}),
                 [&](std::exception_ptr failure, engine::EvaluationJson result) {
                   require(!failure, "an evaluation throws nothing");
                   outcome.emplace(std::move(result));
                 });
  worker.run();
  require(outcome.has_value(), "an evaluation completes");
  if (!*outcome) {
    const types::JsonObject* error = outcome->error().as_object();
    require(error != nullptr, "a failure is an object");
    const types::JsonValue* node = error->find("nodeId");
    require(node != nullptr && node->as_string() != nullptr && *node->as_string() == "f",
            "a failure is the function node's error");
    const types::JsonValue* text = error->find("source");
    require(text != nullptr && text->as_string() != nullptr, "a node error has a text");
  }
  return 0;
}

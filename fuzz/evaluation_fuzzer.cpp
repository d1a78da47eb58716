// Decision documents from bytes, evaluated. Whatever the document, the evaluation completes on
// its thread with the success JSON (performance and result, a trace when asked) or the failure
// JSON (an object with its "type"); and a document that validate_decision refuses fails its
// evaluation with InvalidGraph carrying the same graph error.

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "core/engine/decision/decision.h"
#include "core/types/decision/decision_reader.h"
#include "core/types/json/json_writer.h"
#include "core/types/variable/variable_json_reader.h"
#include "fuzz/support/fuzz_check.h"

namespace qel::fuzz {
namespace {

std::string text_of(const types::JsonValue& value) {
  std::string out;
  types::write_json_text(value, out);
  return out;
}

engine::EvaluationJson evaluate(const engine::Decision& decision, engine::EvaluationOptions options) {
  asio::io_context worker;
  std::optional<engine::EvaluationJson> outcome;
  auto context = types::variable_from_json_document(R"({"a":1,"b":[1,{"c":null}],"$nodes":2})");
  require(context.has_value(), "the context reads");
  asio::co_spawn(worker, engine::evaluate_decision(decision, std::move(*context), options),
                 [&](std::exception_ptr failure, engine::EvaluationJson result) {
                   require(!failure, "an evaluation throws nothing");
                   outcome.emplace(std::move(result));
                 });
  worker.run();
  require(outcome.has_value(), "an evaluation completes");
  return std::move(*outcome);
}

}  // namespace
}  // namespace qel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qel;
  using namespace qel::fuzz;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto content = types::read_decision_content_json(text);
  if (!content) return 0;
  const engine::Decision decision = engine::create_decision(engine::DecisionEngine(), *content);
  const auto valid = engine::validate_decision(decision);
  // The length picks the trace form and the depth (0 refuses every valid graph).
  const engine::EvaluationOptions options{
      size % 2 ? types::TraceMode::Default : types::TraceMode::Reference,
      static_cast<std::uint8_t>(size % 3)};
  const engine::EvaluationJson outcome = evaluate(decision, options);
  const types::JsonValue& json = outcome ? *outcome : outcome.error();
  const types::JsonObject* members = json.as_object();
  require(members != nullptr, "the outcome is an object");
  if (outcome) {
    require(members->find("performance") && members->find("result"), "a response has its keys");
    require(valid.has_value(), "an invalid graph never succeeds");
  } else {
    const types::JsonValue* type = members->find("type");
    require(type && type->is_string(), "a failure has its type");
    if (!valid) {
      const types::JsonValue* source = members->find("source");
      require(*type->as_string() == "InvalidGraph" && source &&
                  text_of(*source) == text_of(valid.error().to_json()),
              "an invalid graph fails with its graph error");
    }
  }
  return 0;
}

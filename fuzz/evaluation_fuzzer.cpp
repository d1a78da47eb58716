// Decision documents and their contexts from bytes, evaluated in every trace mode. The first
// line is the context as JSON and the rest the document (no line feed: all of it is the
// document, with a null context). Decision nodes load the document itself, so sub-decisions
// nest down to the depth limit; custom nodes answer their input. Whatever the input:
// - each evaluation completes on its thread with the success JSON (performance and result, a
//   trace exactly when tracing) or the failure JSON (an object with its "type");
// - a document that validate_decision refuses fails with InvalidGraph carrying the same error;
// - the trace mode changes only the trace: every mode answers the same result, or fails with
//   the same error at the same node;
// - the same input gives the same outcome again, trace included (durations aside), so nothing
//   an evaluation does reaches the context, the document or the next evaluation. The trace is
//   compared in the modes that write it as a JSON value, whose objects keep their keys sorted;
//   the other forms write objects in their members' own order, which differs between runs.

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/engine/decision/decision.h"
#include "core/types/decision/decision_reader.h"
#include "core/types/json/json_writer.h"
#include "fuzz/support/evaluation_input.h"
#include "fuzz/support/fuzz_check.h"

namespace qel::fuzz {
namespace {

using types::TraceMode;

std::string text_of(const types::JsonValue& value) {
  std::string out;
  types::write_json_text(value, out);
  return out;
}

// Serves the document under every key but the empty one, which names nothing.
class SelfLoader final : public engine::Loader {
 public:
  explicit SelfLoader(std::shared_ptr<const types::DecisionContent> content)
      : content_(std::move(content)) {}
  void debug(std::string& out) const override { out += "SelfLoader"; }
  asio::awaitable<engine::LoadResult> load(std::string_view key) override {
    if (key.empty()) co_return std::unexpected(engine::LoaderError::not_found(std::string(key)));
    co_return content_;
  }

 private:
  std::shared_ptr<const types::DecisionContent> content_;
};

class EchoAdapter final : public engine::CustomNodeAdapter {
 public:
  void debug(std::string& out) const override { out += "EchoAdapter"; }
  asio::awaitable<engine::NodeResult> handle(engine::CustomNodeRequest request) override {
    co_return engine::NodeResponse{std::move(request.input), std::nullopt};
  }
};

engine::EvaluationJson evaluate(const engine::Decision& decision, const types::Variable& context,
                                engine::EvaluationOptions options) {
  asio::io_context worker;
  std::optional<engine::EvaluationJson> outcome;
  asio::co_spawn(worker, engine::evaluate_decision(decision, context, options),
                 [&](std::exception_ptr failure, engine::EvaluationJson result) {
                   require(!failure, "an evaluation throws nothing");
                   outcome.emplace(std::move(result));
                 });
  worker.run();
  require(outcome.has_value(), "an evaluation completes");
  return std::move(*outcome);
}

// Length of the duration text ("12.3ms") that `text` starts with, up to a quote or an
// escaped quote; 0 when it starts with none.
std::size_t duration_length(std::string_view text) {
  const auto digit = [&](std::size_t at) {
    return at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]));
  };
  std::size_t at = 0;
  while (digit(at)) ++at;
  if (at == 0 || at + 1 >= text.size() || text[at] != '.' || !digit(at + 1)) return 0;
  const std::string_view rest = text.substr(at + 2);
  for (std::string_view unit : {"ns", "\u00b5s", "ms", "s"}) {
    const std::string_view after = rest.substr(std::min(unit.size(), rest.size()));
    if (rest.starts_with(unit) && (after.starts_with('"') || after.starts_with("\\\""))) {
      return at + 2 + unit.size();
    }
  }
  return 0;
}

// The outcome's text with every duration as "T", the one part that differs between runs.
std::string without_durations(const engine::EvaluationJson& outcome) {
  const std::string text =
      (outcome ? "ok " : "error ") + text_of(outcome ? *outcome : outcome.error());
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    out += text[at];
    const std::size_t duration = text[at] == '"' ? duration_length(std::string_view(text).substr(at + 1)) : 0;
    if (duration > 0) {
      out += 'T';
      at += 1 + duration;
    } else {
      ++at;
    }
  }
  return out;
}

// What every trace mode must agree on: the result, or the failure without its trace.
std::string answer_of(const engine::EvaluationJson& outcome) {
  const types::JsonObject& members = *(outcome ? *outcome : outcome.error()).as_object();
  if (outcome) return "ok " + text_of(*members.find("result"));
  std::string answer = "error";
  for (std::string_view key : {"type", "nodeId", "source"}) {
    if (const types::JsonValue* member = members.find(key)) answer += " " + text_of(*member);
  }
  return answer;
}

void check_shape(const engine::EvaluationJson& outcome, TraceMode mode,
                 const std::expected<void, engine::GraphValidationError>& valid) {
  const types::JsonValue& json = outcome ? *outcome : outcome.error();
  const types::JsonObject* members = json.as_object();
  require(members != nullptr, "the outcome is an object");
  if (outcome) {
    require(members->find("performance") && members->find("result"), "a response has its keys");
    require((members->find("trace") != nullptr) == (mode != TraceMode::None),
            "a response has a trace exactly when tracing");
    require(valid.has_value(), "an invalid graph never succeeds");
    return;
  }
  const types::JsonValue* type = members->find("type");
  require(type && type->is_string(), "a failure has its type");
  if (!valid) {
    const types::JsonValue* source = members->find("source");
    require(*type->as_string() == "InvalidGraph" && source &&
                text_of(*source) == text_of(valid.error().to_json()),
            "an invalid graph fails with its graph error");
  }
}

}  // namespace
}  // namespace qel::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qel::fuzz::fix_the_clock();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qel;
  using namespace qel::fuzz;
  const EvaluationInput input =
      split_evaluation_input(std::string_view(reinterpret_cast<const char*>(data), size));
  auto content = types::read_decision_content_json(input.source);
  if (!content) return 0;
  const engine::DecisionEngine engine(std::make_shared<SelfLoader>(*content),
                                      std::make_shared<EchoAdapter>());
  const engine::Decision decision = engine::create_decision(engine, *content);
  const auto valid = engine::validate_decision(decision);
  // The length picks the depth (0 refuses every valid graph, 3 lets sub-decisions nest twice)
  // and the mode evaluated a second time (none or default).
  const auto depth = static_cast<std::uint8_t>(size % 4);
  constexpr std::array modes{TraceMode::None, TraceMode::Default, TraceMode::String,
                             TraceMode::Reference, TraceMode::ReferenceString};
  // Sources that draw random numbers may answer differently each time.
  const bool deterministic = is_deterministic(input.source);
  std::optional<std::string> answer;
  for (const TraceMode mode : modes) {
    const engine::EvaluationJson outcome = evaluate(decision, input.context, {mode, depth});
    check_shape(outcome, mode, valid);
    if (!deterministic) continue;
    std::string this_answer = answer_of(outcome);
    if (!answer) {
      answer = std::move(this_answer);
    } else if (this_answer != *answer) {
      fail("every trace mode gives the same answer", *answer + "\n" + this_answer);
    }
    if (mode == modes[size % 2]) {
      const std::string first = without_durations(outcome);
      const std::string again = without_durations(evaluate(decision, input.context, {mode, depth}));
      if (first != again) fail("the same input gives the same outcome", first + "\n" + again);
    }
  }
  return 0;
}

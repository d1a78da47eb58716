#pragma once

// For the tests of the node kinds: documents with switch handles, evaluations whose outcome is
// read member by member, a loader of documents kept in memory.

#include <gtest/gtest.h>

#include <asio/awaitable.hpp>
#include <atomic>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/engine/decision/decision.h"
#include "core/engine/test_support/engine_test_support.h"

namespace qel::engine::test {

// A node, written out: {"id":…,"name":…,"type":…,"content":…}.
inline std::string node_json(std::string_view id, std::string_view type, std::string_view content,
                             std::string_view name = "") {
  return R"({"id":")" + std::string(id) + R"(","name":")" +
         std::string(name.empty() ? id : name) + R"(","type":")" + std::string(type) +
         R"(","content":)" + std::string(content) + "}";
}

// Edges as "source>target" or "source>target#handle", ids e1, e2, … in list order.
inline std::string document_json(std::initializer_list<std::string> nodes,
                                 std::initializer_list<std::string> edges) {
  std::string text = R"({"nodes":[)";
  bool first = true;
  for (const std::string& node : nodes) {
    text += first ? "" : ",";
    first = false;
    text += node;
  }
  text += R"(],"edges":[)";
  int number = 0;
  for (const std::string& edge : edges) {
    const std::string_view entry = edge;
    const std::size_t arrow = entry.find('>');
    const std::size_t hash = entry.find('#');
    const std::string_view target = entry.substr(arrow + 1, hash == std::string_view::npos
                                                               ? std::string_view::npos
                                                               : hash - arrow - 1);
    text += number == 0 ? "" : ",";
    text += R"({"id":"e)" + std::to_string(++number) + R"(","sourceId":")" +
            std::string(entry.substr(0, arrow)) + R"(","targetId":")" + std::string(target) + "\"";
    if (hash != std::string_view::npos) {
      text += R"(,"sourceHandle":")" + std::string(entry.substr(hash + 1)) + "\"";
    }
    text += "}";
  }
  return text + "]}";
}

inline std::string input_node(std::string_view id = "in") {
  return node_json(id, "inputNode", "{}");
}
inline std::string output_node(std::string_view id = "out") {
  return node_json(id, "outputNode", "{}");
}

// in → the node (whose id is `id`) → out.
inline std::string through_node(std::string_view id, const std::string& node) {
  return document_json({input_node(), node, output_node()},
                       {"in>" + std::string(id), std::string(id) + ">out"});
}

// An expression node whose output is {key: the source's value}.
inline std::string setter(std::string_view id, std::string_view key, std::string_view source) {
  return node_json(id, "expressionNode",
                   R"({"expressions":[{"id":"1","key":")" + std::string(key) + R"(","value":")" +
                       std::string(source) + R"("}]})");
}


// The outcome of one evaluation, read member by member.
struct Outcome {
  bool ok = false;
  types::JsonValue json;

  // The compact JSON text at a "/"-separated path of members ("result", "trace/t/traceData"),
  // or "<none>" when a member on the way is missing.
  std::string at(std::string_view path) const {
    const types::JsonValue* current = &json;
    std::size_t position = 0;
    while (position <= path.size() && !path.empty()) {
      const std::size_t slash = path.find('/', position);
      const std::string_view key =
          path.substr(position, slash == std::string_view::npos ? std::string_view::npos
                                                                : slash - position);
      const types::JsonObject* object = current->as_object();
      current = object ? object->find(key) : nullptr;
      if (current == nullptr) return "<none>";
      if (slash == std::string_view::npos) break;
      position = slash + 1;
    }
    return text_of(*current);
  }
  std::string result() const { return at("result"); }
  std::string source() const { return at("source"); }
};

inline Outcome evaluate_with(const DecisionEngine& engine, std::string_view document_text,
                             std::string_view context, bool traced = false,
                             std::uint8_t max_depth = 5) {
  const Decision decision = create_decision(engine, document(document_text));
  EvaluationOptions options{traced ? types::TraceMode::Default : types::TraceMode::None, max_depth};
  EvaluationJson outcome = run_to_end(evaluate_decision(decision, value(context), options));
  if (outcome) return Outcome{true, std::move(*outcome)};
  return Outcome{false, std::move(outcome.error())};
}

inline Outcome evaluate(std::string_view document_text, std::string_view context,
                        bool traced = false) {
  return evaluate_with(DecisionEngine(), document_text, context, traced);
}

// Documents by key, read once; counts its loads.
class MemoryLoader final : public Loader {
 public:
  void add(std::string key, std::string_view document_text) {
    documents_[std::move(key)] = document(document_text);
  }
  int loads() const noexcept { return loads_; }

  void debug(std::string& out) const override { out += "MemoryLoader"; }
  asio::awaitable<LoadResult> load(std::string_view key) override {
    ++loads_;
    const auto found = documents_.find(std::string(key));
    if (found == documents_.end()) {
      co_return std::unexpected(LoaderError::not_found(std::string(key)));
    }
    co_return found->second;
  }

 private:
  std::map<std::string, std::shared_ptr<const types::DecisionContent>> documents_;
  int loads_ = 0;
};

}  // namespace qel::engine::test

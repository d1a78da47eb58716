#pragma once

// Shared by the engine's tests: documents from JSON text, values from JSON text, running an
// operation to its end on an io_context of the test's own thread, and the engine configuration
// restored after a test changed it.

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <initializer_list>
#include <string_view>

#include "core/engine/config/engine_config.h"
#include "core/types/decision/decision_reader.h"
#include "core/types/json/json_reader.h"
#include "core/types/json/json_writer.h"
#include "core/types/variable/trace_mode.h"
#include "core/types/variable/variable_json_reader.h"

namespace qel::engine::test {

// A document written tersely: nodes as "id:kind" or "id:kind:name" (kind: input, output,
// expression, table, switch, decision, custom, function; the name defaults to the id), each with
// `content` when given as "id:kind:name:{content json}"; edges as "source>target", or
// "source>target#handle" for a switch's branch, with ids e1, e2, … in list order.
inline std::string graph_text(std::initializer_list<std::string_view> nodes,
                       std::initializer_list<std::string_view> edges);

inline std::shared_ptr<const types::DecisionContent> document(std::string_view text) {
  auto read = types::read_decision_content_json(text);
  if (!read) {
    ADD_FAILURE() << "not a document: " << text << ": " << read.error().display();
    return std::make_shared<const types::DecisionContent>();
  }
  return *read;
}

inline types::Variable value(std::string_view json) {
  auto read = types::variable_from_json_document(json);
  if (!read) {
    ADD_FAILURE() << "not JSON: " << json;
    return types::Variable();
  }
  return *read;
}

inline types::JsonValue json(std::string_view text) {
  auto read = types::read_json_document(text);
  if (!read) {
    ADD_FAILURE() << "not JSON: " << text;
    return types::JsonValue();
  }
  return std::move(*read);
}

inline std::string text_of(const types::JsonValue& value) {
  std::string out;
  types::write_json_text(value, out);
  return out;
}

// The text as a JSON string.
inline std::string json_string(std::string_view text) {
  std::string out;
  types::append_json_string(out, text);
  return out;
}

// Compact JSON text of a value, members in the value's own order.
inline std::string variable_text(const types::Variable& value) {
  std::string out;
  types::write_variable_json(value, out);
  return out;
}

// Runs the operation on a fresh io_context of this thread until it and everything it started
// are done.
template <class T>
T run_to_end(asio::awaitable<T> operation) {
  asio::io_context context;
  std::optional<T> outcome;
  asio::co_spawn(context, std::move(operation), [&](std::exception_ptr failure, T value) {
    if (failure) {
      ADD_FAILURE() << "the operation threw";
      return;
    }
    outcome.emplace(std::move(value));
  });
  context.run();
  if (!outcome) throw std::runtime_error("the operation did not complete");
  return std::move(*outcome);
}

// Restores the process-wide configuration when the test ends.
class EngineConfigGuard {
 public:
  EngineConfigGuard()
      : function_timeout_millis_(engine_config().function_timeout_millis()),
        nodes_in_context_(engine_config().nodes_in_context()),
        http_auth_(engine_config().http_auth()) {}
  ~EngineConfigGuard() {
    engine_config().set_function_timeout_millis(function_timeout_millis_);
    engine_config().set_nodes_in_context(nodes_in_context_);
    engine_config().set_http_auth(http_auth_);
  }

 private:
  std::uint64_t function_timeout_millis_;
  bool nodes_in_context_;
  bool http_auth_;
};

inline std::string graph_text(std::initializer_list<std::string_view> nodes,
                              std::initializer_list<std::string_view> edges) {
  auto tag = [](std::string_view kind) -> std::string {
    if (kind == "table") return "decisionTableNode";
    return std::string(kind) + "Node";
  };
  // The least content each kind reads with.
  auto least_content = [](std::string_view kind) -> std::string_view {
    if (kind == "table") return R"({"rules":[],"inputs":[],"outputs":[],"hitPolicy":"first"})";
    if (kind == "expression") return R"({"expressions":[]})";
    if (kind == "switch") return R"({"statements":[]})";
    if (kind == "decision") return R"({"key":"k"})";
    if (kind == "custom") return R"({"kind":"k","config":null})";
    if (kind == "function") return R"("return 1")";
    return "";
  };
  std::string text = R"({"nodes":[)";
  bool first = true;
  for (std::string_view entry : nodes) {
    const std::size_t colon = entry.find(':');
    const std::string_view id = entry.substr(0, colon);
    std::string_view rest = entry.substr(colon + 1);
    const std::size_t name_at = rest.find(':');
    const std::string_view kind = rest.substr(0, name_at);
    std::string_view name = id;
    std::string_view content;
    if (name_at != std::string_view::npos) {
      name = rest.substr(name_at + 1);
      const std::size_t content_at = name.find(':');
      if (content_at != std::string_view::npos) {
        content = name.substr(content_at + 1);
        name = name.substr(0, content_at);
      }
    }
    text += first ? "" : ",";
    first = false;
    text += R"({"id":")" + std::string(id) + R"(","name":")" + std::string(name) +
            R"(","type":")" + tag(kind) + "\"";
    if (content.empty()) content = least_content(kind);
    if (!content.empty()) text += R"(,"content":)" + std::string(content);
    text += "}";
  }
  text += R"(],"edges":[)";
  int number = 0;
  for (std::string_view entry : edges) {
    const std::size_t arrow = entry.find('>');
    const std::size_t hash = entry.find('#', arrow);
    text += number == 0 ? "" : ",";
    text += R"({"id":"e)" + std::to_string(++number) + R"(","sourceId":")" +
            std::string(entry.substr(0, arrow)) + R"(","targetId":")" +
            std::string(entry.substr(arrow + 1, hash - arrow - 1)) + "\"";
    if (hash != std::string_view::npos) {
      text += R"(,"sourceHandle":")" + std::string(entry.substr(hash + 1)) + "\"";
    }
    text += "}";
  }
  return text + "]}";
}

}  // namespace qel::engine::test

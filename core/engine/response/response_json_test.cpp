#include "core/engine/response/response_json.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/engine/loader/loader_error.h"
#include "core/engine/test_support/engine_test_support.h"

namespace qel::engine {
namespace {

using test::text_of;
using test::value;
using types::TraceMode;
using types::Variable;

// The result was made with "b" before "a"; the JSON has them in byte order.

// A trace of one entry whose input and output are the same shared object, so that the
// reference-preserving forms have something to refer to.
TraceMap trace_of_one_node() {
  TraceMap trace;
  const Variable shared = value(R"({"k":[1,2]})");
  trace.record(NodeTrace{shared, shared, types::SharedString("N"), types::SharedString("n"),
                         "1.0µs", std::nullopt, 0});
  return trace;
}

struct ResponseCase {
  TraceMode mode;
  bool traced;
  std::string json;
};

TEST(ResponseJson, KeysInByteOrderAndTraceInItsMode) {
  const std::string entry =
      R"({"id":"n","input":{"k":[1,2]},"name":"N","order":0,"output":{"k":[1,2]},"performance":"1.0µs","traceData":null})";
  const ResponseCase cases[] = {
      {TraceMode::None, false, R"({"performance":"3.0ms","result":{"a":2,"b":1}})"},
      {TraceMode::Default, true,
       R"({"performance":"3.0ms","result":{"a":2,"b":1},"trace":{"n":)" + entry + "}}"},
      {TraceMode::String, true,
       R"({"performance":"3.0ms","result":{"a":2,"b":1},"trace":"{\"n\":{\"input\":{\"k\":[1,2]},\"output\":{\"k\":[1,2]},\"name\":\"N\",\"id\":\"n\",\"performance\":\"1.0µs\",\"traceData\":null,\"order\":0}}"})"},
  };
  for (const ResponseCase& row : cases) {
    std::optional<TraceMap> trace;
    if (row.traced) trace = trace_of_one_node();
    DecisionGraphResponse response{"3.0ms", value(R"({"b":1,"a":2})"), std::move(trace)};
    EXPECT_EQ(text_of(response_json(std::move(response), row.mode)), row.json)
        << static_cast<int>(row.mode);
  }
}

TEST(ResponseJson, ReferenceModesShareRepeatedValues) {
  for (TraceMode mode : {TraceMode::Reference, TraceMode::ReferenceString}) {
    DecisionGraphResponse response{"1.0ns", value("{}"), trace_of_one_node()};
    const types::JsonValue written = response_json(std::move(response), mode);
    const types::JsonValue* trace = written.as_object()->find("trace");
    ASSERT_NE(trace, nullptr);
    if (mode == TraceMode::Reference) {
      ASSERT_TRUE(trace->is_object());
      EXPECT_NE(trace->as_object()->find("$root"), nullptr);
      EXPECT_NE(trace->as_object()->find("$refs"), nullptr);
    } else {
      ASSERT_TRUE(trace->is_string());
      EXPECT_NE(trace->as_string()->find("\"$root\""), std::string::npos);
      EXPECT_NE(trace->as_string()->find("\"$refs\""), std::string::npos);
    }
  }
  // Nothing repeats: no "$refs".
  TraceMap lone;
  lone.record(NodeTrace{value("[1]"), value("[2]"), types::SharedString("N"), types::SharedString("n"),
                        "1.0ns", std::nullopt, 0});
  const types::JsonValue written =
      response_json(DecisionGraphResponse{"1.0ns", value("{}"), std::move(lone)}, TraceMode::Reference);
  const types::JsonValue* trace = written.as_object()->find("trace");
  ASSERT_TRUE(trace && trace->is_object());
  EXPECT_EQ(trace->as_object()->find("$refs"), nullptr);
}

TEST(ErrorJson, EveryVariant) {
  struct Case {
    std::function<EvaluationError()> error;
    TraceMode mode;
    std::string json;
    std::string display;
  };
  const Case cases[] = {
      {[] {
         return EvaluationError::NodeError{types::SharedString("n1"), BoxedError::message("boom"),
                                           std::nullopt};
       },
       TraceMode::None, R"({"nodeId":"n1","source":"boom","type":"NodeError"})", "boom"},
      {[] {
         return EvaluationError::NodeError{types::SharedString("n1"), BoxedError::message("boom"),
                                           value(R"({"n1":{"order":0}})")};
       },
       TraceMode::String,
       R"({"nodeId":"n1","source":"boom","trace":"{\"n1\":{\"order\":0}}","type":"NodeError"})",
       "boom"},
      {[] { return EvaluationError::DepthLimitExceeded{}; }, TraceMode::Default,
       R"({"type":"DepthLimitExceeded"})", "Depth limit exceeded"},
      {[] { return EvaluationError::InvalidGraph{GraphValidationError::InvalidInputCount{0}}; },
       TraceMode::None, R"({"source":{"nodeCount":0,"type":"invalidInputCount"},"type":"InvalidGraph"})",
       "Invalid graph"},
      {[] { return EvaluationError::InvalidGraph{GraphValidationError::CyclicGraph{}}; },
       TraceMode::None, R"({"source":{"type":"cyclicGraph"},"type":"InvalidGraph"})",
       "Invalid graph"},
      {[] { return EvaluationError::InvalidGraph{GraphValidationError::MissingNode{"x"}}; },
       TraceMode::None, R"({"source":{"nodeId":"x","type":"missingNode"},"type":"InvalidGraph"})",
       "Invalid graph"},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(row.error().display(), row.display);
    EXPECT_EQ(text_of(error_json(row.error(), row.mode)), row.json);
  }
}

TEST(LoaderError, TextsAndCause) {
  const LoaderError missing = LoaderError::not_found("a/b");
  EXPECT_EQ(missing.display(), "Loader did not find item with key a/b");
  EXPECT_EQ(missing.debug(), R"(NotFound("a/b"))");
  EXPECT_EQ(missing.cause(), nullptr);

  const LoaderError internal = LoaderError::internal("a", BoxedError::message("Loader is no-op"));
  EXPECT_EQ(internal.display(), "Loader failed internally on key a: Loader is no-op.");
  EXPECT_EQ(internal.debug(), R"(Internal { key: "a", source: "Loader is no-op" })");
  ASSERT_NE(internal.cause(), nullptr);
  EXPECT_EQ(internal.cause()->display(), "Loader is no-op");

  // Boxed, a loader error keeps its cause and its own texts.
  const BoxedError boxed(LoaderError::internal("k", BoxedError(LoaderError::not_found("inner"))));
  EXPECT_EQ(boxed.display(), "Loader failed internally on key k: Loader did not find item with key inner.");
  ASSERT_NE(boxed.cause(), nullptr);
  EXPECT_EQ(boxed.cause()->debug(), R"(NotFound("inner"))");
  EXPECT_NE(boxed.as<LoaderError>(), nullptr);
}

}  // namespace
}  // namespace qel::engine

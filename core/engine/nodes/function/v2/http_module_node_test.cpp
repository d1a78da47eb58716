// The module "http" through real function-node evaluations against a server on 127.0.0.1: the
// requests leave the evaluation's thread and their answers come back into the same runtime.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>

#include "core/engine/nodes/function/v2/function_node_v2.h"
#include "core/engine/nodes/function/v2/javascript_runner.h"
#include "core/http/loopback_server.h"
#include "core/engine/test_support/node_kinds_support.h"

namespace qel::engine {
namespace {

using http::testing::http_answer;
using http::testing::LoopbackServer;
using http::testing::SeenRequest;

// Holds answers back until the test lets them go, so that a test never sleeps for a server.
class Gate {
 public:
  void open() {
    const std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

std::string with_url(std::string source, const std::string& url) {
  for (std::size_t at = source.find("URL"); at != std::string::npos; at = source.find("URL", at + url.size())) {
    source.replace(at, 3, url);
  }
  return source;
}

// The request as the server saw it, written back as JSON.
std::string echo(const SeenRequest& seen) {
  std::string text = R"({"method":")" + seen.method + R"(","target":")" + seen.target + R"(","test":)";
  const auto test = seen.values("x-test");
  text += test.empty() ? "null" : "\"" + test[0] + "\"";
  text += R"(,"contentType":)";
  const auto type = seen.values("content-type");
  text += type.empty() ? "null" : "\"" + type[0] + "\"";
  return text + R"(,"body":)" + (seen.body.empty() ? "null" : seen.body) + "}";
}

class HttpModuleNodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_config().set_nodes_in_context(false);
    engine_config().set_function_timeout_millis(20000);
    register_javascript_function_nodes();
  }
  void TearDown() override { register_function_node_runner(nullptr); }

  static test::Outcome run(const std::string& source) {
    return test::evaluate(
        test::through_node("f", test::node_json("f", "functionNode",
                                                R"({"source":)" + test::json_string(source) + "}")),
        "{}");
  }

  test::EngineConfigGuard guard_;
};

struct RequestCase {
  const char* name;
  const char* handler;  // the body of an async handler; URL is the server's address
  const char* result;
};

const RequestCase request_cases[] = {
    {"GetWithQueryAndHeaders",
     "const r = await http.get('URL/p?x=1', {params: {q: 'a b&c'}, headers: {'X-Test': 'yes'}}); "
     "return [Object.keys(r), r.status, r.data, r.headers['set-cookie']];",
     R"([["data","headers","status"],200,{"body":null,"contentType":null,"method":"GET",)"
     R"("target":"/p?x=1&q=a+b%26c","test":"yes"},"b=2"])"},
    {"PostJsonBody",
     "const r = await http.post('URL/', {b: 1, a: [true, null]}); return r.data;",
     R"({"body":{"a":[true,null],"b":1},"contentType":null,"method":"POST","target":"/","test":null})"},
    {"PutAndPatchAndDelete",
     "return [(await http.put('URL/', 1)).data.method, (await http.patch('URL/', 'x')).data.body, "
     "(await http.delete('URL/')).data.method];",
     R"(["PUT","x","DELETE"])"},
    {"HeadHasNoBody", "const r = await http.head('URL/'); return [r.status, r.data];", "[200,null]"},
    {"ErrorStatusResolves", "const r = await http.get('URL/missing'); return [r.status, r.data];",
     R"([404,{"error":"none"}])"},
    {"ErrorTextHidesSecrets",
     "try { await http.get('http://user:pw@127.0.0.1:9/x?token=secret&b=2'); return 'resolved'; } "
     "catch (e) { return [e.constructor.name, e.message]; }",
     R"x(["Error","error sending request for url (http://127.0.0.1:9/x?token=***&b=***)"])x"},
    {"SeveralAtOnce",
     "const all = await Promise.all([http.get('URL/1'), http.get('URL/2'), http.post('URL/3', 3)]); "
     "return all.map((r) => r.data.target);",
     R"(["/1","/2","/3"])"},
};

TEST_F(HttpModuleNodeTest, RequestsSettleInsideTheEvaluation) {
  LoopbackServer server([](const SeenRequest& seen) {
    if (seen.target == "/missing") return http_answer(404, R"({"error":"none"})");
    return http_answer(200, echo(seen), {{"Set-Cookie", "a=1"}, {"Set-Cookie", "b=2"}});
  });
  for (const RequestCase& row : request_cases) {
    SCOPED_TRACE(row.name);
    const test::Outcome outcome = run(with_url(
        std::string("import http from 'http'; const run = async () => { ") + row.handler +
            " }; export const handler = async () => ({ v: await run() });",
        server.url("")));
    ASSERT_TRUE(outcome.ok) << outcome.source();
    EXPECT_EQ(outcome.at("result/v"), row.result);
  }
}

TEST_F(HttpModuleNodeTest, TheTimeLimitHoldsWhileARequestIsOut) {
  engine_config().set_function_timeout_millis(50);
  Gate gate;
  LoopbackServer server([&](const SeenRequest&) {
    gate.wait();
    return http_answer(200, "1");
  });
  const test::Outcome outcome =
      run(with_url("import { get } from 'http'; export const handler = () => get('URL/');", server.url("")));
  gate.open();
  ASSERT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.source().rfind(R"("Error: interrupted)", 0), 0u) << outcome.source();
}

// The evaluation ends with a request still out: the runtime goes, the transfer is cancelled, and
// an answer arriving afterwards finds nothing to settle.
TEST_F(HttpModuleNodeTest, ARequestLeftBehindEndsWithTheEvaluation) {
  Gate arrived;
  Gate release;
  LoopbackServer server([&](const SeenRequest& seen) {
    if (seen.target == "/held") {
      arrived.open();
      release.wait();
      return http_answer(200, "\"late\"");
    }
    arrived.wait();
    return http_answer(200, "\"arrived\"");
  });
  const test::Outcome outcome = run(with_url(
      "import { get } from 'http'; export const handler = async () => { "
      "globalThis.held = get('URL/held').then((r) => { globalThis.late = r; }); "
      "return { v: (await get('URL/arrived')).data }; };",
      server.url("")));
  release.open();
  ASSERT_TRUE(outcome.ok) << outcome.source();
  EXPECT_EQ(outcome.result(), R"({"v":"arrived"})");
}

TEST_F(HttpModuleNodeTest, SigningFollowsTheEngineConfiguration) {
  LoopbackServer server([](const SeenRequest& seen) {
    return http_answer(200, seen.values("x-amz-content-sha256").empty() ? "\"unsigned\"" : "\"signed\"");
  });
  engine_config().set_http_auth(false);
  const test::Outcome outcome = run(with_url(
      "import { get } from 'http'; export const handler = async () => ({ v: (await get('URL/', "
      "{auth: {type: 'iam', provider: 'aws', region: 'r', service: 's'}})).data });",
      server.url("")));
  ASSERT_TRUE(outcome.ok) << outcome.source();
  EXPECT_EQ(outcome.result(), R"({"v":"unsigned"})");
}

}  // namespace
}  // namespace qel::engine

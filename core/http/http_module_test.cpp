#include "core/http/http_module.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "core/js/js_runtime.h"
#include "core/http/loopback_server.h"

namespace qel::http {
namespace {

using testing::http_answer;
using testing::LoopbackServer;
using testing::SeenRequest;

// A runtime whose registry offers "http", with the host's tasks queued for the test's own loop.
class HttpModuleTest : public ::testing::Test {
 protected:
  HttpModuleTest() {
    auto host = std::make_shared<HttpModuleHost>();
    host->post = [this](std::function<void()> task) {
      const std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
      ready_.notify_one();
    };
    host->http_auth_enabled = [this] { return http_auth_; };
    host->client = &client_;
    runtime_ = js::JsRuntime::create().value();
    auto registry = js::new_module_registry({http_native_module(host)});
    js::install_module_registry(*runtime_, registry);
    context_ = js::JsContext::create(runtime_).value();
  }
  ~HttpModuleTest() override {
    context_.reset();
    tasks_.clear();
  }

  // Runs the module source until it sets globalThis.done, then answers JSON.stringify(out).
  std::string run(const std::string& source) {
    JSContext* context = context_->get();
    {
      const auto entry = js::JsRuntime::enter(context);
      js::JsValue result = js::JsValue::adopt(
          context, JS_Eval(context, source.c_str(), source.size(), "<test>", JS_EVAL_TYPE_MODULE));
      if (result.is_exception()) return "module failed: " + text_of("String(e)", true);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      while (runtime_->run_pending_job()) {
      }
      if (text_of("String(globalThis.done)") == "true") return text_of("JSON.stringify(globalThis.out)");
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        ready_.wait_for(lock, std::chrono::milliseconds(20), [&] { return !tasks_.empty(); });
        if (tasks_.empty()) continue;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
    return "timed out";
  }

  std::string text_of(const std::string& expression, bool exception = false) {
    JSContext* context = context_->get();
    const auto entry = js::JsRuntime::enter(context);
    if (exception) {
      js::JsValue error = js::take_exception(context);
      const char* text = JS_ToCString(context, error.get());
      std::string out = text != nullptr ? text : "";
      JS_FreeCString(context, text);
      return out;
    }
    js::JsValue value = js::JsValue::adopt(
        context, JS_Eval(context, expression.c_str(), expression.size(), "<read>", JS_EVAL_TYPE_GLOBAL));
    const char* text = JS_ToCString(context, value.get());
    std::string out = text != nullptr ? text : "";
    JS_FreeCString(context, text);
    return out;
  }

  bool http_auth_ = true;
  HttpClient client_;
  std::shared_ptr<js::JsRuntime> runtime_;
  std::unique_ptr<js::JsContext> context_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
};

std::string with_url(std::string source, const std::string& url) {
  for (std::size_t at = source.find("URL"); at != std::string::npos; at = source.find("URL", at)) {
    source.replace(at, 3, url);
  }
  return source;
}

TEST_F(HttpModuleTest, ExportsArgumentRulesAndThrownTexts) {
  const std::string out = run(R"(
    import http, * as named from "http";
    const out = globalThis.out = {};
    const thrown = (f) => { try { f(); return "none"; } catch (e) { return e.constructor.name + ": " + e.message; } };
    out.keys = Object.keys(http);
    out.exports = Object.keys(named);
    out.same = named.get === http.get && named.delete === http.delete;
    out.lengths = Object.values(http).map((f) => f.length);
    const length = Object.getOwnPropertyDescriptor(http.get, "length");
    out.lengthDescriptor = [length.writable, length.enumerable, length.configurable];
    out.errors = [
      thrown(() => http.get()),
      thrown(() => http.post("http://127.0.0.1:9/")),
      thrown(() => http.get(42)),
      thrown(() => http.get(1.5)),
      thrown(() => http.get(null)),
      thrown(() => http.get({})),
      thrown(() => http.get("http://127.0.0.1:9/", undefined)),
      thrown(() => http.get("http://127.0.0.1:9/", null)),
      thrown(() => http.get("http://127.0.0.1:9/", {headers: {a: 5}})),
    ];
    globalThis.done = true;
  )");
  EXPECT_EQ(out,
            R"({"keys":["get","head","post","patch","put","delete"],)"
            R"("exports":["default","delete","get","head","patch","post","put"],"same":true,)"
            R"("lengths":[1,1,2,2,2,1],"lengthDescriptor":[false,false,true],"errors":[)"
            R"("TypeError: Error calling function with 0 argument(s) while 1 where expected",)"
            R"("TypeError: Error calling function with 1 argument(s) while 2 where expected",)"
            R"("TypeError: Error converting from js 'int' into type 'string'",)"
            R"("TypeError: Error converting from js 'float' into type 'string'",)"
            R"("TypeError: Error converting from js 'null' into type 'string'",)"
            R"("TypeError: Error converting from js 'object' into type 'string'",)"
            R"("Error: invalid type: unit value, expected struct HttpConfig",)"
            R"("Error: invalid type: unit value, expected struct HttpConfig",)"
            R"("Error: invalid type: integer `5`, expected a string"]})");
}

TEST_F(HttpModuleTest, RequestsSettleWithResponsesOrRejections) {
  LoopbackServer server([](const SeenRequest& seen) {
    if (seen.target == "/missing") return http_answer(404, "{\"error\":\"none\"}");
    return http_answer(200, "{\"method\":\"" + seen.method + "\",\"target\":\"" + seen.target +
                                "\",\"body\":" + (seen.body.empty() ? "null" : seen.body) + "}",
                       {{"Set-Cookie", "a=1"}, {"Set-Cookie", "b=2"}});
  });
  const std::string out = run(with_url(R"(
    import http from "http";
    const out = globalThis.out = {};
    const outcome = (p) => p.then((r) => r, (e) => "rejected: " + e.message);
    (async () => {
      const got = await http.get("URL/p", {params: {q: "a b&c"}}, "ignored");
      out.got = [Object.keys(got), got.status, got.data, got.headers["set-cookie"]];
      out.post = (await http.post("URL/", {b: 1, a: [true]}, {}, "ignored")).data;
      out.head = (await http.head("URL/")).data;
      out.del = (await http.delete("URL/")).data.method;
      out.missing = [(await http.get("URL/missing")).status];
      out.rejected = [
        await outcome(http.get("/x")),
        await outcome(http.get("URL/", {headers: {a: "x\ny"}})),
        await outcome(http.get("http://127.0.0.1:9/?token=secret")),
        await outcome(http.get("http://example.com/", {auth: {type: "iam", provider: "gcp", service: "s"}})),
      ];
      globalThis.done = true;
    })().catch((e) => { out.failed = String(e); globalThis.done = true; });
  )", server.url("")));
  EXPECT_EQ(out,
            R"({"got":[["data","headers","status"],200,{"method":"GET","target":"/p?q=a+b%26c","body":null},"b=2"],)"
            R"("post":{"method":"POST","target":"/","body":{"a":[true],"b":1}},"head":null,"del":"DELETE",)"
            R"("missing":[404],"rejected":["rejected: relative URL without a base",)"
            R"("rejected: failed to parse header value",)"
            R"x("rejected: error sending request for url (http://127.0.0.1:9/?token=***)",)x"
            R"("rejected: Failed to sign request body"]})");
}

// URLs go out as a browser would send them, and a backslash ends the authority as a slash does:
// the host the script's own checks see is the host that is asked.
TEST_F(HttpModuleTest, UrlsGoOutTheWayBrowsersReadThem) {
  LoopbackServer server([](const SeenRequest& seen) {
    if (seen.target == "/to-file") return http_answer(302, "null", {{"Location", "file:///etc/passwd"}});
    if (seen.target == "/to-gopher") {
      return http_answer(302, "null", {{"Location", "gopher://127.0.0.1:70/x"}});
    }
    return http_answer(200, "\"" + seen.target + "\"");
  });
  const std::string port = std::to_string(server.port());
  const std::string base = server.url("");
  const std::string out = run(R"(
    import http from "http";
    const out = globalThis.out = {};
    const sent = (p) => p.then((r) => r.data, (e) => "rejected: " + e.message);
    const base = ")" + base + R"(", port = ")" + port + R"(";
    (async () => {
      out.targets = [
        await sent(http.get(base + "/a b")),
        await sent(http.get(base + "/p?x=a b'")),
        await sent(http.get(" \x01 " + base + "/t\ta\nb \x1f")),
        await sent(http.get(base + "/\u00e9")),
        await sent(http.get(base + "/a/./b/%2e%2E/c")),
      ];
      out.rejected = [
        await sent(http.get("http://127.0.0.2:" + port + "\\@127.0.0.1:" + port + "/")),
        await sent(http.get("127.0.0.1:8080/x")),
        await sent(http.get("http://1.2.3.256/")),
        await sent(http.get("http://0x100000000/")),
        await sent(http.get(base + "/" + "a".repeat(10 * 1024 * 1024))),
        await sent(http.get(base + "/to-file")),
        await sent(http.get(base + "/to-gopher")),
      ];
      globalThis.done = true;
    })().catch((e) => { out.failed = String(e); globalThis.done = true; });
  )");
  const std::string backslash_url = "http://127.0.0.2:" + port + "/@127.0.0.1:" + port + "/";
  EXPECT_EQ(out, R"({"targets":["/a%20b","/p?x=a%20b%27","/tab","/%C3%A9","/a/c"],"rejected":[)"
                 R"x("rejected: error sending request for url ()x" + backslash_url + R"x()",)x"
                 R"("rejected: relative URL without a base","rejected: invalid IPv4 address",)"
                 R"("rejected: invalid IPv4 address","rejected: uri too long",)"
                 R"x("rejected: error following redirect for url (file:///etc/passwd)",)x"
                 R"x("rejected: error following redirect for url (gopher://127.0.0.1:70/x)"]})x");
  for (const SeenRequest& seen : server.requests()) {
    EXPECT_FALSE(seen.target.starts_with("/@")) << seen.target;
  }
}

TEST_F(HttpModuleTest, SwitchedOffSigningSendsUnsigned) {
  http_auth_ = false;
  LoopbackServer server([](const SeenRequest& seen) {
    return http_answer(200, seen.values("authorization").empty() && seen.values("x-amz-content-sha256").empty() ? "\"unsigned\"" : "\"signed\"");
  });
  const std::string out = run(with_url(R"(
    import {get} from "http";
    const out = globalThis.out = {};
    get("URL/", {auth: {type: "iam", provider: "aws", region: "r", service: "s"}})
      .then((r) => { out.data = r.data; }, (e) => { out.data = e.message; })
      .finally(() => { globalThis.done = true; });
  )", server.url("")));
  EXPECT_EQ(out, R"({"data":"unsigned"})");
}

// The runtime goes while a request is still out: its transfer is cancelled and the promise,
// held in a cycle with the script's closure, is freed with the runtime.
TEST_F(HttpModuleTest, ReleasingTheContextCancelsPendingRequests) {
  LoopbackServer server([](const SeenRequest&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return http_answer(200, "1");
  });
  const std::string out = run(with_url(R"(
    import {get} from "http";
    const out = globalThis.out = {started: true};
    globalThis.keep = get("URL/").then((r) => { globalThis.keep = r; });
    globalThis.done = true;
  )", server.url("")));
  EXPECT_EQ(out, R"({"started":true})");
  context_.reset();
  runtime_.reset();
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  const std::lock_guard lock(mutex_);
  EXPECT_TRUE(tasks_.empty());
}

}  // namespace
}  // namespace qel::http

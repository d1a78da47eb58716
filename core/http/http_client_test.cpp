#include "core/http/http_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#include "core/http/credential_test_support.h"
#include "core/http/loopback_server.h"
#include "core/http/request_building.h"

namespace qel::http {
namespace {

using testing::http_answer;
using testing::LoopbackServer;
using testing::SeenRequest;

class HttpClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Nothing may leave the machine: no proxy from the environment may take loopback requests.
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY",
                             "all_proxy"}) {
      unsetenv(name);
    }
  }

  static TransferOutcome send(HttpClient& client, HttpRequest request) {
    return client.send_and_wait(std::move(request));
  }

  static HttpRequest request(std::string method, const std::string& url,
                             std::optional<HttpConfig> config = std::nullopt,
                             std::optional<types::Variable> body = std::nullopt) {
    auto prepared = prepare_request(config, url, body, method, true);
    EXPECT_TRUE(prepared.has_value()) << prepared.error();
    return std::move(prepared->request);
  }
};

TEST_F(HttpClientTest, SendsMethodTargetHeadersAndBody) {
  LoopbackServer server([](const SeenRequest&) { return http_answer(200, "{}"); });
  HttpClient client;
  HttpConfig config;
  config.headers = {{"X-One", "1"}};
  config.params = {{"q", "a b&c"}};
  struct Case {
    const char* method;
    bool with_body;
  };
  for (const Case& row : {Case{"GET", false}, Case{"HEAD", false}, Case{"DELETE", false},
                          Case{"POST", true}, Case{"PUT", true}, Case{"PATCH", true}}) {
    std::optional<types::Variable> body;
    if (row.with_body) body = types::Variable(true);
    const auto outcome = send(client, request(row.method, server.url("/p"), config, body));
    ASSERT_TRUE(outcome.has_value()) << row.method << ": " << outcome.error().text;
    EXPECT_EQ(outcome->status, 200);
  }
  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 6u);
  for (const SeenRequest& one : seen) {
    EXPECT_EQ(one.target, "/p?q=a+b%26c") << one.method;
    EXPECT_EQ(one.values("x-one"), std::vector<std::string>{"1"}) << one.method;
    EXPECT_EQ(one.values("accept"), std::vector<std::string>{"*/*"}) << one.method;
    EXPECT_TRUE(one.values("content-type").empty()) << one.method;
    EXPECT_TRUE(one.values("expect").empty()) << one.method;
  }
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[1].method, "HEAD");
  EXPECT_EQ(seen[2].method, "DELETE");
  EXPECT_TRUE(seen[2].values("content-length").empty());
  EXPECT_EQ(seen[3].method, "POST");
  EXPECT_EQ(seen[3].body, "true");
  EXPECT_EQ(seen[4].method, "PUT");
  EXPECT_EQ(seen[5].method, "PATCH");
}

TEST_F(HttpClientTest, ReadsStatusHeadersAndBodyOfEveryAnswer) {
  LoopbackServer server([](const SeenRequest& seen) {
    if (seen.target == "/missing") return http_answer(404, "{\"e\":1}");
    return http_answer(200, "[1]", {{"Set-Cookie", "a=1"}, {"set-cookie", "b=2"}});
  });
  HttpClient client;
  const auto found = send(client, request("GET", server.url("/")));
  ASSERT_TRUE(found.has_value()) << found.error().text;
  EXPECT_EQ(found->body, "[1]");
  std::vector<std::string> cookies;
  for (const HttpHeader& header : found->headers) {
    if (header.name == "set-cookie") cookies.push_back(header.value);
  }
  EXPECT_EQ(cookies, (std::vector<std::string>{"a=1", "b=2"}));
  const auto missing = send(client, request("GET", server.url("/missing")));
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(missing->status, 404);
  EXPECT_EQ(missing->body, "{\"e\":1}");
}

TEST_F(HttpClientTest, FailuresAreOrderlyAndShowNoSecrets) {
  // A port that was just free: nothing listens there any more.
  std::uint16_t closed_port = 0;
  { closed_port = LoopbackServer([](const SeenRequest&) { return std::string(); }).port(); }
  HttpClient client;
  const auto refused = send(client, request("GET", "http://user:secret@127.0.0.1:" +
                                                       std::to_string(closed_port) + "/p?key=hidden"));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text, "error sending request for url (http://127.0.0.1:" +
                                      std::to_string(closed_port) + "/p?key=***)");

  const auto unsupported = send(client, request("GET", "ftp://127.0.0.1/x"));
  ASSERT_FALSE(unsupported.has_value());
  EXPECT_EQ(unsupported.error().text, "builder error for url (ftp://127.0.0.1/x)");

  LoopbackServer closing([](const SeenRequest& seen) {
    if (seen.target == "/truncated") {
      return std::string("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n[1,2");
    }
    return std::string();  // hangs up without an answer
  });
  const auto truncated = send(client, request("GET", closing.url("/truncated")));
  ASSERT_FALSE(truncated.has_value());
  EXPECT_EQ(truncated.error().text, "request or response body error");
  const auto hung_up = send(client, request("GET", closing.url("/x")));
  ASSERT_FALSE(hung_up.has_value());
  EXPECT_EQ(hung_up.error().text, "error sending request for url (" + closing.url("/x") + ")");
}

TEST_F(HttpClientTest, TimeoutsAndTheSizeCapEndRequests) {
  LoopbackServer server([](const SeenRequest& seen) {
    if (seen.target == "/slow") std::this_thread::sleep_for(std::chrono::milliseconds(600));
    return http_answer(200, std::string(1000, ' ') + "1");
  });
  ClientOptions options;
  options.total_timeout_ms = 150;
  options.max_response_bytes = 100;
  HttpClient client(options);
  const auto slow = send(client, request("GET", server.url("/slow")));
  ASSERT_FALSE(slow.has_value());
  EXPECT_EQ(slow.error().text, "error sending request for url (" + server.url("/slow") + ")");
  const auto big = send(client, request("GET", server.url("/big")));
  ASSERT_FALSE(big.has_value());
  EXPECT_EQ(big.error().text, "request or response body error");
}

TEST_F(HttpClientTest, AuthorizationStaysWithTheFirstHost) {
  LoopbackServer other([](const SeenRequest&) { return http_answer(200, "1"); });
  LoopbackServer first([&](const SeenRequest& seen) {
    if (seen.target == "/away") return http_answer(302, "", {{"Location", other.url("/landed")}});
    if (seen.target == "/near") return http_answer(302, "", {{"Location", "/landed"}});
    return http_answer(200, "2");
  });
  HttpClient client;
  HttpConfig config;
  config.headers = {{"Authorization", "Bearer token"}};
  const auto away = send(client, request("GET", first.url("/away"), config));
  ASSERT_TRUE(away.has_value()) << away.error().text;
  EXPECT_EQ(away->body, "1");
  ASSERT_EQ(other.requests().size(), 1u);
  EXPECT_TRUE(other.requests()[0].values("authorization").empty());

  const auto near = send(client, request("GET", first.url("/near"), config));
  ASSERT_TRUE(near.has_value()) << near.error().text;
  EXPECT_EQ(near->body, "2");
  EXPECT_EQ(first.requests().back().values("authorization"),
            std::vector<std::string>{"Bearer token"});
}

TEST_F(HttpClientTest, DroppingATransferCancelsIt) {
  LoopbackServer server([](const SeenRequest&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return http_answer(200, "1");
  });
  HttpClient client;
  std::atomic<bool> called{false};
  auto transfer = client.start(request("GET", server.url("/")), [&](TransferOutcome) { called = true; });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  transfer.reset();
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_FALSE(called);
  // The client goes on serving others.
  EXPECT_TRUE(send(client, request("GET", server.url("/"))).has_value());
}

// Verification is always on: a server is trusted through the roots SSL_CERT_FILE names (else the
// system's), never without. Each case uses a client of its own, so that no connection, session
// or root store of an earlier case is reused.
TEST(HttpClientTlsTest, ServersAreVerifiedAgainstTheRootsOfSslCertFile) {
  QEL_EXPECT_IN_CHILD({
    const testing::TestAuthority authority;
    const testing::TestAuthority stranger;
    const std::string home = std::getenv("HOME");
    testing::write_file(home + "/authority.pem", authority.certificate_pem());
    testing::write_file(home + "/stranger.pem", stranger.certificate_pem());
    LoopbackServer server([](const SeenRequest&) { return http_answer(200, "\"over tls\""); },
                          authority.issue_server_identity());
    struct Case {
      const char* roots;  // null: SSL_CERT_FILE unset
      bool trusted;
    };
    bool passed = true;
    for (const Case& row : {Case{nullptr, false}, Case{"/stranger.pem", false}, Case{"/authority.pem", true}}) {
      if (row.roots != nullptr) {
        setenv("SSL_CERT_FILE", (home + row.roots).c_str(), 1);
      } else {
        unsetenv("SSL_CERT_FILE");
      }
      HttpClient client;
      HttpRequest request;
      request.method = "GET";
      request.url = parse_url(server.url("/tls?key=hidden")).value();
      const TransferOutcome outcome = client.send_and_wait(std::move(request));
      const std::string what = row.roots != nullptr ? row.roots : "system roots";
      if (row.trusted) {
        passed &= testing::report(outcome.has_value() && outcome->body == "\"over tls\"", what + " trusted");
      } else {
        passed &= testing::report(!outcome.has_value() &&
                                      outcome.error().text == "error sending request for url (" +
                                                                  server.url("/tls?key=***") + ")",
                                  what + " refused");
      }
    }
    return testing::report(server.requests().size() == 1, "only the verified connection is answered") && passed;
  });
}

}  // namespace
}  // namespace qel::http

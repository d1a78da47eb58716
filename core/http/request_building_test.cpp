#include "core/http/request_building.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/js/quickjs_test_support.h"
#include "core/types/limits.h"
#include "core/types/variable/variable_json_reader.h"

namespace qel::http {
namespace {

HttpConfig config_with(TextMap headers, TextMap params = {}) {
  HttpConfig config;
  config.headers = std::move(headers);
  config.params = std::move(params);
  return config;
}

TEST(RequestBuildingTest, RefusesBadUrlsAndHeadersBeforeSending) {
  struct Case {
    const char* url;
    std::optional<HttpConfig> config;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"/x", std::nullopt, "relative URL without a base"},
      {"x", std::nullopt, "relative URL without a base"},
      {"http://", std::nullopt, "empty host"},
      {"http://example.com:99999/", std::nullopt, "invalid port number"},
      {"http://[::1/", std::nullopt, "invalid IPv6 address"},
      {"http://1.2.3.256/", std::nullopt, "invalid IPv4 address"},
      {"127.0.0.1:8080/x", std::nullopt, "relative URL without a base"},
      {"http://a<b/", std::nullopt, "invalid domain character"},
      {"http://127.0.0.1/", config_with({{"x-a", "one\ntwo"}}), "failed to parse header value"},
      {"http://127.0.0.1/", config_with({{"x-a", "del\x7f"}}), "failed to parse header value"},
      {"http://127.0.0.1/", config_with({{"x a", "v"}}), "invalid HTTP header name"},
      {"http://127.0.0.1/", config_with({{"", "v"}}), "invalid HTTP header name"},
  };
  for (const Case& row : cases) {
    const auto prepared = prepare_request(row.config, row.url, std::nullopt, "GET", true);
    ASSERT_FALSE(prepared.has_value()) << row.url;
    EXPECT_EQ(prepared.error(), row.text) << row.url;
  }
}

TEST(RequestBuildingTest, AppendsFormEncodedParameters) {
  struct Case {
    const char* url;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"http://127.0.0.1/p", "http://127.0.0.1/p?q=a+b%26c"},
      {"http://127.0.0.1/p?x=1", "http://127.0.0.1/p?x=1&q=a+b%26c"},
      {"http://127.0.0.1/p?", "http://127.0.0.1/p?q=a+b%26c"},
      {"http://127.0.0.1/p#frag", "http://127.0.0.1/p?q=a+b%26c"},
  };
  for (const Case& row : cases) {
    const auto prepared =
        prepare_request(config_with({}, {{"q", "a b&c"}}), row.url, std::nullopt, "GET", true);
    ASSERT_TRUE(prepared.has_value()) << prepared.error();
    EXPECT_EQ(prepared->request.url.text(), row.expected);
  }
  EXPECT_EQ(form_urlencode("*-._~é/"), "*-._%7E%C3%A9%2F");
}

// The limit holds for the URL as sent: the parameters count, the fragment does not.
TEST(RequestBuildingTest, RefusesUrlsLongerThanTheLimit) {
  const std::string prefix = "http://127.0.0.1/";
  const std::string at_limit = prefix + std::string(types::limits::http_max_url_bytes - prefix.size(), 'a');
  EXPECT_TRUE(prepare_request(std::nullopt, at_limit + "#fragment", std::nullopt, "GET", true).has_value());
  const auto over = prepare_request(std::nullopt, at_limit + "a", std::nullopt, "GET", true);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error(), "uri too long");
  const auto with_params =
      prepare_request(config_with({}, {{"q", "1"}}), at_limit, std::nullopt, "GET", true);
  ASSERT_FALSE(with_params.has_value());
  EXPECT_EQ(with_params.error(), "uri too long");
}

TEST(RequestBuildingTest, HeadersBodyAndSigningSlot) {
  HttpConfig config = config_with({{"Accept", "a"}, {"accept", "b"}, {"X-Latin", "caf\xe9"}});
  config.auth = HttpConfigAuth{GcpIamAuth{"storage"}};
  auto body = types::variable_from_json_document(std::string_view(R"({"b":1,"a":"x\n"})"));
  ASSERT_TRUE(body.has_value());
  const auto prepared =
      prepare_request(config, "https://example.com/", std::move(*body), "POST", true);
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  EXPECT_EQ(prepared->request.header_values("accept").size(), 2u);
  EXPECT_EQ(prepared->request.header_values("x-latin").at(0), "caf\xe9");
  EXPECT_FALSE(prepared->request.has_header("content-type"));
  EXPECT_EQ(prepared->request.body, R"({"a":"x\n","b":1})");
  EXPECT_TRUE(prepared->signing.has_value());

  const auto switched_off = prepare_request(config, "https://example.com/", std::nullopt, "GET", false);
  ASSERT_TRUE(switched_off.has_value());
  EXPECT_FALSE(switched_off->signing.has_value());
  EXPECT_TRUE(switched_off->request.body.empty());
}

TEST(RequestBuildingTest, RedactsUrlsForErrors) {
  const Url url = parse_url("https://user:pw@example.com:8443/a?sig=secret&flag&x=1#frag").value();
  EXPECT_EQ(url.redacted(), "https://example.com:8443/a?sig=***&flag&x=***");
}

TEST(RequestBuildingTest, ReadsResponseBodies) {
  struct Case {
    const char* method;
    std::uint16_t status;
    std::string body;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"GET", 200, "[1] x", false},
      {"GET", 200, "[1] \n", true},
      {"GET", 200, std::string(127, '[') + std::string(127, ']'), true},
      {"GET", 200, std::string(128, '[') + std::string(128, ']'), false},
      {"GET", 200, "", false},
      {"GET", 500, "{\"error\":1}", true},
      {"HEAD", 200, "", true},
      {"GET", 204, "", true},
      {"GET", 304, "", true},
      {"GET", 200, "\xff", false},
  };
  for (const Case& row : cases) {
    const auto value = response_body_value({row.status, {}, row.body}, row.method);
    EXPECT_EQ(value.has_value(), row.ok) << row.method << " " << row.status << " " << row.body.substr(0, 10);
    if (!value) {
      EXPECT_EQ(value.error(), "error decoding response body");
    }
  }
  EXPECT_TRUE(response_body_value({204, {}, ""}, "GET")->is_null());
}

class ResponseHeadersTest : public js::testing::JsFixture {};

TEST_F(ResponseHeadersTest, LastValueWinsAndOnlyVisibleAsciiPasses) {
  auto object = response_headers_to_js(
      context(), {{"set-cookie", "a=1"}, {"content-type", "text/plain"}, {"set-cookie", "b=2\t;"}});
  ASSERT_TRUE(object.has_value());
  const js::JsValue global = js::JsValue::adopt(context(), JS_GetGlobalObject(context()));
  JS_SetPropertyStr(context(), global.get(), "h", object->release());
  js::JsValue shown = eval("JSON.stringify(h)");
  const char* text = JS_ToCString(context(), shown.get());
  EXPECT_STREQ(text, "{\"set-cookie\":\"b=2\\t;\",\"content-type\":\"text/plain\"}");
  JS_FreeCString(context(), text);

  auto refused = response_headers_to_js(context(), {{"x", "caf\xc3\xa9"}});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(pending_message(), "failed to convert header to a str");
}

}  // namespace
}  // namespace qel::http

#include "core/http/whatwg_url.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/http/url_host.h"
#include "core/types/json/json_reader.h"

namespace qel::http {
namespace {

namespace fs = std::filesystem;

// The URL Standard's own conformance data, kept outside the repository.
const fs::path conformance_data = QEL_WPT_URL_DATA;

std::optional<types::JsonValue> read_cases(const std::string& name) {
  std::ifstream file(conformance_data / name, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  auto document = types::read_json_document(text.str());
  if (!document || !document->is_array()) return std::nullopt;
  return std::move(*document);
}

const types::JsonValue* member(const types::JsonValue& object, std::string_view key) {
  const types::JsonObject* members = object.as_object();
  return members != nullptr ? members->find(key) : nullptr;
}

// The member's text, or none when it is absent or null.
std::optional<std::string> text_member(const types::JsonValue& object, std::string_view key) {
  const types::JsonValue* value = member(object, key);
  if (value == nullptr || value->as_string() == nullptr) return std::nullopt;
  return *value->as_string();
}

#define SKIP_WITHOUT_CONFORMANCE_DATA()                                                   \
  if (!fs::is_directory(conformance_data)) GTEST_SKIP() << conformance_data << " is absent"

TEST(WhatwgUrlTest, ParsesEveryCaseOfTheUrlTestData) {
  SKIP_WITHOUT_CONFORMANCE_DATA();
  const auto cases = read_cases("urltestdata.json");
  ASSERT_TRUE(cases.has_value());
  std::size_t checked = 0;
  for (const types::JsonValue& row : *cases->as_array()) {
    if (row.as_object() == nullptr) continue;  // a comment
    const std::string input = text_member(row, "input").value();
    const std::optional<std::string> base_text = text_member(row, "base");
    SCOPED_TRACE("input " + input + " base " + base_text.value_or("null"));
    ++checked;
    std::optional<WhatwgUrl> base;
    if (base_text) {
      auto parsed_base = parse_whatwg_url(*base_text);
      ASSERT_TRUE(parsed_base.has_value());
      base = std::move(*parsed_base);
    }
    const auto url = parse_whatwg_url(input, base ? &*base : nullptr);
    const types::JsonValue* failure = member(row, "failure");
    if (failure != nullptr && failure->as_bool() != nullptr && *failure->as_bool()) {
      EXPECT_FALSE(url.has_value()) << "parsed as " << url->href();
      continue;
    }
    if (!url) {
      ADD_FAILURE() << url_error_text(url.error());
      continue;
    }
    EXPECT_EQ(url->href(), text_member(row, "href"));
    EXPECT_EQ(url->protocol(), text_member(row, "protocol"));
    EXPECT_EQ(url->username, text_member(row, "username"));
    EXPECT_EQ(url->password, text_member(row, "password"));
    EXPECT_EQ(url->host_and_port(), text_member(row, "host"));
    EXPECT_EQ(url->hostname(), text_member(row, "hostname"));
    EXPECT_EQ(url->port_text(), text_member(row, "port"));
    EXPECT_EQ(url->path, text_member(row, "pathname"));
    EXPECT_EQ(url->search(), text_member(row, "search"));
    EXPECT_EQ(url->hash(), text_member(row, "hash"));
  }
  EXPECT_GT(checked, 800u);
}

TEST(WhatwgUrlTest, TakesEveryDomainOfTheToAsciiData) {
  SKIP_WITHOUT_CONFORMANCE_DATA();
  const auto cases = read_cases("toascii.json");
  ASSERT_TRUE(cases.has_value());
  std::size_t checked = 0;
  for (const types::JsonValue& row : *cases->as_array()) {
    if (row.as_object() == nullptr) continue;
    const std::string input = text_member(row, "input").value();
    const std::optional<std::string> output = text_member(row, "output");
    SCOPED_TRACE("domain " + input);
    ++checked;
    const auto url = parse_whatwg_url("https://" + input + "/x");
    if (!output) {
      EXPECT_FALSE(url.has_value()) << "parsed as " << url->href();
      continue;
    }
    if (!url) {
      ADD_FAILURE() << url_error_text(url.error());
      continue;
    }
    EXPECT_EQ(url->hostname(), *output);
    EXPECT_EQ(url->host_and_port(), *output);
    EXPECT_EQ(url->path, "/x");
    EXPECT_EQ(url->href(), "https://" + *output + "/x");
  }
  EXPECT_GT(checked, 80u);
}

TEST(WhatwgUrlTest, PercentEncodesQueryAndFragmentAsUtf8) {
  SKIP_WITHOUT_CONFORMANCE_DATA();
  const auto cases = read_cases("percent-encoding.json");
  ASSERT_TRUE(cases.has_value());
  for (const types::JsonValue& row : *cases->as_array()) {
    const types::JsonValue* output = member(row, "output");
    if (output == nullptr) continue;
    const std::string input = text_member(row, "input").value();
    const std::string expected = text_member(*output, "utf-8").value();
    SCOPED_TRACE("text " + input);
    const auto url = parse_whatwg_url("https://doesnotmatter.invalid/?" + input + "#" + input);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->search(), "?" + expected);
    EXPECT_EQ(url->hash(), "#" + expected);
  }
}

// What the tables do not reach: text that is not UTF-8, and each failure's own text.
TEST(WhatwgUrlTest, ReadsIllFormedTextAndNamesEachFailure) {
  struct Case {
    std::string input;
    std::string expected;  // the href, or the failure's text
  };
  const std::vector<Case> cases = {
      {"http://h/\xED\xA0\x80", "http://h/%EF%BF%BD"},  // a lone surrogate from a JavaScript string
      {"http://h/\xC3", "http://h/%EF%BF%BD"},
      {"http://h/\xE2\x82x", "http://h/%EF%BF%BDx"},
      {"http://127.0.0.2:1\\@127.0.0.1:2/", "http://127.0.0.2:1/@127.0.0.1:2/"},
      {"/x", "relative URL without a base"},
      {"127.0.0.1:8080/x", "relative URL without a base"},
      {"http://user@/x", "empty host"},
      {"http://:80/", "empty host"},
      {"http://h:65536/", "invalid port number"},
      {"http://h:8a/", "invalid port number"},
      {"http://1.2.3.256/", "invalid IPv4 address"},
      {"http://0x100000000/", "invalid IPv4 address"},
      {"http://[::1/", "invalid IPv6 address"},
      {"http://[1:2:3:4:5:6:7:8:9]/", "invalid IPv6 address"},
      {"http://a b/", "invalid domain character"},
      {"http://a%25b/", "invalid domain character"},
      {"http://\xE2\x80\x8D.example/", "invalid international domain name"},
  };
  for (const Case& row : cases) {
    const auto url = parse_whatwg_url(row.input);
    EXPECT_EQ(url ? url->href() : std::string(url_error_text(url.error())), row.expected) << row.input;
  }
}

}  // namespace
}  // namespace qel::http

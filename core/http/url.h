#pragma once

// Absolute http(s) URLs as requests use them: parsed by curl's URL API, with the query extended
// the way HTML forms write it, and a redacted form for every error text and log.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace qel::http {

struct Url {
  std::string scheme;     // lower case
  std::string user_info;  // "user:password" as written, or empty
  std::string host;       // lower case, IDNA names in punycode, IPv6 addresses in brackets
  std::optional<std::uint16_t> port;  // only a port that is not the scheme's default
  std::string path;       // as sent, starting with "/"
  std::optional<std::string> query;     // without "?"
  std::optional<std::string> fragment;  // without "#"

  // The URL without its fragment, as sent.
  std::string text() const;
  // host[:port], the value of the Host header.
  std::string authority() const;
  // scheme://host[:port]path, each query value replaced by "***", no user information and no
  // fragment: safe to show in errors, logs and traces.
  std::string redacted() const;

  bool is_https() const { return scheme == "https"; }
  // 127.0.0.0/8, ::1 and "localhost": hosts where a local emulator may stand in for a cloud.
  bool is_loopback() const;
  // The above and the link-local ranges 169.254.0.0/16 and fe80::/10, where metadata services
  // answer.
  bool is_loopback_or_link_local() const;
};

// An absolute URL; the errors are "relative URL without a base", "empty host", "invalid port
// number", "invalid IPv4 address", "invalid IPv6 address", "invalid domain character" and
// "invalid international domain name".
std::expected<Url, std::string> parse_url(std::string_view text);

// application/x-www-form-urlencoded text: letters, digits and `*-._` stay, a space is "+", every
// other byte is "%" and two upper-case hexadecimal digits.
std::string form_urlencode(std::string_view text);

// The inverse: "+" is a space, "%XX" its byte; a "%" without two hexadecimal digits stays.
std::string form_urldecode(std::string_view text);

// ASCII letters in lower case, other bytes as they are.
std::string ascii_lowercase(std::string_view text);

// Appends key=value to the query, with "&" unless the query is still empty.
void append_query_pair(Url& url, std::string_view key, std::string_view value);

}  // namespace qel::http

#pragma once

// URL records as the WHATWG URL Standard defines them, read by its basic URL parser and written
// by its serialiser: the form of URLs that scripts know from browsers. Nothing here changes one
// part of a parsed URL, so the parser has no state override.
//
// Text is UTF-8. An ill-formed sequence reads as U+FFFD, as a JavaScript string would before it
// reaches a URL.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/http/url_error.h"

namespace qel::http {

struct WhatwgUrl {
  std::string scheme;  // lower case, without ":"
  std::string username;  // percent-encoded
  std::string password;  // percent-encoded
  std::optional<std::string> host;  // serialised (url_host.h); empty for "file:///"
  std::optional<std::uint16_t> port;  // none for the scheme's default port
  // Serialised: each segment after a "/" ("" for no segment at all), or the whole opaque path.
  std::string path;
  bool has_opaque_path = false;
  std::optional<std::string> query;     // without "?"
  std::optional<std::string> fragment;  // without "#"

  std::string href() const;

  // The parts as the URL API of JavaScript shows them.
  std::string protocol() const { return scheme + ":"; }
  std::string host_and_port() const;
  std::string hostname() const { return host.value_or(""); }
  std::string port_text() const { return port ? std::to_string(*port) : ""; }
  std::string search() const { return query && !query->empty() ? "?" + *query : ""; }
  std::string hash() const { return fragment && !fragment->empty() ? "#" + *fragment : ""; }
};

// The basic URL parser: `input` read against `base` when there is one.
std::expected<WhatwgUrl, UrlError> parse_whatwg_url(std::string_view input, const WhatwgUrl* base = nullptr);

}  // namespace qel::http

#pragma once

// URLs as requests use them: read by the WHATWG URL Standard (whatwg_url.h), the way a script's
// browser habits expect, with the query extended the way HTML forms write it, and a redacted form
// for every error text and log.

#include <expected>
#include <string>
#include <string_view>

#include "core/http/whatwg_url.h"

namespace qel::http {

struct Url : WhatwgUrl {
  // The URL without its fragment, as sent: the Standard's serialisation, so a server sees the
  // URL the script's checks saw.
  std::string text() const;
  // host[:port], the value of the Host header.
  std::string authority() const { return host_and_port(); }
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

// An absolute URL (no base); the errors are the texts of url_error.h.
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

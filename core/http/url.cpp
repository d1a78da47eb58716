#include "core/http/url.h"

#include <algorithm>

#include "core/http/url_encoding.h"

namespace qel::http {

namespace {

bool is_ipv4_in(std::string_view host, std::string_view prefix) {
  return host.starts_with(prefix) &&
         std::all_of(host.begin(), host.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string Url::text() const {
  Url sent = *this;
  sent.fragment.reset();
  return sent.href();
}

std::string Url::redacted() const {
  std::string out = scheme + ":";
  if (host) out += "//" + authority();
  out += path;
  if (!query) return out;
  out += "?";
  std::string_view rest = *query;
  bool first = true;
  while (true) {
    const std::size_t end = rest.find('&');
    const std::string_view pair = rest.substr(0, end);
    if (!first) out += "&";
    first = false;
    const std::size_t equals = pair.find('=');
    out += pair.substr(0, equals);
    if (equals != std::string_view::npos) out += "=***";
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return out;
}

bool Url::is_loopback() const {
  const std::string_view name = host ? std::string_view(*host) : std::string_view();
  return name == "localhost" || name == "[::1]" || is_ipv4_in(name, "127.");
}

bool Url::is_loopback_or_link_local() const {
  const std::string_view name = host ? std::string_view(*host) : std::string_view();
  if (is_loopback() || is_ipv4_in(name, "169.254.")) return true;
  // fe80::/10 covers fe80 to febf.
  return name.size() > 5 && name.starts_with("[fe") &&
         std::string_view("89ab").find(name[3]) != std::string_view::npos;
}

std::expected<Url, std::string> parse_url(std::string_view text) {
  auto parsed = parse_whatwg_url(text);
  if (!parsed) return std::unexpected(std::string(url_error_text(parsed.error())));
  Url url;
  static_cast<WhatwgUrl&>(url) = std::move(*parsed);
  return url;
}

std::string form_urlencode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == ' ') {
      out += '+';
    } else {
      append_percent_encoded(out, std::string_view(&c, 1), PercentEncodeSet::form_urlencoded);
    }
  }
  return out;
}

std::string form_urldecode(std::string_view text) {
  std::string spaced(text);
  std::replace(spaced.begin(), spaced.end(), '+', ' ');
  return percent_decode(spaced);
}

std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

void append_query_pair(Url& url, std::string_view key, std::string_view value) {
  std::string& query = url.query ? *url.query : url.query.emplace();
  if (!query.empty()) query += '&';
  query += form_urlencode(key);
  query += '=';
  query += form_urlencode(value);
}

}  // namespace qel::http

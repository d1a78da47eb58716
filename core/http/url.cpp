#include "core/http/url.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <memory>

namespace qel::http {

namespace {

struct UrlHandleDeleter {
  void operator()(CURLU* handle) const noexcept { curl_url_cleanup(handle); }
};

std::string url_error_text(CURLUcode code, std::string_view text) {
  switch (code) {
    case CURLUE_BAD_PORT_NUMBER:
      return "invalid port number";
    case CURLUE_NO_HOST:
      return "empty host";
    case CURLUE_BAD_IPV6:
      return "invalid IPv6 address";
    case CURLUE_LACKS_IDN:
      return "invalid international domain name";
    case CURLUE_BAD_SCHEME:
    case CURLUE_NO_SCHEME:
      return "relative URL without a base";
    default:
      // Without "scheme:" in front nothing is absolute.
      if (text.find(':') == std::string_view::npos) return "relative URL without a base";
      return "invalid domain character";
  }
}

std::optional<std::string> url_part(CURLU* handle, CURLUPart part, unsigned flags,
                                    CURLUcode* failure) {
  char* value = nullptr;
  const CURLUcode code = curl_url_get(handle, part, &value, flags);
  if (code != CURLUE_OK) {
    if (failure != nullptr) *failure = code;
    return std::nullopt;
  }
  std::string text(value);
  curl_free(value);
  return text;
}

bool is_ipv4_in(std::string_view host, std::string_view prefix) {
  return host.starts_with(prefix) &&
         std::all_of(host.begin(), host.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string Url::authority() const {
  std::string out = host;
  if (port) out += ":" + std::to_string(*port);
  return out;
}

std::string Url::text() const {
  std::string out = scheme + "://";
  if (!user_info.empty()) out += user_info + "@";
  out += authority();
  out += path;
  if (query) out += "?" + *query;
  return out;
}

std::string Url::redacted() const {
  std::string out = scheme + "://" + authority() + path;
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
  return host == "localhost" || host == "[::1]" || is_ipv4_in(host, "127.");
}

bool Url::is_loopback_or_link_local() const {
  if (is_loopback() || is_ipv4_in(host, "169.254.")) return true;
  // fe80::/10 covers fe80 to febf.
  return host.size() > 5 && host.starts_with("[fe") &&
         std::string_view("89ab").find(host[3]) != std::string_view::npos;
}

std::expected<Url, std::string> parse_url(std::string_view text) {
  const std::unique_ptr<CURLU, UrlHandleDeleter> handle(curl_url());
  if (!handle) return std::unexpected(std::string("out of memory"));
  const std::string input(text);
  if (input.find('\0') != std::string::npos) return std::unexpected(std::string("invalid domain character"));
  const CURLUcode set = curl_url_set(handle.get(), CURLUPART_URL, input.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (set != CURLUE_OK) return std::unexpected(url_error_text(set, text));
  Url url;
  CURLUcode failure = CURLUE_OK;
  url.scheme = url_part(handle.get(), CURLUPART_SCHEME, 0, &failure).value_or("");
  if (failure != CURLUE_OK) return std::unexpected(url_error_text(failure, text));
  std::transform(url.scheme.begin(), url.scheme.end(), url.scheme.begin(),
                 ascii_lower);
  auto host = url_part(handle.get(), CURLUPART_HOST, CURLU_PUNYCODE, &failure);
  if (!host || host->empty()) {
    return std::unexpected(url_error_text(host ? CURLUE_NO_HOST : failure, text));
  }
  std::transform(host->begin(), host->end(), host->begin(),
                 ascii_lower);
  url.host = std::move(*host);
  if (auto user = url_part(handle.get(), CURLUPART_USER, 0, nullptr)) {
    url.user_info = *user;
    if (auto password = url_part(handle.get(), CURLUPART_PASSWORD, 0, nullptr)) {
      url.user_info += ":" + *password;
    }
  }
  if (auto port = url_part(handle.get(), CURLUPART_PORT, CURLU_NO_DEFAULT_PORT, nullptr)) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(port->data(), port->data() + port->size(), value);
    if (error != std::errc() || end != port->data() + port->size() || value > 65535) {
      return std::unexpected(std::string("invalid port number"));
    }
    url.port = static_cast<std::uint16_t>(value);
  }
  url.path = url_part(handle.get(), CURLUPART_PATH, 0, nullptr).value_or("/");
  if (url.path.empty()) url.path = "/";
  url.query = url_part(handle.get(), CURLUPART_QUERY, 0, nullptr);
  url.fragment = url_part(handle.get(), CURLUPART_FRAGMENT, 0, nullptr);
  // A URL that ends in "?" has an empty query, which curl reports as none.
  if (!url.query) {
    const std::string_view before_fragment = text.substr(0, text.find('#'));
    if (before_fragment.ends_with('?')) url.query = std::string();
  }
  return url;
}

std::string form_urlencode(std::string_view text) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
        c == '*' || c == '-' || c == '.' || c == '_') {
      out += c;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += digits[byte >> 4];
      out += digits[byte & 15];
    }
  }
  return out;
}

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string form_urldecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
               hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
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

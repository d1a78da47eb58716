#include "core/http/request_building.h"

#include <cstddef>
#include <span>

#include "core/types/json/json_writer.h"
#include "core/types/limits.h"
#include "core/types/support/expected.h"
#include "core/types/variable/json_conversion.h"
#include "core/types/variable/variable_json_reader.h"

namespace qel::http {

namespace {

// The most header entries one request may carry, as HTTP header maps hold at most this many.
constexpr std::size_t max_header_entries = 32768;

bool is_token_char(unsigned char c) {
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// The URL as sent: read by the URL Standard, the parameters appended to its query, no fragment
// (that stays with the script), and not longer than a request line may sensibly be.
std::expected<Url, std::string> request_url(std::string_view text, const std::optional<HttpConfig>& config) {
  QEL_ASSIGN_OR_RETURN(Url url, parse_url(text));
  url.fragment.reset();
  if (config) {
    for (const auto& [key, value] : config->params) append_query_pair(url, key, value);
  }
  if (url.text().size() > types::limits::http_max_url_bytes) {
    return std::unexpected(std::string("uri too long"));
  }
  return url;
}

}  // namespace

bool is_header_name(std::string_view name) noexcept {
  if (name.empty()) return false;
  for (const char c : name) {
    if (!is_token_char(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool is_request_header_value(std::string_view value) noexcept {
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 0x20 || byte == 0x7F)) return false;
  }
  return true;
}

std::expected<PreparedRequest, std::string> prepare_request(const std::optional<HttpConfig>& config,
                                                            std::string_view url,
                                                            const std::optional<types::Variable>& body,
                                                            std::string_view method,
                                                            bool http_auth_enabled) {
  PreparedRequest prepared;
  HttpRequest& request = prepared.request;
  request.method = std::string(method);
  QEL_ASSIGN_OR_RETURN(request.url, request_url(url, config));
  if (config) {
    if (config->headers.size() > max_header_entries) return std::unexpected(std::string("max size reached"));
    for (const auto& [name, value] : config->headers) {
      if (!is_header_name(name)) return std::unexpected(std::string("invalid HTTP header name"));
      if (!is_request_header_value(value)) {
        return std::unexpected(std::string("failed to parse header value"));
      }
      request.headers.push_back({ascii_lowercase(name), value});
    }
    if (http_auth_enabled) prepared.signing = config->auth;
  }
  if (body) {
    request.body.reserve(128);
    types::write_json_text(types::variable_to_json(*body), request.body);
  }
  return prepared;
}

std::expected<js::JsValue, js::JsError> response_headers_to_js(
    JSContext* context, const std::vector<HttpHeader>& headers) {
  js::JsValue object = js::JsValue::adopt(context, JS_NewObject(context));
  if (object.is_exception()) return std::unexpected(js::JsError::thrown());
  for (const HttpHeader& header : headers) {
    for (const char c : header.value) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte != '\t' && (byte < 0x20 || byte > 0x7E)) {
        return std::unexpected(
            js::throw_message(context, "failed to convert header to a str"));
      }
    }
    QEL_ASSIGN_OR_RETURN(js::JsValue value, js::new_js_string(context, header.value));
    const js::JsAtom key(context, header.name);
    if (!key) return std::unexpected(js::JsError::thrown());
    if (JS_SetProperty(context, object.get(), key.get(), value.release()) < 0) {
      return std::unexpected(js::JsError::thrown());
    }
  }
  return object;
}

std::expected<types::Variable, std::string> response_body_value(const ReceivedResponse& response,
                                                                std::string_view method) {
  if (method == "HEAD" || response.status == 204 || response.status == 304) {
    return types::Variable();
  }
  const auto bytes = std::as_bytes(std::span(response.body.data(), response.body.size()));
  auto value = types::variable_from_json_document(bytes);
  if (!value) return std::unexpected(std::string("error decoding response body"));
  return std::move(*value);
}

}  // namespace qel::http

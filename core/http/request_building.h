#pragma once

// From a script's method, URL, body and configuration to the request that goes out (or to
// signing first), and from what came back to the parts of the script's response.

#include <quickjs.h>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/js/js_error.h"
#include "core/js/js_value.h"
#include "core/http/http_client.h"
#include "core/http/http_config.h"
#include "core/http/http_request.h"
#include "core/types/variable/variable.h"

namespace qel::http {

struct PreparedRequest {
  HttpRequest request;
  // What to sign with; none when the configuration asks for nothing or signing is switched off.
  std::optional<HttpConfigAuth> signing;
};

// Steps in order: the URL (absolute), the query parameters, the headers (a name must be a token
// and is sent in lower case; a value may hold tab and the bytes 0x20 to 0xFF but 0x7F), the
// signing slot, and the body as compact JSON. The first failure is the request's error text.
std::expected<PreparedRequest, std::string> prepare_request(const std::optional<HttpConfig>& config,
                                                            std::string_view url,
                                                            const std::optional<types::Variable>& body,
                                                            std::string_view method,
                                                            bool http_auth_enabled);

bool is_header_name(std::string_view name) noexcept;
bool is_request_header_value(std::string_view value) noexcept;

// The response headers as a plain object of `context`: the last value of each name wins. A value
// holding a byte outside tab and 0x20 to 0x7E throws "failed to convert header to a str".
std::expected<js::JsValue, js::JsError> response_headers_to_js(
    JSContext* context, const std::vector<HttpHeader>& headers);

// The body as one JSON value (127 levels at most) followed by nothing but whitespace; else
// "error decoding response body". A HEAD request and a 204 or 304 answer carry no body: null.
std::expected<types::Variable, std::string> response_body_value(const ReceivedResponse& response,
                                                                std::string_view method);

}  // namespace qel::http

#pragma once

// A request on its way to the wire: what signing reads and extends, and what the client sends.

#include <string>
#include <string_view>
#include <vector>

#include "core/http/url.h"

namespace qel::http {

struct HttpHeader {
  std::string name;  // lower case
  std::string value;
  friend bool operator==(const HttpHeader&, const HttpHeader&) = default;
};

struct HttpRequest {
  std::string method;
  Url url;
  std::vector<HttpHeader> headers;  // in the order they are sent; a name may repeat
  std::string body;

  // The values of one (lower-case) name, in order.
  std::vector<std::string_view> header_values(std::string_view name) const;
  // Drops every value of the name, then adds this one.
  void set_header(std::string name, std::string value);
  bool has_header(std::string_view name) const;
};

}  // namespace qel::http

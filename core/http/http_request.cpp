#include "core/http/http_request.h"

#include <algorithm>

namespace qel::http {

std::vector<std::string_view> HttpRequest::header_values(std::string_view name) const {
  std::vector<std::string_view> values;
  for (const HttpHeader& header : headers) {
    if (header.name == name) values.push_back(header.value);
  }
  return values;
}

void HttpRequest::set_header(std::string name, std::string value) {
  std::erase_if(headers, [&](const HttpHeader& header) { return header.name == name; });
  headers.push_back({std::move(name), std::move(value)});
}

bool HttpRequest::has_header(std::string_view name) const {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const HttpHeader& header) { return header.name == name; });
}

}  // namespace qel::http

#pragma once

// Why a URL text is no URL, with the texts a script is told.

#include <cstdint>
#include <string_view>

namespace qel::http {

enum class UrlError : std::uint8_t {
  empty_host,
  invalid_international_domain_name,
  invalid_port_number,
  invalid_ipv4_address,
  invalid_ipv6_address,
  invalid_domain_character,
  relative_url_without_base,
  too_long,
};

constexpr std::string_view url_error_text(UrlError error) noexcept {
  switch (error) {
    case UrlError::empty_host:
      return "empty host";
    case UrlError::invalid_international_domain_name:
      return "invalid international domain name";
    case UrlError::invalid_port_number:
      return "invalid port number";
    case UrlError::invalid_ipv4_address:
      return "invalid IPv4 address";
    case UrlError::invalid_ipv6_address:
      return "invalid IPv6 address";
    case UrlError::invalid_domain_character:
      return "invalid domain character";
    case UrlError::relative_url_without_base:
      return "relative URL without a base";
    case UrlError::too_long:
      return "URLs more than 4 GB are not supported";
  }
  return "invalid URL";
}

}  // namespace qel::http

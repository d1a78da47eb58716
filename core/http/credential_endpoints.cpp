#include "core/http/credential_endpoints.h"

#include <string>

namespace qel::http {

std::expected<Url, ProviderError> credential_endpoint(std::string_view text, std::string_view what) {
  auto url = parse_url(text);
  if (!url || (!url->is_https() && !url->is_loopback())) {
    return std::unexpected(ProviderError{std::string(what) + " must be an https URL"});
  }
  return std::move(*url);
}

std::expected<Url, ProviderError> local_metadata_endpoint(std::string_view text, std::string_view what) {
  auto url = parse_url(text);
  if (!url) return std::unexpected(ProviderError{"invalid " + std::string(what)});
  if (!url->is_https() && !url->is_loopback_or_link_local()) {
    return std::unexpected(
        ProviderError{std::string(what) + " over plain http needs a loopback or link-local host"});
  }
  return std::move(*url);
}

}  // namespace qel::http

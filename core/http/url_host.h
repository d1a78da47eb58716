#pragma once

// The host parser of the WHATWG URL Standard: domains (to ASCII by UTS #46 through ICU),
// IPv4 addresses in all their historic forms, IPv6 addresses, and the opaque hosts of URLs whose
// scheme is not special.

#include <expected>
#include <string>
#include <string_view>

#include "core/http/url_error.h"

namespace qel::http {

// The serialised host: a lower-case ASCII domain, dotted-decimal IPv4, "[" compressed IPv6 "]",
// or a percent-encoded opaque host. `input` is UTF-8 and not empty.
std::expected<std::string, UrlError> parse_url_host(std::string_view input, bool is_opaque);

// The Standard's domain to ASCII with beStrict false: an ASCII domain is only lower-cased, any
// other goes through UTS #46 ToASCII (CheckHyphens false, CheckBidi and CheckJoiners true,
// UseSTD3ASCIIRules false, nontransitional, no DNS length check).
std::expected<std::string, UrlError> domain_to_ascii(std::string_view domain);

}  // namespace qel::http

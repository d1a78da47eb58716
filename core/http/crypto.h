#pragma once

// The few cryptographic primitives request signing needs, over OpenSSL 3.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace qel::http {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256(std::string_view bytes);
// SHA-1, only where a format names it (file names of a token cache, certificate thumbprints);
// the 20 bytes in a string.
std::string sha1_bytes(std::string_view bytes);
// Bytes from the system's secure generator; empty if it fails.
std::string random_bytes(std::size_t count);
Sha256Digest hmac_sha256(std::string_view key, std::string_view bytes);

// As bytes in a string, for chaining keys.
std::string digest_bytes(const Sha256Digest& digest);
std::string lower_hex(std::string_view bytes);
std::string lower_hex(const Sha256Digest& digest);

std::string base64(std::string_view bytes);
std::string base64url(std::string_view bytes);  // without padding
std::expected<std::string, std::string> base64_decode(std::string_view text);

// The SHA-1 digest of the DER form of the first certificate in the PEM text (a certificate's
// "thumbprint"), the 20 bytes in a string.
std::expected<std::string, std::string> certificate_thumbprint(std::string_view pem);

// An RSASSA-PKCS1-v1_5 signature with SHA-256 by the PEM private key (PKCS #8 or PKCS #1). The
// error never quotes the key.
std::expected<std::string, std::string> rs256_sign(std::string_view pem_private_key,
                                                   std::string_view bytes);

// A JSON Web Token signed with RS256: the two JSON texts base64url-encoded, joined by ".", and
// their signature by the PEM private key after another ".".
std::expected<std::string, std::string> rs256_jwt(std::string_view header_json, std::string_view claims_json,
                                                  std::string_view pem_private_key);

}  // namespace qel::http

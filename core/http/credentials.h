#pragma once

// The credentials of the three clouds, as providers find them and signers use them. Their debug
// forms name what is there and never show a secret.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "core/http/secret.h"

namespace qel::http {

using Clock = std::chrono::system_clock;

struct AwsCredentials {
  std::string access_key_id;
  Secret secret_access_key;
  std::optional<Secret> session_token;
  std::optional<Clock::time_point> expiry;

  std::string debug_text() const;
};

struct GoogleToken {
  Secret access_token;
  std::optional<Clock::time_point> expiry;

  std::string debug_text() const;
};

// Azure Storage: an account key signs each request, a SAS token joins the query, a bearer token
// (from a service principal or a managed identity) goes in the Authorization header.
struct AzureSharedKey {
  std::string account;
  Secret key;  // base64, as the portal shows it
};
struct AzureSasToken {
  Secret token;  // the query text, without "?"
};
struct AzureBearerToken {
  Secret token;
  std::optional<Clock::time_point> expiry;
};
struct AzureCredential {
  std::variant<AzureSharedKey, AzureSasToken, AzureBearerToken> value;

  std::string debug_text() const;
};

// Whether a credential that may expire is still good for a request made now (with a margin, so
// it does not run out on the way).
bool still_valid(const std::optional<Clock::time_point>& expiry, Clock::time_point now);

// The expiry of a token said to last `seconds` from `now` ("expires_in"). A negative count is
// none; a huge one is held to a year, so that no answer can overflow the clock.
std::optional<Clock::time_point> expiry_in(std::int64_t seconds, Clock::time_point now);

}  // namespace qel::http

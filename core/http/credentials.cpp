#include "core/http/credentials.h"

#include <algorithm>

#include "core/types/support/expected.h"

namespace qel::http {

std::string AwsCredentials::debug_text() const {
  return "AwsCredentials { access_key_id: \"" + access_key_id +
         "\", secret_access_key: ** redacted **, session_token: " +
         (session_token ? "** redacted **" : "None") + " }";
}

std::string GoogleToken::debug_text() const { return "GoogleToken { access_token: ** redacted ** }"; }

std::string AzureCredential::debug_text() const {
  return std::visit(
      support::Overloaded{
          [](const AzureSharedKey& key) {
            return "AzureCredential::SharedKey { account: \"" + key.account +
                   "\", key: ** redacted ** }";
          },
          [](const AzureSasToken&) {
            return std::string("AzureCredential::SasToken { token: ** redacted ** }");
          },
          [](const AzureBearerToken&) {
            return std::string("AzureCredential::BearerToken { token: ** redacted ** }");
          },
      },
      value);
}

bool still_valid(const std::optional<Clock::time_point>& expiry, Clock::time_point now) {
  return !expiry || *expiry - std::chrono::minutes(5) > now;
}

std::optional<Clock::time_point> expiry_in(std::int64_t seconds, Clock::time_point now) {
  constexpr std::int64_t year = 365LL * 24 * 3600;
  if (seconds < 0) return std::nullopt;
  return now + std::chrono::seconds(std::min(seconds, year));
}

}  // namespace qel::http

#pragma once

// What the members of the Azure Storage credential chain share: the token exchange at the
// identity platform, the reading of token answers, and the members themselves for the chain to
// list and the tests to try one by one. Tokens are kept by each member (TokenCache) until
// shortly before they expire.

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "core/http/credential_provider.h"
#include "core/http/token_cache.h"
#include "core/http/url.h"
#include "core/types/json/json_value.h"

namespace qel::http {

// The resource whose tokens sign Storage requests.
inline constexpr std::string_view azure_storage_resource = "https://storage.azure.com";

// The first of the two variables that is set and not empty.
std::optional<std::string> first_env(const SigningContext& context, std::string_view a, std::string_view b);

// The tenant's token endpoint at AZURE_AUTHORITY_HOST, else at the public cloud's authority;
// https, or a loopback emulator.
std::expected<Url, ProviderError> azure_token_endpoint(const SigningContext& context, std::string_view tenant);

// The client-credentials grant for the Storage scope at the endpoint, for the client, with
// `credential` the form's part that proves it (a secret, or a client assertion).
AzureProvider::Outcome exchange_client_credential(const SigningContext& context, Url endpoint,
                                                  std::string_view client, const std::string& credential);
// The form's part for a signed assertion (a JWT) of the client.
std::string client_assertion_form(std::string_view assertion);

// A token answer: "access_token" and its expiry from "expires_in" (seconds, as a number or a
// string) or "expires_on" (seconds since the epoch).
AzureProvider::Outcome bearer_from_answer(const types::JsonValue& answer, Clock::time_point asked);

// The expiry a kept Azure credential has: a bearer token's, none for the others.
std::optional<Clock::time_point> azure_expiry(const AzureCredential& credential);

// The members, in the chain's order.
std::unique_ptr<AzureProvider> make_azure_environment_member();
std::unique_ptr<AzureProvider> make_azure_cli_member();
std::unique_ptr<AzureProvider> make_azure_certificate_member();
std::unique_ptr<AzureProvider> make_azure_secret_member();
std::unique_ptr<AzureProvider> make_azure_pipeline_member();
std::unique_ptr<AzureProvider> make_azure_workload_identity_member();
std::unique_ptr<AzureProvider> make_azure_managed_identity_member();

}  // namespace qel::http

// An Azure Pipelines service connection's federated identity: the pipeline's own access token
// (SYSTEM_ACCESSTOKEN) asks the pipeline's OIDC endpoint (SYSTEM_OIDCREQUESTURI) for a token of
// the service connection, which the identity platform trades, as the client's assertion, for a
// Storage token.

#include "core/http/azure_chain_support.h"
#include "core/http/credential_endpoints.h"
#include "core/http/crypto.h"

namespace qel::http {

namespace {

using Outcome = AzureProvider::Outcome;

struct PipelineSettings {
  std::string access_token;
  std::string oidc_request_uri;
  std::string tenant;
  std::string client;
  std::string service_connection;
};

std::optional<PipelineSettings> pipeline_settings(const SigningContext& context) {
  const auto access_token = context.env("SYSTEM_ACCESSTOKEN");
  const auto request_uri = context.env("SYSTEM_OIDCREQUESTURI");
  const auto tenant = first_env(context, "AZURE_TENANT_ID", "ARM_TENANT_ID");
  const auto client = first_env(context, "AZURE_CLIENT_ID", "ARM_CLIENT_ID");
  const auto connection = first_env(context, "AZURE_SERVICE_CONNECTION_ID", "ARM_OIDC_AZURE_SERVICE_CONNECTION_ID");
  if (!access_token || access_token->empty() || !request_uri || request_uri->empty() || !tenant ||
      !client || !connection) {
    return std::nullopt;
  }
  return PipelineSettings{*access_token, *request_uri, *tenant, *client, *connection};
}

// The pipeline's OIDC token for the service connection. The endpoint receives the pipeline's
// access token, so it must be https.
std::expected<std::string, ProviderError> oidc_token(const SigningContext& context,
                                                     const PipelineSettings& settings) {
  auto url = credential_endpoint(settings.oidc_request_uri, "the pipeline's OIDC request URI");
  if (!url) return std::unexpected(url.error());
  append_query_pair(*url, "api-version", "7.1");
  append_query_pair(*url, "serviceConnectionId", settings.service_connection);
  HttpRequest request = endpoint_request("POST", std::move(*url));
  request.set_header("authorization", "Bearer " + settings.access_token);
  request.set_header("content-type", "application/json");
  auto answer = context.fetch_json(std::move(request));
  if (!answer) return std::unexpected(ProviderError{"the pipeline's OIDC token: " + answer.error()});
  auto token = json_text(*answer, "oidcToken");
  if (!token) return std::unexpected(ProviderError{"the pipeline answered no OIDC token"});
  return std::move(*token);
}

class PipelineMember final : public AzureProvider {
 public:
  Outcome provide(const SigningContext& context) const override {
    const std::optional<PipelineSettings> settings = pipeline_settings(context);
    if (!settings) return std::nullopt;
    auto endpoint = azure_token_endpoint(context, settings->tenant);
    if (!endpoint) return std::unexpected(endpoint.error());
    const std::string key = endpoint->text() + "\n" + settings->client + "\n" + settings->service_connection +
                            "\n" + lower_hex(sha256(settings->access_token));
    return kept_or_fetched(
        tokens_, key,
        [&]() -> Outcome {
          auto assertion = oidc_token(context, *settings);
          if (!assertion) return std::unexpected(assertion.error());
          return exchange_client_credential(context, *endpoint, settings->client, client_assertion_form(*assertion));
        },
        azure_expiry);
  }
  std::string debug_text() const override { return "AzurePipelinesCredential"; }

 private:
  mutable TokenCache<AzureCredential> tokens_;
};

}  // namespace

std::unique_ptr<AzureProvider> make_azure_pipeline_member() { return std::make_unique<PipelineMember>(); }

}  // namespace qel::http

#include <chrono>

#include "core/http/azure_chain_support.h"
#include "core/http/credential_endpoints.h"
#include "core/http/crypto.h"
#include "core/types/json/json_reader.h"

namespace qel::http {

using Outcome = AzureProvider::Outcome;

std::optional<std::string> first_env(const SigningContext& context, std::string_view a,
                                     std::string_view b) {
  if (auto value = context.env(a); value && !value->empty()) return value;
  if (auto value = context.env(b); value && !value->empty()) return value;
  return std::nullopt;
}

std::expected<Url, ProviderError> azure_token_endpoint(const SigningContext& context,
                                                       std::string_view tenant) {
  std::string authority = context.env("AZURE_AUTHORITY_HOST").value_or("https://login.microsoftonline.com");
  while (authority.ends_with('/')) authority.pop_back();
  return credential_endpoint(authority + "/" + form_urlencode(tenant) + "/oauth2/v2.0/token",
                             "the authority host");
}

Outcome exchange_client_credential(const SigningContext& context, Url endpoint,
                                   std::string_view client, const std::string& credential) {
  HttpRequest request = endpoint_request("POST", std::move(endpoint));
  request.set_header("content-type", "application/x-www-form-urlencoded");
  request.body = "grant_type=client_credentials&client_id=" + form_urlencode(client) +
                 "&scope=" + form_urlencode(std::string(azure_storage_resource) + "/.default") + "&" +
                 credential;
  const Clock::time_point asked = Clock::now();
  auto answer = context.fetch_json(std::move(request));
  if (!answer) return std::unexpected(ProviderError{"token request failed: " + answer.error()});
  return bearer_from_answer(*answer, asked);
}

std::string client_assertion_form(std::string_view assertion) {
  return "client_assertion_type=" +
         form_urlencode("urn:ietf:params:oauth:client-assertion-type:jwt-bearer") +
         "&client_assertion=" + form_urlencode(assertion);
}

Outcome bearer_from_answer(const types::JsonValue& answer, Clock::time_point asked) {
  auto token = json_text(answer, "access_token");
  if (!token) return std::unexpected(ProviderError{"token request answered no access token"});
  AzureBearerToken bearer{Secret(*token), std::nullopt};
  if (auto seconds = json_integer(answer, "expires_in")) {
    bearer.expiry = expiry_in(*seconds, asked);
  } else if (auto epoch = json_integer(answer, "expires_on")) {
    bearer.expiry = expiry_in(*epoch - std::chrono::duration_cast<std::chrono::seconds>(
                                           asked.time_since_epoch()).count(),
                              asked);
  }
  return AzureCredential{std::move(bearer)};
}

std::optional<Clock::time_point> azure_expiry(const AzureCredential& credential) {
  const auto* bearer = std::get_if<AzureBearerToken>(&credential.value);
  return bearer != nullptr ? bearer->expiry : std::nullopt;
}

namespace {

std::string digest_of(std::string_view secret) { return lower_hex(sha256(secret)); }

class EnvironmentMember final : public AzureProvider {
 public:
  Outcome provide(const SigningContext& context) const override {
    const auto account = first_env(context, "AZBLOB_ACCOUNT_NAME", "AZURE_STORAGE_ACCOUNT_NAME");
    if (auto key = first_env(context, "AZBLOB_ACCOUNT_KEY", "AZURE_STORAGE_ACCOUNT_KEY"); key && account) {
      return AzureCredential{AzureSharedKey{*account, Secret(*key)}};
    }
    if (auto sas = context.env("AZURE_STORAGE_SAS_TOKEN"); sas && !sas->empty()) {
      return AzureCredential{AzureSasToken{Secret(*sas)}};
    }
    if (auto bearer = context.env("AZURE_STORAGE_BEARER_TOKEN"); bearer && !bearer->empty()) {
      return AzureCredential{AzureBearerToken{Secret(*bearer), std::nullopt}};
    }
    return std::nullopt;
  }
  std::string debug_text() const override { return "EnvironmentCredential"; }
};

// A service principal's secret exchanged for a token.
class SecretMember final : public AzureProvider {
 public:
  Outcome provide(const SigningContext& context) const override {
    const auto tenant = context.env("AZURE_TENANT_ID");
    const auto client = context.env("AZURE_CLIENT_ID");
    const auto secret = context.env("AZURE_CLIENT_SECRET");
    if (!tenant || !client || !secret) return std::nullopt;
    auto endpoint = azure_token_endpoint(context, *tenant);
    if (!endpoint) return std::unexpected(endpoint.error());
    const std::string key = endpoint->text() + "\n" + *client + "\n" + digest_of(*secret);
    return kept_or_fetched(
        tokens_, key,
        [&] {
          return exchange_client_credential(context, *endpoint, *client,
                                            "client_secret=" + form_urlencode(*secret));
        },
        azure_expiry);
  }
  std::string debug_text() const override { return "ClientSecretCredential"; }

 private:
  mutable TokenCache<AzureCredential> tokens_;
};

// A workload identity's federated token, read from its file on every use (the platform
// rotates it), exchanged as the client's assertion.
class WorkloadIdentityMember final : public AzureProvider {
 public:
  Outcome provide(const SigningContext& context) const override {
    const auto tenant = context.env("AZURE_TENANT_ID");
    const auto client = context.env("AZURE_CLIENT_ID");
    const auto file = context.env("AZURE_FEDERATED_TOKEN_FILE");
    if (!tenant || !client || !file) return std::nullopt;
    const auto assertion = context.read_file(*file);
    if (!assertion) return std::unexpected(ProviderError{"the federated token file cannot be read"});
    auto endpoint = azure_token_endpoint(context, *tenant);
    if (!endpoint) return std::unexpected(endpoint.error());
    const std::string key = endpoint->text() + "\n" + *client + "\n" + digest_of(*assertion);
    return kept_or_fetched(
        tokens_, key,
        [&] {
          return exchange_client_credential(context, *endpoint, *client,
                                            client_assertion_form(trimmed_text(*assertion)));
        },
        azure_expiry);
  }
  std::string debug_text() const override { return "WorkloadIdentityCredential"; }

 private:
  mutable TokenCache<AzureCredential> tokens_;
};

class ManagedIdentityMember final : public AzureProvider {
 public:
  Outcome provide(const SigningContext& context) const override {
    auto url = local_metadata_endpoint(
        context.env("AZURE_IMDS_ENDPOINT").value_or("http://169.254.169.254/metadata/identity/oauth2/token"),
        "instance metadata endpoint");
    if (!url) return std::unexpected(url.error());
    url->query.reset();
    append_query_pair(*url, "api-version", "2018-02-01");
    append_query_pair(*url, "resource", azure_storage_resource);
    if (auto id = context.env("AZURE_CLIENT_ID")) append_query_pair(*url, "client_id", *id);
    if (auto id = context.env("AZURE_OBJECT_ID")) append_query_pair(*url, "object_id", *id);
    if (auto id = context.env("AZURE_MSI_RES_ID")) append_query_pair(*url, "msi_res_id", *id);
    const auto secret = context.env("AZURE_MSI_SECRET");
    const std::string key = url->text() + "\n" + (secret ? digest_of(*secret) : "");
    return kept_or_fetched(tokens_, key, [&] { return fetch(context, *url, secret); }, azure_expiry);
  }
  std::string debug_text() const override { return "ImdsManagedIdentityCredential"; }

 private:
  static Outcome fetch(const SigningContext& context, const Url& url, const std::optional<std::string>& secret) {
    HttpRequest request = endpoint_request("GET", url);
    request.set_header("metadata", "true");
    if (secret) request.set_header("x-identity-header", *secret);
    const Clock::time_point asked = Clock::now();
    const TransferOutcome answer = context.fetch(std::move(request));
    if (!answer) return std::nullopt;  // no managed identity here
    if (answer->status != 200) {
      return std::unexpected(ProviderError{"the managed identity endpoint answered status " +
                                           std::to_string(answer->status)});
    }
    auto json = types::read_json_document(answer->body);
    if (!json) return std::unexpected(ProviderError{"the managed identity endpoint answered no JSON"});
    return bearer_from_answer(*json, asked);
  }

  mutable TokenCache<AzureCredential> tokens_;
};

}  // namespace

std::unique_ptr<AzureProvider> make_azure_environment_member() { return std::make_unique<EnvironmentMember>(); }
std::unique_ptr<AzureProvider> make_azure_secret_member() { return std::make_unique<SecretMember>(); }
std::unique_ptr<AzureProvider> make_azure_workload_identity_member() {
  return std::make_unique<WorkloadIdentityMember>();
}
std::unique_ptr<AzureProvider> make_azure_managed_identity_member() {
  return std::make_unique<ManagedIdentityMember>();
}

std::unique_ptr<AzureProvider> make_azure_chain() {
  std::vector<std::unique_ptr<AzureProvider>> members;
  members.push_back(make_azure_environment_member());
  members.push_back(make_azure_cli_member());
  members.push_back(make_azure_certificate_member());
  members.push_back(make_azure_secret_member());
  members.push_back(make_azure_pipeline_member());
  members.push_back(make_azure_workload_identity_member());
  members.push_back(make_azure_managed_identity_member());
  return std::make_unique<ProviderChain<AzureCredential>>("AzureStorageCredentialChain",
                                                          std::move(members));
}

}  // namespace qel::http

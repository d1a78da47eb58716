/*
 * Looks for Azure Storage credentials in the environment, through a client-credentials token
 * exchange, and at the managed identity endpoint, in that order. The first source can give a
 * shared key, a SAS token or a bearer token; the other two fetch JSON and pass it to bearer_from.
 * As in the AWS chain, std::nullopt means the source offers nothing and a ProviderError means it
 * failed. Members are stateless and read their settings from the SigningContext on each call.
 */
#include <chrono>

#include "core/engine/nodes/function/v2/module/http/credential_endpoints.h"
#include "core/engine/nodes/function/v2/module/http/credential_provider.h"
#include "core/engine/nodes/function/v2/module/http/url.h"
#include "core/types/json/json_reader.h"

namespace qel::engine::http {

namespace {

using Outcome = AzureProvider::Outcome;

// Used in two forms: with "/.default" added it is the scope of the client-credentials grant, and
// unchanged it is the `resource` parameter of the managed identity request.
constexpr std::string_view storage_resource = "https://storage.azure.com";

// The value of `a` wins over that of `b`. An empty variable counts as unset, so an empty `a` does
// not hide a filled `b`.
std::optional<std::string> first_env(const SigningContext& context, std::string_view a,
                                     std::string_view b) {
  if (auto value = context.env(a); value && !value->empty()) return value;
  if (auto value = context.env(b); value && !value->empty()) return value;
  return std::nullopt;
}

// Takes the whole std::expected so that a fetch_json result can be handed over directly; a
// transport error and a reply without a token become different error texts.
Outcome bearer_from(std::expected<types::JsonValue, std::string> answer) {
  if (!answer) return std::unexpected(ProviderError{"token request failed: " + answer.error()});
  auto token = json_text(*answer, "access_token");
  if (!token) return std::unexpected(ProviderError{"token request answered no access token"});
  return AzureCredential{AzureBearerToken{Secret(*token), std::nullopt}};
}

// The order of the checks is the precedence: shared key, then SAS token, then bearer token. A
// shared key needs the account name as well; a key without an account is passed over and the SAS
// and bearer variables still get their turn.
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

// A service principal's secret, or a workload-identity token file, exchanged for a token.
class ClientCredentialMember final : public AzureProvider {
 public:
  Outcome provide(const SigningContext& context) const override {
    const auto tenant = context.env("AZURE_TENANT_ID");
    const auto client = context.env("AZURE_CLIENT_ID");
    if (!tenant || !client) return std::nullopt;
    // Values are form-encoded because a '&', '=' or '+' inside one would otherwise change how the
    // body is split and decoded.
    std::string body = "grant_type=client_credentials&client_id=" + form_urlencode(*client) +
                       "&scope=" + form_urlencode(std::string(storage_resource) + "/.default");
    // The secret takes precedence: the federated token file is read only when AZURE_CLIENT_SECRET
    // is not set. With neither there is nothing to prove the client's identity, so the member
    // steps aside.
    if (auto secret = context.env("AZURE_CLIENT_SECRET")) {
      body += "&client_secret=" + form_urlencode(*secret);
    } else if (auto file = context.env("AZURE_FEDERATED_TOKEN_FILE")) {
      const auto assertion = context.read_file(*file);
      if (!assertion) return std::unexpected(ProviderError{"the federated token file cannot be read"});
      body += "&client_assertion_type=" +
              form_urlencode("urn:ietf:params:oauth:client-assertion-type:jwt-bearer") +
              "&client_assertion=" + form_urlencode(*assertion);
    } else {
      return std::nullopt;
    }
    std::string authority = context.env("AZURE_AUTHORITY_HOST").value_or("https://login.microsoftonline.com");
    while (authority.ends_with('/')) authority.pop_back();
    auto url = credential_endpoint(authority + "/" + form_urlencode(*tenant) + "/oauth2/v2.0/token",
                                   "the authority host");
    if (!url) return std::unexpected(url.error());
    HttpRequest request = endpoint_request("POST", std::move(*url));
    request.set_header("content-type", "application/x-www-form-urlencoded");
    request.body = std::move(body);
    return bearer_from(context.fetch_json(std::move(request)));
  }
  std::string debug_text() const override { return "ClientCredential"; }
};

class ManagedIdentityMember final : public AzureProvider {
 public:
  Outcome provide(const SigningContext& context) const override {
    auto url = local_metadata_endpoint(
        context.env("AZURE_IMDS_ENDPOINT").value_or("http://169.254.169.254/metadata/identity/oauth2/token"),
        "instance metadata endpoint");
    if (!url) return std::unexpected(url.error());
    // A query given in AZURE_IMDS_ENDPOINT is discarded, so the request carries just the
    // parameters added below. The three identity ids are optional, and those that are set are sent
    // together.
    url->query.reset();
    append_query_pair(*url, "api-version", "2018-02-01");
    append_query_pair(*url, "resource", storage_resource);
    if (auto id = context.env("AZURE_CLIENT_ID")) append_query_pair(*url, "client_id", *id);
    if (auto id = context.env("AZURE_OBJECT_ID")) append_query_pair(*url, "object_id", *id);
    if (auto id = context.env("AZURE_MSI_RES_ID")) append_query_pair(*url, "msi_res_id", *id);
    HttpRequest request = endpoint_request("GET", std::move(*url));
    request.set_header("metadata", "true");
    if (auto secret = context.env("AZURE_MSI_SECRET")) request.set_header("x-identity-header", *secret);
    const TransferOutcome answer = context.fetch(std::move(request));
    // Plain fetch is used here so that two cases stay apart: no reply at all means there is no
    // such endpoint and gives std::nullopt, while a reply with another status than 200 is an
    // error.
    if (!answer) return std::nullopt;  // no managed identity here
    if (answer->status != 200) {
      return std::unexpected(ProviderError{"the managed identity endpoint answered status " +
                                           std::to_string(answer->status)});
    }
    auto json = types::read_json_document(answer->body);
    if (!json) return std::unexpected(ProviderError{"the managed identity endpoint answered no JSON"});
    return bearer_from(std::move(*json));
  }
  std::string debug_text() const override { return "ImdsManagedIdentityCredential"; }
};

}  // namespace

// Without any variable set, the first two members return at once, but the managed identity member
// still tries its default address. Being last, it comes after the sources that need no such probe.
std::unique_ptr<AzureProvider> make_azure_chain() {
  std::vector<std::unique_ptr<AzureProvider>> members;
  members.push_back(std::make_unique<EnvironmentMember>());
  members.push_back(std::make_unique<ClientCredentialMember>());
  members.push_back(std::make_unique<ManagedIdentityMember>());
  return std::make_unique<ProviderChain<AzureCredential>>("AzureStorageCredentialChain",
                                                          std::move(members));
}

}  // namespace qel::engine::http

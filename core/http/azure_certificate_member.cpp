// A service principal's certificate (AZURE_CLIENT_CERTIFICATE_PATH: a PEM file holding the
// certificate and its private key): the client signs an assertion naming the certificate by
// its thumbprint, and the identity platform trades it for a token.

#include <chrono>

#include "core/http/azure_chain_support.h"
#include "core/http/crypto.h"

namespace qel::http {

namespace {

using Outcome = AzureProvider::Outcome;

// Valid for ten minutes: it is used at once.
std::expected<std::string, std::string> client_assertion(const std::string& pem, const Url& endpoint,
                                                         const std::string& client) {
  auto thumbprint = certificate_thumbprint(pem);
  if (!thumbprint) return std::unexpected(thumbprint.error());
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(Clock::now().time_since_epoch()).count();
  const std::string header = R"({"alg":"RS256","typ":"JWT","x5t":)" + json_quoted(base64url(*thumbprint)) + "}";
  const std::string claims = "{\"aud\":" + json_quoted(endpoint.text()) + ",\"exp\":" + std::to_string(now + 600) +
                             ",\"iss\":" + json_quoted(client) + ",\"jti\":" + json_quoted(lower_hex(random_bytes(16))) +
                             ",\"nbf\":" + std::to_string(now) + ",\"sub\":" + json_quoted(client) + "}";
  return rs256_jwt(header, claims, pem);
}

class CertificateMember final : public AzureProvider {
 public:
  Outcome provide(const SigningContext& context) const override {
    const auto tenant = context.env("AZURE_TENANT_ID");
    const auto client = context.env("AZURE_CLIENT_ID");
    const auto path = context.env("AZURE_CLIENT_CERTIFICATE_PATH");
    if (!tenant || !client || !path || path->empty()) return std::nullopt;
    const auto pem = context.read_file(*path);
    if (!pem) return std::unexpected(ProviderError{"the client certificate file cannot be read"});
    auto endpoint = azure_token_endpoint(context, *tenant);
    if (!endpoint) return std::unexpected(endpoint.error());
    const std::string key = endpoint->text() + "\n" + *client + "\n" + lower_hex(sha256(*pem));
    return kept_or_fetched(
        tokens_, key,
        [&]() -> Outcome {
          auto assertion = client_assertion(*pem, *endpoint, *client);
          if (!assertion) return std::unexpected(ProviderError{"the client certificate: " + assertion.error()});
          return exchange_client_credential(context, *endpoint, *client, client_assertion_form(*assertion));
        },
        azure_expiry);
  }
  std::string debug_text() const override { return "ClientCertificateCredential"; }

 private:
  mutable TokenCache<AzureCredential> tokens_;
};

}  // namespace

std::unique_ptr<AzureProvider> make_azure_certificate_member() { return std::make_unique<CertificateMember>(); }

}  // namespace qel::http

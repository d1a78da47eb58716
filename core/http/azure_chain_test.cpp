// The members of the Azure Storage chain one by one, against fakes on 127.0.0.1 (the identity
// platform, the pipeline's OIDC endpoint, the managed identity endpoint, the command-line tool),
// each case in a child process with a cleared environment.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <atomic>
#include <functional>

#include "core/http/azure_chain_support.h"
#include "core/http/credential_test_support.h"
#include "core/http/crypto.h"
#include "core/http/loopback_server.h"
#include "core/types/json/json_reader.h"

namespace qel::http {
namespace {

using testing::home;
using testing::http_answer;
using testing::LoopbackServer;
using testing::report;
using testing::SeenRequest;
using testing::write_file;

// The bearer token of a credential, or the outcome's error or "none".
std::string token_of(const AzureProvider::Outcome& outcome) {
  if (!outcome) return "error: " + outcome.error().text;
  if (!*outcome) return "none";
  const auto* bearer = std::get_if<AzureBearerToken>(&(*outcome)->value);
  return bearer != nullptr ? std::string(bearer->token.expose()) : "not a bearer token";
}

std::string form_value(const std::string& body, const std::string& key) {
  const std::size_t at = ("&" + body).find("&" + key + "=");
  if (at == std::string::npos) return {};
  const std::size_t start = at + key.size() + 1;
  return form_urldecode(body.substr(start, body.find('&', start) - start));
}

// The identity platform's token endpoint for tenant "tenant": the client-credentials grant for
// the Storage scope, whose proof `accepts` judges; it counts the tokens it hands out.
struct FakeAuthority {
  explicit FakeAuthority(std::function<bool(const SeenRequest&)> accepts) : accepts(std::move(accepts)) {}
  std::function<bool(const SeenRequest&)> accepts;
  std::atomic<int> issued{0};
  LoopbackServer server{[this](const SeenRequest& seen) {
    if (seen.target != "/tenant/oauth2/v2.0/token" || form_value(seen.body, "grant_type") != "client_credentials" ||
        form_value(seen.body, "client_id") != "client" ||
        form_value(seen.body, "scope") != "https://storage.azure.com/.default" || !accepts(seen)) {
      return http_answer(400, R"({"error":"invalid_client"})");
    }
    return http_answer(200, R"({"access_token":"token-)" + std::to_string(++issued) +
                                R"(","expires_in":3599,"token_type":"Bearer"})");
  }};
  std::string authority() const { return server.url(""); }
};

void set_identity(const FakeAuthority& authority) {
  setenv("AZURE_TENANT_ID", "tenant", 1);
  setenv("AZURE_CLIENT_ID", "client", 1);
  setenv("AZURE_AUTHORITY_HOST", authority.authority().c_str(), 1);
}

// Asks the member twice: the second answer is the kept token.
bool provides_twice(const std::unique_ptr<AzureProvider>& member, const FakeAuthority& authority) {
  const SigningContext context;
  const std::string first = token_of(member->provide(context));
  const std::string second = token_of(member->provide(context));
  return report(first == "token-1", first) && report(second == "token-1", "kept: " + second) &&
         report(authority.issued == 1, "one exchange");
}

TEST(AzureChainTest, ClientSecretAndWorkloadIdentityAreExchangedOnce) {
  QEL_EXPECT_IN_CHILD({
    FakeAuthority authority([](const SeenRequest& seen) { return form_value(seen.body, "client_secret") == "s3cret"; });
    set_identity(authority);
    const bool unset = report(token_of(make_azure_secret_member()->provide(SigningContext())) == "none", "no secret");
    setenv("AZURE_CLIENT_SECRET", "s3cret", 1);
    return unset && provides_twice(make_azure_secret_member(), authority);
  });
  QEL_EXPECT_IN_CHILD({
    FakeAuthority authority([](const SeenRequest& seen) {
      return form_value(seen.body, "client_assertion_type") == "urn:ietf:params:oauth:client-assertion-type:jwt-bearer" &&
             form_value(seen.body, "client_assertion") == "federated.jwt";
    });
    set_identity(authority);
    write_file(home() + "/federated", "federated.jwt\n");
    setenv("AZURE_FEDERATED_TOKEN_FILE", (home() + "/federated").c_str(), 1);
    return provides_twice(make_azure_workload_identity_member(), authority);
  });
}

// The assertion a certificate signs: RS256 by the key, the certificate named by its SHA-1
// thumbprint, addressed to the token endpoint, issued by and about the client.
bool verified_certificate_assertion(const std::string& jwt, const std::string& certificate_pem,
                                    const std::string& audience) {
  const std::size_t first_dot = jwt.find('.');
  const std::size_t last_dot = jwt.rfind('.');
  if (first_dot == std::string::npos || first_dot == last_dot) return false;
  const auto header = base64_decode(jwt.substr(0, first_dot));
  const auto claims = base64_decode(jwt.substr(first_dot + 1, last_dot - first_dot - 1));
  const auto signature = base64_decode(jwt.substr(last_dot + 1));
  const auto thumbprint = certificate_thumbprint(certificate_pem);
  if (!header || !claims || !signature || !thumbprint) return false;
  const auto header_json = types::read_json_document(*header);
  const auto claims_json = types::read_json_document(*claims);
  if (!header_json || !claims_json || json_text(*header_json, "x5t") != base64url(*thumbprint) ||
      json_text(*header_json, "alg") != "RS256" || json_text(*claims_json, "aud") != audience ||
      json_text(*claims_json, "iss") != "client" || json_text(*claims_json, "sub") != "client" ||
      !json_text(*claims_json, "jti") || !json_integer(*claims_json, "exp")) {
    return false;
  }
  const std::unique_ptr<BIO, decltype(&BIO_free)> bio(
      BIO_new_mem_buf(certificate_pem.data(), static_cast<int>(certificate_pem.size())), BIO_free);
  const std::unique_ptr<X509, decltype(&X509_free)> certificate(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), X509_free);
  const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(certificate ? X509_get_pubkey(certificate.get()) : nullptr,
                                                                 EVP_PKEY_free);
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  const std::string signed_part = jwt.substr(0, last_dot);
  return key && EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
         EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature->data()), signature->size(),
                          reinterpret_cast<const unsigned char*>(signed_part.data()), signed_part.size()) == 1;
}

TEST(AzureChainTest, ClientCertificateSignsAVerifiedAssertion) {
  QEL_EXPECT_IN_CHILD({
    const testing::TlsIdentity identity = testing::TestAuthority().issue_server_identity();
    std::string audience;
    FakeAuthority authority([&](const SeenRequest& seen) {
      return form_value(seen.body, "client_assertion_type") == "urn:ietf:params:oauth:client-assertion-type:jwt-bearer" &&
             verified_certificate_assertion(form_value(seen.body, "client_assertion"), identity.certificate_pem, audience);
    });
    audience = authority.authority() + "/tenant/oauth2/v2.0/token";
    set_identity(authority);
    // The key first, then the certificate: the file's order does not matter.
    write_file(home() + "/client.pem", identity.private_key_pem + identity.certificate_pem);
    setenv("AZURE_CLIENT_CERTIFICATE_PATH", (home() + "/client.pem").c_str(), 1);
    const bool exchanged = provides_twice(make_azure_certificate_member(), authority);
    write_file(home() + "/key-only.pem", identity.private_key_pem);
    setenv("AZURE_CLIENT_CERTIFICATE_PATH", (home() + "/key-only.pem").c_str(), 1);
    const std::string without = token_of(make_azure_certificate_member()->provide(SigningContext()));
    setenv("AZURE_CLIENT_CERTIFICATE_PATH", (home() + "/missing.pem").c_str(), 1);
    const std::string missing = token_of(make_azure_certificate_member()->provide(SigningContext()));
    return exchanged && report(without == "error: the client certificate: no PEM certificate", without) &&
           report(missing == "error: the client certificate file cannot be read", missing);
  });
}

struct PipelineCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> variables;
  const char* token;
};

TEST(AzureChainTest, PipelineServiceConnectionToken) {
  const PipelineCase cases[] = {
      {"AzureNames",
       {{"AZURE_TENANT_ID", "tenant"}, {"AZURE_CLIENT_ID", "client"}, {"AZURE_SERVICE_CONNECTION_ID", "conn 1"}},
       "token-1"},
      {"ArmNames",
       {{"ARM_TENANT_ID", "tenant"}, {"ARM_CLIENT_ID", "client"}, {"ARM_OIDC_AZURE_SERVICE_CONNECTION_ID", "conn 1"}},
       "token-1"},
      {"NoConnection", {{"AZURE_TENANT_ID", "tenant"}, {"AZURE_CLIENT_ID", "client"}}, "none"},
      {"PlainHttpOidcEndpoint",
       {{"AZURE_TENANT_ID", "tenant"}, {"AZURE_CLIENT_ID", "client"}, {"AZURE_SERVICE_CONNECTION_ID", "c"},
        {"SYSTEM_OIDCREQUESTURI", "http://dev.example.com/oidc?x=1"}},
       "error: the pipeline's OIDC request URI must be an https URL"},
  };
  for (const PipelineCase& row : cases) {
    SCOPED_TRACE(row.name);
    QEL_EXPECT_IN_CHILD({
      LoopbackServer oidc([](const SeenRequest& seen) {
        if (seen.method != "POST" || seen.values("authorization") != std::vector<std::string>{"Bearer pipeline-token"} ||
            seen.target != "/oidc?x=1&api-version=7.1&serviceConnectionId=conn+1") {
          return http_answer(401, "{}");
        }
        return http_answer(200, R"({"oidcToken":"oidc.jwt"})");
      });
      FakeAuthority authority([](const SeenRequest& seen) { return form_value(seen.body, "client_assertion") == "oidc.jwt"; });
      setenv("AZURE_AUTHORITY_HOST", authority.authority().c_str(), 1);
      setenv("SYSTEM_ACCESSTOKEN", "pipeline-token", 1);
      setenv("SYSTEM_OIDCREQUESTURI", oidc.url("/oidc?x=1").c_str(), 1);
      for (const auto& [name, value] : row.variables) setenv(name, value, 1);
      const std::string token = token_of(make_azure_pipeline_member()->provide(SigningContext()));
      return report(token == row.token, token);
    });
  }
}

struct CliCase {
  const char* name;
  const char* script;  // the fake tool's body
  const char* token;
  int runs;  // after two requests
};

TEST(AzureChainTest, CommandLineToolToken) {
  const CliCase cases[] = {
      {"EpochExpiry", R"(printf '{"accessToken":"cli-token","expires_on":%s,"tokenType":"Bearer"}' $(($(date +%s) + 3600)))",
       "cli-token", 1},
      {"LocalExpiry",
       R"x(printf '{"accessToken":"cli-token","expiresOn":"%s"}' "$(date -d '+1 hour' '+%Y-%m-%d %H:%M:%S.000000')")x",
       "cli-token", 1},
      // A token that is about to expire is not kept.
      {"ShortLived", R"(printf '{"accessToken":"cli-token","expires_on":%s}' $(($(date +%s) + 60)))", "cli-token", 2},
      {"NotSignedIn", "echo 'Please run az login' >&2; exit 1", "none", 2},
      {"NotJson", "echo 'accessToken: x'", "error: the Azure CLI wrote no JSON", 2},
  };
  for (const CliCase& row : cases) {
    SCOPED_TRACE(row.name);
    QEL_EXPECT_IN_CHILD({
      // Each run notes its arguments.
      write_file(home() + "/bin/az",
                 std::string("#!/bin/sh\necho \"$*\" >> \"$HOME/runs\"\n") + row.script + "\n", true);
      const auto member = make_azure_cli_member();
      const std::string first = token_of(member->provide(SigningContext()));
      const std::string second = token_of(member->provide(SigningContext()));
      const std::optional<std::string> runs = SigningContext().read_file(home() + "/runs");
      const std::string once = "account get-access-token --output json --resource https://storage.azure.com\n";
      std::string expected_runs;
      for (int i = 0; i < row.runs; ++i) expected_runs += once;
      return report(first == row.token, first) && report(second == row.token, second) &&
             report(runs == expected_runs, runs.value_or("no runs"));
    });
  }
}

TEST(AzureChainTest, ManagedIdentityTokenIsKept) {
  QEL_EXPECT_IN_CHILD({
    std::atomic<int> issued{0};
    LoopbackServer imds([&](const SeenRequest& seen) {
      if (seen.values("metadata") != std::vector<std::string>{"true"}) return http_answer(400, "");
      // The endpoint writes its numbers as strings.
      return http_answer(200, R"({"access_token":"token-)" + std::to_string(++issued) + R"(","expires_in":"86399"})");
    });
    setenv("AZURE_IMDS_ENDPOINT", imds.url("/metadata/identity/oauth2/token").c_str(), 1);
    const auto member = make_azure_managed_identity_member();
    const SigningContext context;
    return report(token_of(member->provide(context)) == "token-1", "first") &&
           report(token_of(member->provide(context)) == "token-1", "kept") && report(issued == 1, "one request");
  });
}

}  // namespace
}  // namespace qel::http

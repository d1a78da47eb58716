// The members of the Azure Storage chain one by one, against fakes on 127.0.0.1 (the identity
// platform, the managed identity endpoint), each case in a child process with a cleared
// environment.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "core/engine/nodes/function/v2/module/http/azure_chain_support.h"
#include "core/engine/nodes/function/v2/module/http/credential_test_support.h"
#include "core/engine/nodes/function/v2/module/http/loopback_server.h"

namespace qel::engine::http {
namespace {

using testing::http_answer;
using testing::LoopbackServer;
using testing::report;
using testing::SeenRequest;
using testing::write_file;

std::string home() { return std::getenv("HOME"); }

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
}  // namespace qel::engine::http

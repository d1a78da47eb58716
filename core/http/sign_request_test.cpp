#include "core/http/sign_request.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>
#include <atomic>

#include "core/http/credential_provider.h"
#include "core/http/credential_test_support.h"
#include "core/http/crypto.h"
#include "core/http/loopback_server.h"
#include "core/types/json/json_reader.h"
#include "core/types/json/json_writer.h"

namespace qel::http {
namespace {

using testing::http_answer;
using testing::LoopbackServer;
using testing::report;
using testing::SeenRequest;

constexpr const char* empty_sha256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

#define EXPECT_IN_CHILD(body) QEL_EXPECT_IN_CHILD(body)

HttpRequest request_to(const std::string& url, std::string body = {}) {
  HttpRequest request;
  request.method = body.empty() ? "GET" : "POST";
  request.url = parse_url(url).value();
  request.body = std::move(body);
  return request;
}

const HttpConfigAuth aws_auth{AwsIamAuth{"eu-west-1", "execute-api"}};
const HttpConfigAuth gcp_auth{GcpIamAuth{"storage"}};
const HttpConfigAuth azure_auth{AzureIamAuth{}};

TEST(SignRequestTest, AwsKeysFromTheEnvironmentSignTheBodyDigest) {
  EXPECT_IN_CHILD({
    setenv("AWS_ACCESS_KEY_ID", "AKIDEXAMPLE", 1);
    setenv("AWS_SECRET_ACCESS_KEY", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY", 1);
    auto get = sign_request(aws_auth, request_to("https://example.com/"));
    if (!report(get.has_value(), "get signed")) return false;
    HttpRequest post_request = request_to("https://example.com/", "{\"a\":1}");
    post_request.set_header("x-amz-content-sha256", "bogus");
    auto post = sign_request(aws_auth, std::move(post_request));
    if (!report(post.has_value(), "post signed")) return false;
    const auto authorization = get->header_values("authorization");
    const ProvidersMade made = providers_made();
    return report(get->header_values("x-amz-content-sha256") == std::vector<std::string_view>{empty_sha256}, "empty digest") &&
           report(post->header_values("x-amz-content-sha256").size() == 1 &&
                      post->header_values("x-amz-content-sha256")[0] == lower_hex(sha256("{\"a\":1}")),
                  "body digest replaces the given one") &&
           report(authorization.size() == 1 &&
                      authorization[0].starts_with("AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/"),
                  "authorization") &&
           report(made.aws && !made.google && !made.azure, "only the AWS provider is made") &&
           report(aws_provider().get() == aws_provider().get(), "one provider");
  });
}

TEST(SignRequestTest, NoCredentialsAndPlainHttpFailWithTheSignersText) {
  EXPECT_IN_CHILD({
    const auto aws = sign_request(aws_auth, request_to("https://example.com/"));
    const auto gcp = sign_request(gcp_auth, request_to("https://example.com/"));
    const auto azure = sign_request(azure_auth, request_to("https://example.com/"));
    setenv("AWS_ACCESS_KEY_ID", "AKID", 1);
    setenv("AWS_SECRET_ACCESS_KEY", "secret", 1);
    const auto plain = sign_request(aws_auth, request_to("http://example.com/"));
    const auto loopback = sign_request(aws_auth, request_to("http://127.0.0.1:1/"));
    const std::string text = "Failed to sign request body";
    return report(!aws && aws.error() == text, "aws") && report(!gcp && gcp.error() == text, "gcp") &&
           report(!azure && azure.error() == text, "azure") &&
           report(!plain && plain.error() == text, "plain http is refused") &&
           report(loopback.has_value(), "a loopback emulator is fine");
  });
}

TEST(SignRequestTest, SharedCredentialsFileOfAProfile) {
  EXPECT_IN_CHILD({
    const std::string path = std::string(std::getenv("HOME")) + "/credentials";
    std::ofstream(path) << "[default]\naws_access_key_id = AKIDDEFAULT\naws_secret_access_key = a\n"
                           "[work]\naws_access_key_id = AKIDWORK\naws_secret_access_key = b\n"
                           "aws_session_token = sessiontoken\n";
    setenv("AWS_SHARED_CREDENTIALS_FILE", path.c_str(), 1);
    setenv("AWS_PROFILE", "work", 1);
    auto signed_request = sign_request(aws_auth, request_to("https://example.com/"));
    if (!report(signed_request.has_value(), "signed")) return false;
    return report(signed_request->header_values("authorization")[0].find("AKIDWORK/") != std::string_view::npos, "profile key") &&
           report(signed_request->header_values("x-amz-security-token") == std::vector<std::string_view>{"sessiontoken"}, "session token");
  });
}

TEST(SignRequestTest, InstanceMetadataWithSessionToken) {
  EXPECT_IN_CHILD({
    LoopbackServer metadata([](const SeenRequest& seen) {
      if (seen.method == "PUT" && seen.target == "/latest/api/token" &&
          seen.values("x-aws-ec2-metadata-token-ttl-seconds") == std::vector<std::string>{"21600"}) {
        return http_answer(200, "SESSION");
      }
      if (seen.values("x-aws-ec2-metadata-token") != std::vector<std::string>{"SESSION"}) {
        return http_answer(401, "");
      }
      if (seen.target == "/latest/meta-data/iam/security-credentials/") return http_answer(200, "role\n");
      if (seen.target == "/latest/meta-data/iam/security-credentials/role") {
        return http_answer(200, R"({"AccessKeyId":"AKIDIMDS","SecretAccessKey":"s","Token":"t","Expiration":"2099-01-01T00:00:00Z"})");
      }
      return http_answer(404, "");
    });
    unsetenv("AWS_EC2_METADATA_DISABLED");
    setenv("AWS_EC2_METADATA_SERVICE_ENDPOINT", metadata.url("").c_str(), 1);
    auto signed_request = sign_request(aws_auth, request_to("https://example.com/"));
    if (!report(signed_request.has_value(), "signed")) return false;
    return report(signed_request->header_values("authorization")[0].find("AKIDIMDS/") != std::string_view::npos, "key") &&
           report(metadata.requests().size() == 3, "token, role, credentials");
  });
}

TEST(SignRequestTest, ContainerCredentialsOnlyOverLocalPlainHttp) {
  EXPECT_IN_CHILD({
    LoopbackServer container([](const SeenRequest& seen) {
      if (seen.values("authorization") != std::vector<std::string>{"container-token"}) return http_answer(403, "");
      return http_answer(200, R"({"AccessKeyId":"AKIDECS","SecretAccessKey":"s","Token":"t"})");
    });
    setenv("AWS_CONTAINER_CREDENTIALS_FULL_URI", container.url("/creds").c_str(), 1);
    setenv("AWS_CONTAINER_AUTHORIZATION_TOKEN", "container-token", 1);
    auto local = sign_request(aws_auth, request_to("https://example.com/"));
    if (!report(local.has_value(), "signed")) return false;
    return report(local->header_values("authorization")[0].find("AKIDECS/") != std::string_view::npos, "key");
  });
  EXPECT_IN_CHILD({
    // Refused before any request: the host is neither loopback nor link-local.
    setenv("AWS_CONTAINER_CREDENTIALS_FULL_URI", "http://example.com/creds", 1);
    const auto remote = sign_request(aws_auth, request_to("https://example.com/"));
    return report(!remote && remote.error() == "Failed to sign request body", "refused");
  });
}

std::string public_and_private_pem(std::string& public_pem) {
  const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_RSA_gen(2048), EVP_PKEY_free);
  const std::unique_ptr<BIO, decltype(&BIO_free)> private_bio(BIO_new(BIO_s_mem()), BIO_free);
  const std::unique_ptr<BIO, decltype(&BIO_free)> public_bio(BIO_new(BIO_s_mem()), BIO_free);
  PEM_write_bio_PrivateKey(private_bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  PEM_write_bio_PUBKEY(public_bio.get(), key.get());
  char* data = nullptr;
  const long private_length = BIO_get_mem_data(private_bio.get(), &data);
  std::string private_pem(data, static_cast<std::size_t>(private_length));
  const long public_length = BIO_get_mem_data(public_bio.get(), &data);
  public_pem.assign(data, static_cast<std::size_t>(public_length));
  return private_pem;
}

bool verify_rs256(const std::string& public_pem, const std::string& signed_part, const std::string& signature) {
  const std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(public_pem.data(), static_cast<int>(public_pem.size())), BIO_free);
  const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  return key && EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
         EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(signed_part.data()), signed_part.size()) == 1;
}

std::string form_value(const std::string& body, const std::string& key) {
  const std::size_t at = body.find(key + "=");
  if (at == std::string::npos) return {};
  const std::size_t start = at + key.size() + 1;
  return body.substr(start, body.find('&', start) - start);
}

TEST(SignRequestTest, GoogleServiceAccountTokenFromAVerifiedJwt) {
  EXPECT_IN_CHILD({
    std::string public_pem;
    const std::string private_pem = public_and_private_pem(public_pem);
    LoopbackServer token_server([&](const SeenRequest& seen) {
      const std::string jwt = form_value(seen.body, "assertion");
      const std::size_t last_dot = jwt.rfind('.');
      const auto signature = base64_decode(jwt.substr(last_dot + 1));
      if (!signature || !verify_rs256(public_pem, jwt.substr(0, last_dot), *signature)) {
        return http_answer(400, "{}");
      }
      return http_answer(200, R"({"access_token":"ya29.verified","expires_in":3599})");
    });
    const std::string path = std::string(std::getenv("HOME")) + "/sa.json";
    std::string key_json;
    types::append_json_string(key_json, private_pem);
    std::string uri_json;
    types::append_json_string(uri_json, token_server.url("/token"));
    std::ofstream(path) << R"({"type":"service_account","client_email":"sa@example.iam","private_key":)" << key_json
                        << R"(,"token_uri":)" << uri_json << "}";
    setenv("GOOGLE_APPLICATION_CREDENTIALS", path.c_str(), 1);
    auto signed_request = sign_request(gcp_auth, request_to("https://storage.example.com/"));
    if (!report(signed_request.has_value(), "signed")) return false;
    const auto again = sign_request(gcp_auth, request_to("https://storage.example.com/"));
    const ProvidersMade made = providers_made();
    return report(signed_request->header_values("authorization") == std::vector<std::string_view>{"Bearer ya29.verified"}, "bearer") &&
           report(!signed_request->has_header("x-amz-content-sha256"), "no AWS digest") &&
           report(made.google && !made.aws, "only the Google provider is made") &&
           report(again.has_value() && token_server.requests().size() == 1, "the token is kept for the next request");
  });
  EXPECT_IN_CHILD({
    setenv("GOOGLE_APPLICATION_CREDENTIALS", "/nonexistent/credentials.json", 1);
    const auto refused = sign_request(gcp_auth, request_to("https://storage.example.com/"));
    return report(!refused && refused.error() == "Failed to sign request body", "unreadable file");
  });
}

struct KeptTokenCase {
  const char* name;
  int expires_in;
  int threads;
  int most_fetches;
};

// A token is kept until shortly before it expires, also when several requests sign at once.
TEST(SignRequestTest, GoogleMetadataTokensAreKeptUntilShortlyBeforeExpiry) {
  const KeptTokenCase cases[] = {
      {"OneHour", 3600, 1, 1},
      {"AboutToExpire", 60, 1, 3},
      {"Concurrent", 3600, 8, 8},
  };
  for (const KeptTokenCase& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_IN_CHILD({
      LoopbackServer metadata([&](const SeenRequest&) {
        return http_answer(200, R"({"access_token":"ya29.metadata","expires_in":)" + std::to_string(row.expires_in) + "}");
      });
      setenv("GCE_METADATA_HOST", ("127.0.0.1:" + std::to_string(metadata.port())).c_str(), 1);
      std::atomic<int> signed_count{0};
      auto sign_three = [&] {
        for (int i = 0; i < 3; ++i) {
          if (sign_request(gcp_auth, request_to("https://storage.example.com/")).has_value()) ++signed_count;
        }
      };
      std::vector<std::thread> threads;
      for (int i = 0; i < row.threads; ++i) threads.emplace_back(sign_three);
      for (std::thread& thread : threads) thread.join();
      const int fetches = static_cast<int>(metadata.requests().size());
      return report(signed_count == 3 * row.threads, "all signed") &&
             report(fetches >= 1 && fetches <= row.most_fetches, std::to_string(fetches) + " fetches") &&
             report(row.expires_in > 300 || fetches == 3, "fetched for each request");
    });
  }
}

TEST(SignRequestTest, GoogleMetadataAndAzureSources) {
  EXPECT_IN_CHILD({
    LoopbackServer metadata([](const SeenRequest& seen) {
      if (seen.values("metadata-flavor") != std::vector<std::string>{"Google"}) return http_answer(403, "");
      return http_answer(200, R"({"access_token":"ya29.metadata","expires_in":100})");
    });
    setenv("GCE_METADATA_HOST", ("127.0.0.1:" + std::to_string(metadata.port())).c_str(), 1);
    auto signed_request = sign_request(gcp_auth, request_to("https://storage.example.com/"));
    return report(signed_request.has_value() &&
                      signed_request->header_values("authorization") == std::vector<std::string_view>{"Bearer ya29.metadata"},
                  "metadata token");
  });
  EXPECT_IN_CHILD({
    setenv("AZURE_STORAGE_ACCOUNT_NAME", "account", 1);
    setenv("AZURE_STORAGE_ACCOUNT_KEY", base64("key").c_str(), 1);
    auto signed_request = sign_request(azure_auth, request_to("https://account.blob.core.windows.net/c/b"));
    return report(signed_request.has_value() &&
                      signed_request->header_values("authorization")[0].starts_with("SharedKey account:") &&
                      !signed_request->has_header("x-amz-content-sha256"),
                  "shared key");
  });
  EXPECT_IN_CHILD({
    LoopbackServer imds([](const SeenRequest& seen) {
      if (seen.values("metadata") != std::vector<std::string>{"true"}) return http_answer(400, "");
      return http_answer(200, R"({"access_token":"managed"})");
    });
    setenv("AZURE_IMDS_ENDPOINT", imds.url("/metadata/identity/oauth2/token").c_str(), 1);
    auto signed_request = sign_request(azure_auth, request_to("https://account.blob.core.windows.net/c/b"));
    return report(signed_request.has_value() &&
                      signed_request->header_values("authorization") == std::vector<std::string_view>{"Bearer managed"},
                  "managed identity");
  });
}

struct RefusedEndpointCase {
  const char* name;
  std::function<void(const std::string& home)> set_up;
  const HttpConfigAuth* auth;
};

// A token endpoint receives a credential, so one that is neither https nor on this machine is
// refused before anything is sent. A proxy on 127.0.0.1 stands in for the world: a request that
// went out anyway would reach it, and it would even answer with a token.
TEST(SignRequestTest, TokenEndpointsOverPlainHttpAreRefused) {
  const std::string file_key = "GOOGLE_APPLICATION_CREDENTIALS";
  const RefusedEndpointCase cases[] = {
      {"ServiceAccount",
       [&](const std::string& home) {
         std::string public_pem;
         std::string key_json;
         types::append_json_string(key_json, public_and_private_pem(public_pem));
         testing::write_file(home + "/sa.json", R"({"type":"service_account","client_email":"e","private_key":)" +
                                                    key_json + R"(,"token_uri":"http://example.com/token"})");
         setenv(file_key.c_str(), (home + "/sa.json").c_str(), 1);
       },
       &gcp_auth},
      {"AuthorizedUser",
       [&](const std::string& home) {
         testing::write_file(home + "/user.json",
                             R"({"type":"authorized_user","client_id":"c","client_secret":"s",)"
                             R"("refresh_token":"r","token_uri":"http://example.com/token"})");
         setenv(file_key.c_str(), (home + "/user.json").c_str(), 1);
       },
       &gcp_auth},
      {"AzureAuthority",
       [](const std::string&) {
         setenv("AZURE_TENANT_ID", "tenant", 1);
         setenv("AZURE_CLIENT_ID", "client", 1);
         setenv("AZURE_CLIENT_SECRET", "secret", 1);
         setenv("AZURE_AUTHORITY_HOST", "http://example.com", 1);
       },
       &azure_auth},
  };
  for (const RefusedEndpointCase& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_IN_CHILD({
      LoopbackServer world([](const SeenRequest&) {
        return http_answer(200, R"({"access_token":"leaked","expires_in":3600})");
      });
      testing::set_proxy(world.url(""));
      row.set_up(std::getenv("HOME"));
      const auto refused = sign_request(*row.auth, request_to("https://storage.example.com/"));
      return report(!refused && refused.error() == "Failed to sign request body", "refused") &&
             report(world.requests().empty(), "nothing sent");
    });
  }
}

TEST(CredentialProviderTest, DebugFormsNameTheChainWithoutSecrets) {
  const CachedProvider<AwsCredentials> wrapper{std::shared_ptr<const AwsProvider>(make_aws_chain())};
  EXPECT_EQ(wrapper.debug_text(),
            "CachedProvider(DefaultCredentialsChain [EnvironmentVariableCredentialsProvider, "
            "ProfileFileCredentialsProvider, SsoCredentialsProvider, "
            "WebIdentityTokenCredentialsProvider, CredentialProcessProvider, "
            "EcsCredentialsProvider, ImdsCredentialsProvider])");
  EXPECT_EQ(make_azure_chain()->debug_text(),
            "AzureStorageCredentialChain [EnvironmentCredential, AzureCliCredential, "
            "ClientCertificateCredential, ClientSecretCredential, AzurePipelinesCredential, "
            "WorkloadIdentityCredential, ImdsManagedIdentityCredential]");
  // Making a chain by hand touches no process-wide slot.
  EXPECT_FALSE(providers_made().aws);
}

}  // namespace
}  // namespace qel::http

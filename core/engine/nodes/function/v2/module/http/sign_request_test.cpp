/*
 * Checks sign_request from end to end for AWS, Google and Azure: which source supplies the
 * credential, which headers result, and which error text a failure gives. Most cases run through
 * EXPECT_IN_CHILD, which clears the environment, runs the body in a child process and turns its
 * bool into an exit code. Inside the body, variables are set first, often pointing at a
 * LoopbackServer that plays the remote service, and then a request is signed and its headers are
 * compared. The provider slots are shared by the whole process, so cases that need different
 * sources use separate children.
 */
#include "core/engine/nodes/function/v2/module/http/sign_request.h"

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

#include "core/engine/nodes/function/v2/module/http/credential_provider.h"
#include "core/engine/nodes/function/v2/module/http/crypto.h"
#include "core/engine/nodes/function/v2/module/http/loopback_server.h"
#include "core/types/json/json_reader.h"
#include "core/types/json/json_writer.h"

namespace qel::engine::http {
namespace {

using testing::http_answer;
using testing::LoopbackServer;
using testing::SeenRequest;

constexpr const char* empty_sha256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// Every variable a credential chain reads, cleared so that nothing of the machine's own set-up
// takes part (and nothing reaches a real metadata service).
void clear_cloud_environment() {
  // A variable that a chain starts to read has to be added here, or the settings of the machine
  // running the tests would decide the outcome. The proxy variables are cleared in both spellings
  // so that requests to the fakes go to them directly.
  for (const char* name :
       {"AWS_ACCESS_KEY_ID", "AWS_SECRET_ACCESS_KEY", "AWS_SESSION_TOKEN", "AWS_PROFILE",
        "AWS_SHARED_CREDENTIALS_FILE", "AWS_CONFIG_FILE", "AWS_SSO_ENDPOINT", "AWS_ROLE_ARN",
        "AWS_ROLE_SESSION_NAME", "AWS_WEB_IDENTITY_TOKEN_FILE", "AWS_CONTAINER_CREDENTIALS_RELATIVE_URI",
        "AWS_CONTAINER_CREDENTIALS_FULL_URI", "AWS_CONTAINER_AUTHORIZATION_TOKEN",
        "AWS_CONTAINER_AUTHORIZATION_TOKEN_FILE", "ECS_CONTAINER_METADATA_URI",
        "AWS_EC2_METADATA_SERVICE_ENDPOINT", "AZBLOB_ACCOUNT_NAME", "AZURE_STORAGE_ACCOUNT_NAME",
        "AZBLOB_ACCOUNT_KEY", "AZURE_STORAGE_ACCOUNT_KEY", "AZURE_STORAGE_SAS_TOKEN",
        "AZURE_STORAGE_BEARER_TOKEN", "AZURE_TENANT_ID", "AZURE_CLIENT_ID", "AZURE_CLIENT_SECRET",
        "AZURE_CLIENT_CERTIFICATE_PATH", "AZURE_AUTHORITY_HOST", "AZURE_FEDERATED_TOKEN_FILE",
        "AZURE_OBJECT_ID", "AZURE_MSI_RES_ID", "AZURE_MSI_SECRET", "AZBLOB_ENDPOINT",
        "GOOGLE_APPLICATION_CREDENTIALS", "GOOGLE_SCOPE", "XDG_CONFIG_HOME", "APPDATA",
        "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"}) {
    unsetenv(name);
  }
  // Tests that want the AWS metadata member must unset this again, as
  // InstanceMetadataWithSessionToken does.
  setenv("AWS_EC2_METADATA_DISABLED", "true", 1);
  // Closed loopback ports: the metadata members find nobody there.
  setenv("GCE_METADATA_HOST", "127.0.0.1:9", 1);
  setenv("AZURE_IMDS_ENDPOINT", "http://127.0.0.1:9/metadata/identity/oauth2/token", 1);
  // mkdtemp writes the final name over the X characters, so this has to be a writable array and
  // not a pointer to a literal. The new directory is empty, so a lookup of ~/.aws/credentials
  // finds nothing.
  char home[] = "/tmp/qel-http-home-XXXXXX";
  if (mkdtemp(home) != nullptr) setenv("HOME", home, 1);
}

// The providers are made once per process: each case runs in a fresh run of this binary.
class SignRequestTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The body is a lambda of its own, so its LoopbackServer objects are destroyed and their threads
// joined before std::exit, which would not unwind them. Just the exit code reaches the parent, so
// the body has to return its verdict and not rely on EXPECT macros. The body is also a macro
// argument: a comma outside parentheses would split it in two, so declarations like "int a, b;" do
// not work there.
#define EXPECT_IN_CHILD(body)                                                \
  EXPECT_EXIT(                                                               \
      {                                                                      \
        clear_cloud_environment();                                           \
        const bool passed = [&]() -> bool { body }();                        \
        std::filesystem::remove_all(std::getenv("HOME"));                    \
        std::exit(passed ? 0 : 1);                                           \
      },                                                                     \
      ::testing::ExitedWithCode(0), "")

// The method follows from the body: empty gives GET, anything else POST. value() throws on a URL
// that does not parse, so callers must pass a valid one.
HttpRequest request_to(const std::string& url, std::string body = {}) {
  HttpRequest request;
  request.method = body.empty() ? "GET" : "POST";
  request.url = parse_url(url).value();
  request.body = std::move(body);
  return request;
}

// Returns `ok` unchanged so that checks can be joined with &&; the first failing one ends the
// chain and is the one named on stderr, which googletest shows when the child's exit code is
// wrong.
bool report(bool ok, const std::string& what) {
  if (!ok) std::cerr << "failed: " << what << "\n";
  return ok;
}

// The alternative held in the config selects the provider; the tests below confirm through
// providers_made() that signing for one cloud does not create another's.
const HttpConfigAuth aws_auth{AwsIamAuth{"eu-west-1", "execute-api"}};
const HttpConfigAuth gcp_auth{GcpIamAuth{"storage"}};
const HttpConfigAuth azure_auth{AzureIamAuth{}};

// The POST starts with a made-up digest header, so the size check shows that signing replaces it
// instead of adding a second one. The GET has no body and must still carry a digest, that of empty
// input. providers_made() is read before aws_provider() is called directly, so it reflects what
// signing alone created. The last check compares addresses: both calls must give the same provider
// object.
TEST_F(SignRequestTest, AwsKeysFromTheEnvironmentSignTheBodyDigest) {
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

// The first three calls find no credentials: the home directory is empty, AWS metadata is disabled
// and the other metadata addresses are closed ports. The AWS keys are set only afterwards, in the
// same process, so the loopback success also shows that an earlier failed lookup is not held on
// to. The plain http case fails although keys are now present, so its cause is the URL.
TEST_F(SignRequestTest, NoCredentialsAndPlainHttpFailWithTheSignersText) {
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

// The default section comes first with different keys, so a reader that ignored AWS_PROFILE would
// sign with AKIDDEFAULT. The session token must travel in a header of its own.
TEST_F(SignRequestTest, SharedCredentialsFileOfAProfile) {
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

// The fake enforces the protocol: no session token without the lifetime header, 401 without the
// token, 404 for unknown targets. The role name is served with a newline, so it must be trimmed to
// reach the last target. Three requests are expected: PUT token, GET role list, GET credentials.
TEST_F(SignRequestTest, InstanceMetadataWithSessionToken) {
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

// The fake does not look at the path; what it checks is that the token variable arrives unchanged
// in the authorization header.
TEST_F(SignRequestTest, ContainerCredentialsOnlyOverLocalPlainHttp) {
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
  // A second child, because the first has already made its AWS provider. Instance metadata stays
  // disabled here, so no later member of the chain could supply a key and hide the refusal.
  EXPECT_IN_CHILD({
    // Refused before any request: the host is neither loopback nor link-local.
    setenv("AWS_CONTAINER_CREDENTIALS_FULL_URI", "http://example.com/creds", 1);
    const auto remote = sign_request(aws_auth, request_to("https://example.com/"));
    return report(!remote && remote.error() == "Failed to sign request body", "refused");
  });
}

// Makes a new 2048-bit RSA key on each call, so no private key has to be kept in the sources. The
// private PEM is returned without a passphrase and the matching public one is written to
// `public_pem`.
std::string public_and_private_pem(std::string& public_pem) {
  const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_RSA_gen(2048), EVP_PKEY_free);
  const std::unique_ptr<BIO, decltype(&BIO_free)> private_bio(BIO_new(BIO_s_mem()), BIO_free);
  const std::unique_ptr<BIO, decltype(&BIO_free)> public_bio(BIO_new(BIO_s_mem()), BIO_free);
  PEM_write_bio_PrivateKey(private_bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  PEM_write_bio_PUBKEY(public_bio.get(), key.get());
  char* data = nullptr;
  // `data` points into memory that the BIO owns and that has no terminating zero, so the text is
  // copied by length before the BIO is freed.
  const long private_length = BIO_get_mem_data(private_bio.get(), &data);
  std::string private_pem(data, static_cast<std::size_t>(private_length));
  const long public_length = BIO_get_mem_data(public_bio.get(), &data);
  public_pem.assign(data, static_cast<std::size_t>(public_length));
  return private_pem;
}

// `signature` must be the raw bytes, already decoded from base64. A PEM that cannot be read leaves
// `key` null and gives false. The results are compared with 1 because OpenSSL may report failure
// as 0 or as a negative number.
bool verify_rs256(const std::string& public_pem, const std::string& signed_part, const std::string& signature) {
  const std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(public_pem.data(), static_cast<int>(public_pem.size())), BIO_free);
  const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  return key && EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
         EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(signed_part.data()), signed_part.size()) == 1;
}

// Returns the value as sent, without percent-decoding. In "grant_type=x&assertion=a.b.c" the key
// "assertion" is found at 13 and its value starts at 13 + 9 + 1 = 23. With no '&' after it the
// length becomes huge, and substr stops at the end of the body.
std::string form_value(const std::string& body, const std::string& key) {
  const std::size_t at = body.find(key + "=");
  if (at == std::string::npos) return {};
  const std::size_t start = at + key.size() + 1;
  return body.substr(start, body.find('&', start) - start);
}

// The key file holds a private key made for this run and a token_uri that leads to the local
// server, which hands out the token only for a JWT signed with that key. The PEM has line breaks,
// so it goes through append_json_string to become a valid JSON string.
TEST_F(SignRequestTest, GoogleServiceAccountTokenFromAVerifiedJwt) {
  EXPECT_IN_CHILD({
    std::string public_pem;
    const std::string private_pem = public_and_private_pem(public_pem);
    LoopbackServer token_server([&](const SeenRequest& seen) {
      const std::string jwt = form_value(seen.body, "assertion");
      // A JWT is "header.payload.signature" and the signature covers the first two parts with the
      // dot between them, so the split is at the last dot.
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
    const ProvidersMade made = providers_made();
    return report(signed_request->header_values("authorization") == std::vector<std::string_view>{"Bearer ya29.verified"}, "bearer") &&
           report(!signed_request->has_header("x-amz-content-sha256"), "no AWS digest") &&
           report(made.google && !made.aws, "only the Google provider is made");
  });
  // The metadata host is a closed port in this child, so no token can come from there in place of
  // the unreadable file.
  EXPECT_IN_CHILD({
    setenv("GOOGLE_APPLICATION_CREDENTIALS", "/nonexistent/credentials.json", 1);
    const auto refused = sign_request(gcp_auth, request_to("https://storage.example.com/"));
    return report(!refused && refused.error() == "Failed to sign request body", "unreadable file");
  });
}

TEST_F(SignRequestTest, GoogleMetadataAndAzureSources) {
  EXPECT_IN_CHILD({
    LoopbackServer metadata([](const SeenRequest& seen) {
      // The metadata service expects this header on requests, and the fake refuses those without
      // it, so a returned token proves that it was sent.
      if (seen.values("metadata-flavor") != std::vector<std::string>{"Google"}) return http_answer(403, "");
      return http_answer(200, R"({"access_token":"ya29.metadata","expires_in":100})");
    });
    setenv("GCE_METADATA_HOST", ("127.0.0.1:" + std::to_string(metadata.port())).c_str(), 1);
    auto signed_request = sign_request(gcp_auth, request_to("https://storage.example.com/"));
    return report(signed_request.has_value() &&
                      signed_request->header_values("authorization") == std::vector<std::string_view>{"Bearer ya29.metadata"},
                  "metadata token");
  });
  // The account key is configured in base64, so the test encodes its bytes first. Name and key
  // together make the environment member choose the shared key, and the account name shows up in
  // the authorization header.
  EXPECT_IN_CHILD({
    setenv("AZURE_STORAGE_ACCOUNT_NAME", "account", 1);
    setenv("AZURE_STORAGE_ACCOUNT_KEY", base64("key").c_str(), 1);
    auto signed_request = sign_request(azure_auth, request_to("https://account.blob.core.windows.net/c/b"));
    return report(signed_request.has_value() &&
                      signed_request->header_values("authorization")[0].starts_with("SharedKey account:") &&
                      !signed_request->has_header("x-amz-content-sha256"),
                  "shared key");
  });
  // With no storage, tenant or client variables set, the first two members of the Azure chain give
  // nothing and the managed identity member is reached. Its answer has no lifetime, which
  // bearer_from accepts.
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

// Needs no child process, because no credentials are asked for. The last check relies on the other
// tests doing their signing in children: one that signed in this process before it would have
// filled the AWS slot. The expected text fixes the names and the order of the members, so a change
// to make_aws_chain has to be matched here.
TEST(CredentialProviderTest, DebugFormsNameTheChainWithoutSecrets) {
  const CachedProvider<AwsCredentials> wrapper{std::shared_ptr<const AwsProvider>(make_aws_chain())};
  EXPECT_EQ(wrapper.debug_text(),
            "CachedProvider(DefaultCredentialsChain [EnvironmentVariableCredentialsProvider, "
            "ProfileFileCredentialsProvider, EcsCredentialsProvider, ImdsCredentialsProvider])");
  // Making a chain by hand touches no process-wide slot.
  EXPECT_FALSE(providers_made().aws);
}

}  // namespace
}  // namespace qel::engine::http

// The members of the AWS chain one by one, against fakes on 127.0.0.1: each case in a child
// process with a cleared environment, whatever would leave the machine going to a loopback
// proxy ("the world") that counts what reached it.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "core/http/aws_chain_support.h"
#include "core/http/credential_test_support.h"
#include "core/http/crypto.h"
#include "core/http/loopback_server.h"
#include "core/http/url.h"

namespace qel::http {
namespace {

using testing::home;
using testing::http_answer;
using testing::LoopbackServer;
using testing::report;
using testing::SeenRequest;
using testing::write_file;

// The key id of a credential, or the outcome's error or "none".
std::string key_of(const AwsProvider::Outcome& outcome) {
  if (!outcome) return "error: " + outcome.error().text;
  if (!*outcome) return "none";
  return (*outcome)->access_key_id;
}

using MemberFactory = std::unique_ptr<AwsProvider> (*)();

struct LocalEndpointCase {
  const char* name;
  MemberFactory member;
  const char* variable;
  const char* value;
  bool reaches_out;  // false: refused before anything is sent
};

// Instance metadata and container credentials come over plain http only from this machine or
// the link-local network; https endpoints may be anywhere.
TEST(AwsChainTest, MetadataEndpointsOverPlainHttpMustBeLocal) {
  const LocalEndpointCase cases[] = {
      {"ImdsRemoteHost", make_aws_instance_metadata_member, "AWS_EC2_METADATA_SERVICE_ENDPOINT", "http://example.com", false},
      {"ImdsPrivateNetwork", make_aws_instance_metadata_member, "AWS_EC2_METADATA_SERVICE_ENDPOINT", "http://10.0.0.1", false},
      {"ImdsLinkLocal", make_aws_instance_metadata_member, "AWS_EC2_METADATA_SERVICE_ENDPOINT", "http://169.254.169.254", true},
      {"ImdsLinkLocalIpv6", make_aws_instance_metadata_member, "AWS_EC2_METADATA_SERVICE_ENDPOINT", "http://[fe80::1]", true},
      {"ImdsHttps", make_aws_instance_metadata_member, "AWS_EC2_METADATA_SERVICE_ENDPOINT", "https://imds.example.com", true},
      {"ContainerRemoteHost", make_aws_container_member, "AWS_CONTAINER_CREDENTIALS_FULL_URI", "http://example.com/creds", false},
      // The relative form is checked as the URL it makes: it cannot smuggle in another host.
      {"ContainerRelativeToAnotherHost", make_aws_container_member, "AWS_CONTAINER_CREDENTIALS_RELATIVE_URI", "@example.com/creds", false},
      {"ContainerRelative", make_aws_container_member, "AWS_CONTAINER_CREDENTIALS_RELATIVE_URI", "/v2/creds", true},
      {"ContainerHttps", make_aws_container_member, "AWS_CONTAINER_CREDENTIALS_FULL_URI", "https://creds.example.com/", true},
  };
  for (const LocalEndpointCase& row : cases) {
    SCOPED_TRACE(row.name);
    QEL_EXPECT_IN_CHILD({
      LoopbackServer world([](const SeenRequest&) { return http_answer(403, ""); });
      testing::set_proxy(world.url(""));
      unsetenv("AWS_EC2_METADATA_DISABLED");
      setenv(row.variable, row.value, 1);
      const auto outcome = row.member()->provide(SigningContext());
      if (!row.reaches_out) {
        return report(!outcome, "refused: " + key_of(outcome)) && report(world.requests().empty(), "nothing sent");
      }
      return report(!world.requests().empty(), "asked the endpoint") && report(key_of(outcome) != "AKID", "no key");
    });
  }
}

// A fake instance metadata service that hands out numbered session tokens and counts them.
struct FakeImds {
  std::atomic<int> tokens{0};
  std::atomic<int> revoked_up_to{0};  // tokens numbered this or lower are refused with 401
  LoopbackServer server{[this](const SeenRequest& seen) {
    if (seen.method == "PUT" && seen.target == "/latest/api/token") {
      return http_answer(200, "token-" + std::to_string(++tokens));
    }
    const auto token = seen.values("x-aws-ec2-metadata-token");
    if (token.empty() || token[0].substr(0, 6) != "token-" ||
        std::stoi(token[0].substr(6)) <= revoked_up_to) {
      return http_answer(401, "");
    }
    if (seen.target == "/latest/meta-data/iam/security-credentials/") return http_answer(200, "role\n");
    return http_answer(200, R"({"AccessKeyId":"AKIDIMDS","SecretAccessKey":"s","Token":"t"})");
  }};
};

TEST(AwsChainTest, InstanceMetadataKeepsItsSessionToken) {
  QEL_EXPECT_IN_CHILD({
    FakeImds imds;
    unsetenv("AWS_EC2_METADATA_DISABLED");
    setenv("AWS_EC2_METADATA_SERVICE_ENDPOINT", imds.server.url("").c_str(), 1);
    const auto member = make_aws_instance_metadata_member();
    const SigningContext context;
    const bool first = report(key_of(member->provide(context)) == "AKIDIMDS", "first") &&
                       report(key_of(member->provide(context)) == "AKIDIMDS", "second") &&
                       report(imds.tokens == 1, "one session token for both");
    // A revoked token is refused once, then a fresh one serves.
    imds.revoked_up_to = 1;
    return first && report(key_of(member->provide(context)) == "AKIDIMDS", "after revocation") &&
           report(imds.tokens == 2, "a fresh token") &&
           report(key_of(member->provide(context)) == "AKIDIMDS", "kept again") && report(imds.tokens == 2, "kept");
  });
}

// The SSO portal: the role's credentials for the cached access token, account and role.
LoopbackServer sso_portal() {
  return LoopbackServer([](const SeenRequest& seen) {
    if (seen.values("x-amz-sso_bearer_token") != std::vector<std::string>{"sso-access"} ||
        seen.target != "/federation/credentials?account_id=111122223333&role_name=Read+Only") {
      return http_answer(403, "{}");
    }
    return http_answer(200, R"({"roleCredentials":{"accessKeyId":"AKIDSSO","secretAccessKey":"s",)"
                            R"("sessionToken":"t","expiration":4102444800000}})");
  });
}

void write_sso_token(const std::string& cache_key, const std::string& expires_at) {
  const std::string folder = home() + "/.aws/sso/cache";
  std::filesystem::create_directories(folder);
  write_file(folder + "/" + lower_hex(sha1_bytes(cache_key)) + ".json",
             R"({"accessToken":"sso-access","expiresAt":")" + expires_at + R"("})");
}

struct SsoCase {
  const char* name;
  const char* config;
  const char* cache_key;   // the token cache's file is named after it; null: no cache file
  const char* expires_at;
  const char* key;
};

TEST(AwsChainTest, SingleSignOnProfiles) {
  const SsoCase cases[] = {
      {"Session",
       "[profile dev]\nsso_session = corp\nsso_account_id = 111122223333\nsso_role_name = Read Only\n"
       "[sso-session corp]\nsso_start_url = https://corp.awsapps.com/start\nsso_region = eu-west-1\n",
       "corp", "2099-01-01T00:00:00Z", "AKIDSSO"},
      {"StartUrlForm",
       "[profile dev]\nsso_start_url = https://corp.awsapps.com/start\nsso_region = eu-west-1\n"
       "sso_account_id = 111122223333\nsso_role_name = Read Only\n",
       "https://corp.awsapps.com/start", "2099-01-01T00:00:00UTC", "AKIDSSO"},
      {"Expired",
       "[profile dev]\nsso_session = corp\nsso_account_id = 111122223333\nsso_role_name = Read Only\n"
       "[sso-session corp]\nsso_region = eu-west-1\n",
       "corp", "2001-01-01T00:00:00Z",
       "error: the SSO token has expired: log in to the SSO session again"},
      {"NotLoggedIn",
       "[profile dev]\nsso_session = corp\nsso_account_id = 1\nsso_role_name = r\n"
       "[sso-session corp]\nsso_region = eu-west-1\n",
       nullptr, nullptr, "error: no SSO token: log in to the SSO session first"},
      {"Incomplete", "[profile dev]\nsso_session = corp\n", nullptr, nullptr,
       "error: the SSO profile needs sso_account_id and sso_role_name"},
      {"NoSsoProfile", "[profile dev]\nregion = eu-west-1\n", nullptr, nullptr, "none"},
      {"OtherProfile", "[profile other]\nsso_session = corp\n", nullptr, nullptr, "none"},
  };
  for (const SsoCase& row : cases) {
    SCOPED_TRACE(row.name);
    QEL_EXPECT_IN_CHILD({
      LoopbackServer portal = sso_portal();
      write_file(home() + "/config", row.config);
      setenv("AWS_CONFIG_FILE", (home() + "/config").c_str(), 1);
      setenv("AWS_PROFILE", "dev", 1);
      setenv("AWS_SSO_ENDPOINT", portal.url("").c_str(), 1);
      if (row.cache_key != nullptr) write_sso_token(row.cache_key, row.expires_at);
      const std::string key = key_of(make_aws_sso_member()->provide(SigningContext()));
      return report(key == row.key, key);
    });
  }
}

// STS as a fake: it checks the exchange's form and answers in STS's XML.
LoopbackServer fake_sts() {
  return LoopbackServer([](const SeenRequest& seen) {
    const bool expected = seen.method == "POST" &&
                          seen.body.find("Action=AssumeRoleWithWebIdentity&Version=2011-06-15&") == 0 &&
                          seen.body.find("&RoleArn=arn%3Aaws%3Aiam%3A%3A1%3Arole%2Fapp&") != std::string::npos &&
                          seen.body.find("&RoleSessionName=job-7&") != std::string::npos &&
                          seen.body.ends_with("&WebIdentityToken=eyJ.token");
    if (!expected) return http_answer(400, "<Error/>");
    return http_answer(200,
                       "<AssumeRoleWithWebIdentityResponse><AssumeRoleWithWebIdentityResult>"
                       "<Credentials><AccessKeyId>AKIDSTS</AccessKeyId><SecretAccessKey>s</SecretAccessKey>"
                       "<SessionToken>a&amp;b&#x3D;</SessionToken><Expiration>2099-01-01T00:00:00Z</Expiration>"
                       "</Credentials></AssumeRoleWithWebIdentityResult></AssumeRoleWithWebIdentityResponse>");
  });
}

TEST(AwsChainTest, WebIdentityTokenExchangedAtSts) {
  QEL_EXPECT_IN_CHILD({
    LoopbackServer sts = fake_sts();
    write_file(home() + "/token", "eyJ.token\n");
    setenv("AWS_ROLE_ARN", "arn:aws:iam::1:role/app", 1);
    setenv("AWS_ROLE_SESSION_NAME", "job-7", 1);
    const auto member = make_aws_web_identity_member(sts.url("/"));
    const bool unset = report(key_of(member->provide(SigningContext())) == "none", "no token file named");
    setenv("AWS_WEB_IDENTITY_TOKEN_FILE", (home() + "/token").c_str(), 1);
    const auto outcome = member->provide(SigningContext());
    const bool exchanged = report(key_of(outcome) == "AKIDSTS", key_of(outcome)) &&
                           report((*outcome)->session_token->expose() == "a&b=", "entities decoded") &&
                           report((*outcome)->expiry.has_value(), "expiry");
    setenv("AWS_ROLE_ARN", "arn:aws:iam::1:role/other", 1);
    const bool refused = report(key_of(member->provide(SigningContext())) ==
                                    "error: STS refused the web identity token with status 400",
                                "refused");
    setenv("AWS_WEB_IDENTITY_TOKEN_FILE", (home() + "/missing").c_str(), 1);
    return unset && exchanged && refused &&
           report(key_of(member->provide(SigningContext())) == "error: the web identity token file cannot be read",
                  "unreadable file");
  });
}

struct StsEndpointCase {
  const char* region;  // null: unset
  const char* mode;
  const char* target;
};

// Without an override the exchange goes to STS of the region (through the world proxy here,
// which refuses the tunnel).
TEST(AwsChainTest, WebIdentityUsesTheRegionalStsUnlessLegacy) {
  const StsEndpointCase cases[] = {
      {"eu-west-1", nullptr, "sts.eu-west-1.amazonaws.com:443"},
      {"cn-north-1", "regional", "sts.cn-north-1.amazonaws.com.cn:443"},
      {"eu-west-1", "legacy", "sts.amazonaws.com:443"},
      {nullptr, nullptr, "sts.amazonaws.com:443"},
      {"evil.com/x?", nullptr, "sts.amazonaws.com:443"},
  };
  for (const StsEndpointCase& row : cases) {
    SCOPED_TRACE(row.target);
    QEL_EXPECT_IN_CHILD({
      LoopbackServer world([](const SeenRequest&) { return http_answer(403, ""); });
      testing::set_proxy(world.url(""));
      write_file(home() + "/token", "t");
      setenv("AWS_WEB_IDENTITY_TOKEN_FILE", (home() + "/token").c_str(), 1);
      setenv("AWS_ROLE_ARN", "arn:aws:iam::1:role/app", 1);
      if (row.region != nullptr) setenv("AWS_REGION", row.region, 1);
      if (row.mode != nullptr) setenv("AWS_STS_REGIONAL_ENDPOINTS", row.mode, 1);
      const auto outcome = make_aws_web_identity_member()->provide(SigningContext());
      const auto seen = world.requests();
      return report(!outcome, "no credentials") &&
             report(seen.size() == 1 && seen[0].method == "CONNECT" && seen[0].target == row.target,
                    seen.empty() ? "nothing" : seen[0].target);
    });
  }
}

struct ProcessCase {
  const char* name;
  const char* script;  // the command's body; its arguments are "$@"
  const char* entry;   // the credential_process value; TOOL is the script's path
  const char* key;
};

TEST(AwsChainTest, CredentialProcessOfTheProfile) {
  const ProcessCase cases[] = {
      {"Answer",
       R"(printf '{"Version":1,"AccessKeyId":"%s","SecretAccessKey":"s","SessionToken":"t","Expiration":"2099-01-01T00:00:00Z"}' "$1$2")",
       "'TOOL' 'AKID PROC' \"$HOME\"", "AKID PROC$HOME"},
      {"WithoutExpiration", R"(printf '{"Version":1,"AccessKeyId":"AKIDP","SecretAccessKey":"s"}')", "'TOOL'", "AKIDP"},
      {"Failed", "echo '{}'; exit 3", "'TOOL'", "error: the credential process exited with 3"},
      {"NotJson", "echo 'secret: yes'", "'TOOL'", "error: the credential process wrote no JSON"},
      {"OtherVersion", R"(printf '{"Version":2,"AccessKeyId":"A","SecretAccessKey":"s"}')", "'TOOL'",
       "error: the credential process wrote an unknown Version"},
      {"Expired",
       R"(printf '{"Version":1,"AccessKeyId":"A","SecretAccessKey":"s","Expiration":"2001-01-01T00:00:00Z"}')",
       "'TOOL'", "error: the credential process wrote expired credentials"},
      {"Missing", "true", "/nonexistent/tool", "error: the credential process cannot be run"},
      {"UnclosedQuote", "true", "'TOOL", "error: credential_process has an unclosed quote"},
      {"NoEntry", "true", nullptr, "none"},
  };
  for (const ProcessCase& row : cases) {
    SCOPED_TRACE(row.name);
    QEL_EXPECT_IN_CHILD({
      // A path with a blank, so that only quoting keeps it one word.
      std::filesystem::create_directories(home() + "/my tools");
      const std::string tool = home() + "/my tools/cred";
      write_file(tool, std::string("#!/bin/sh\n") + row.script + "\n", true);
      std::string config = "[profile dev]\nregion = eu-west-1\n";
      if (row.entry != nullptr) {
        std::string entry = row.entry;
        if (const std::size_t at = entry.find("TOOL"); at != std::string::npos) entry.replace(at, 4, tool);
        config += "credential_process = " + entry + "\n";
      }
      write_file(home() + "/config", config);
      setenv("AWS_CONFIG_FILE", (home() + "/config").c_str(), 1);
      setenv("AWS_PROFILE", "dev", 1);
      const std::string key = key_of(make_aws_process_member()->provide(SigningContext()));
      return report(key == row.key, key);
    });
  }
}

}  // namespace
}  // namespace qel::http

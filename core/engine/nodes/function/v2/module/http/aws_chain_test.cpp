// The members of the AWS chain one by one, against fakes on 127.0.0.1: each case in a child
// process with a cleared environment, whatever would leave the machine going to a loopback
// proxy ("the world") that counts what reached it.

#include <gtest/gtest.h>

#include <atomic>

#include "core/engine/nodes/function/v2/module/http/aws_chain_support.h"
#include "core/engine/nodes/function/v2/module/http/credential_test_support.h"
#include "core/engine/nodes/function/v2/module/http/loopback_server.h"
#include "core/engine/nodes/function/v2/module/http/url.h"

namespace qel::engine::http {
namespace {

using testing::http_answer;
using testing::LoopbackServer;
using testing::report;
using testing::SeenRequest;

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

}  // namespace
}  // namespace qel::engine::http

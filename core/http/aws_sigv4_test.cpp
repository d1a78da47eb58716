#include "core/http/aws_sigv4.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/http/crypto.h"

namespace qel::http {
namespace {

// The credentials, scope and time of AWS's published Signature Version 4 test suite.
AwsCredentials example_credentials() {
  return {"AKIDEXAMPLE", Secret("wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY"), std::nullopt,
          std::nullopt};
}
const AwsSigningScope example_scope{"us-east-1", "service"};
const Clock::time_point example_time = Clock::from_time_t(1440938160);  // 2015-08-30T12:36:00Z

HttpRequest example_request(std::string method, std::string_view url_text) {
  HttpRequest request;
  request.method = std::move(method);
  request.url = parse_url(url_text).value();
  request.headers = {{"host", "example.amazonaws.com"}, {"x-amz-date", "20150830T123600Z"}};
  return request;
}

TEST(AwsSigV4Test, MatchesThePublishedSuite) {
  struct Case {
    const char* name;
    const char* method;
    const char* url;
    const char* canonical_request_hash;
    const char* signature;
  };
  const std::vector<Case> cases = {
      {"get-vanilla", "GET", "https://example.amazonaws.com/",
       "bb579772317eb040ac9ed261061d46c1f17a8133879d6129b6e1c25292927e63",
       "5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31"},
      {"get-vanilla-query-order-key-case", "GET",
       "https://example.amazonaws.com/?Param2=value2&Param1=value1",
       "816cd5b414d056048ba4f7c5386d6e0533120fb1fcfa93762cf0fc39e2cf19e0",
       "b97d918cfa904a5beff61c982a1b6f458b799221646efd99d3219ec94cdf2500"},
      {"post-vanilla", "POST", "https://example.amazonaws.com/",
       "553f88c9e4d10fc9e109e2aeb65f030801b70c2f6468faca261d401ae622fc87",
       "5da7c1a2acd57cee7505fc6676e4e544621c30862966e37dddb68e92efbe5d6b"},
  };
  for (const Case& row : cases) {
    const HttpRequest request = example_request(row.method, row.url);
    const AwsSignatureParts parts =
        aws_signature_parts(request, example_credentials(), example_scope, example_time);
    EXPECT_EQ(lower_hex(sha256(parts.canonical_request)), row.canonical_request_hash) << row.name;
    EXPECT_EQ(parts.signed_headers, "host;x-amz-date") << row.name;
    EXPECT_EQ(parts.signature, row.signature) << row.name;
  }
}

TEST(AwsSigV4Test, CanonicalRequestOfGetVanilla) {
  const AwsSignatureParts parts =
      aws_signature_parts(example_request("GET", "https://example.amazonaws.com/"),
                          example_credentials(), example_scope, example_time);
  EXPECT_EQ(parts.canonical_request,
            "GET\n/\n\nhost:example.amazonaws.com\nx-amz-date:20150830T123600Z\n\n"
            "host;x-amz-date\n"
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(parts.string_to_sign,
            "AWS4-HMAC-SHA256\n20150830T123600Z\n20150830/us-east-1/service/aws4_request\n"
            "bb579772317eb040ac9ed261061d46c1f17a8133879d6129b6e1c25292927e63");
}

// The signing-key derivation example of AWS's documentation.
TEST(AwsSigV4Test, DerivesTheDocumentedSigningKey) {
  EXPECT_EQ(lower_hex(aws_signing_key("wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY", "20150830",
                                      {"us-east-1", "iam"})),
            "c4afb1cc5771d871763a393e44b703571b55cc28424d1a5e86da6ed3c154a4b9");
}

TEST(AwsSigV4Test, SignsHeadersAndCanonicalForms) {
  HttpRequest request;
  request.method = "GET";
  request.url = parse_url("https://example.amazonaws.com/a/./b/../c%20d?b=2&a=x+y&a=1").value();
  request.headers = {{"x-amz-content-sha256", "abc"}, {"my-header", "  a   b  "},
                     {"my-header", "c"},                {"user-agent", "curl"}};
  AwsCredentials credentials = example_credentials();
  credentials.session_token = Secret("session-token");
  sign_aws_v4(request, credentials, example_scope, example_time);

  const AwsSignatureParts parts =
      aws_signature_parts(request, credentials, example_scope, example_time);
  EXPECT_EQ(parts.canonical_request,
            "GET\n/a/c%2520d\na=1&a=x%20y&b=2\n"
            "host:example.amazonaws.com\nmy-header:a b,c\nx-amz-content-sha256:abc\n"
            "x-amz-date:20150830T123600Z\nx-amz-security-token:session-token\n\n"
            "host;my-header;x-amz-content-sha256;x-amz-date;x-amz-security-token\nabc");
  const auto authorization = request.header_values("authorization");
  ASSERT_EQ(authorization.size(), 1u);
  EXPECT_EQ(authorization[0],
            "AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, "
            "SignedHeaders=host;my-header;x-amz-content-sha256;x-amz-date;x-amz-security-token, "
            "Signature=" + parts.signature);
}

TEST(AwsSigV4Test, DebugFormsHideSecrets) {
  AwsCredentials credentials = example_credentials();
  credentials.session_token = Secret("session-token");
  const std::string text = credentials.debug_text();
  EXPECT_NE(text.find("AKIDEXAMPLE"), std::string::npos);
  EXPECT_EQ(text.find("wJalr"), std::string::npos);
  EXPECT_EQ(text.find("session-token"), std::string::npos);
  std::ostringstream out;
  out << credentials.secret_access_key;
  EXPECT_EQ(out.str(), "** redacted **");
}

}  // namespace
}  // namespace qel::http

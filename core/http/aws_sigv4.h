#pragma once

// AWS Signature Version 4 in the Authorization header.

#include <string>
#include <string_view>

#include "core/http/credentials.h"
#include "core/http/http_request.h"

namespace qel::http {

struct AwsSigningScope {
  std::string region;
  std::string service;
};

// The parts of a signature, kept apart so that each step can be checked on its own.
struct AwsSignatureParts {
  std::string canonical_request;
  std::string string_to_sign;
  std::string signed_headers;
  std::string signature;  // lower-case hexadecimal
};

// "20150830T123600Z".
std::string aws_timestamp(Clock::time_point time);

// kSigning of the scheme, from the secret, the day ("20150830"), region and service.
std::string aws_signing_key(std::string_view secret, std::string_view day,
                            const AwsSigningScope& scope);

// Signs what the request holds now: every header it carries (but a few that proxies change) and
// the payload hash of its "x-amz-content-sha256" header, or of its body when it has none.
// The request must already carry its host and x-amz-date headers.
AwsSignatureParts aws_signature_parts(const HttpRequest& request, const AwsCredentials& credentials,
                                      const AwsSigningScope& scope, Clock::time_point time);

// Adds host, x-amz-date, x-amz-security-token (with a session token) and authorization.
void sign_aws_v4(HttpRequest& request, const AwsCredentials& credentials,
                 const AwsSigningScope& scope, Clock::time_point time);

}  // namespace qel::http

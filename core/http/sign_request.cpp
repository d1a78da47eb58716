#include "core/http/sign_request.h"

#include "core/http/aws_sigv4.h"
#include "core/http/cloud_signers.h"
#include "core/http/credential_provider.h"
#include "core/http/crypto.h"
#include "core/types/support/expected.h"

namespace qel::http {

namespace {

constexpr const char* sign_failure = "Failed to sign request body";

template <class Credential>
std::expected<Credential, std::string> credential_of(
    std::shared_ptr<const CredentialProvider<Credential>> shared) {
  // The signer holds the process-wide provider through a wrapper and keeps nothing itself.
  const CachedProvider<Credential> provider(std::move(shared));
  const SigningContext context;
  auto outcome = provider.provide(context);
  if (!outcome || !*outcome) return std::unexpected(std::string(sign_failure));
  return std::move(**outcome);
}

}  // namespace

std::expected<HttpRequest, std::string> sign_request(const HttpConfigAuth& auth, HttpRequest request) {
  // Signatures and tokens travel only over TLS, or to an emulator on this machine.
  if (!request.url.is_https() && !request.url.is_loopback()) {
    return std::unexpected(std::string(sign_failure));
  }
  return std::visit(
      support::Overloaded{
          [&](const AwsIamAuth& aws) -> std::expected<HttpRequest, std::string> {
            request.set_header("x-amz-content-sha256", lower_hex(sha256(request.body)));
            QEL_ASSIGN_OR_RETURN(const AwsCredentials credentials, credential_of(aws_provider()));
            sign_aws_v4(request, credentials, {aws.region, aws.service}, Clock::now());
            return std::move(request);
          },
          [&](const AzureIamAuth&) -> std::expected<HttpRequest, std::string> {
            QEL_ASSIGN_OR_RETURN(const AzureCredential credential, credential_of(azure_provider()));
            if (!sign_azure(request, credential, Clock::now())) {
              return std::unexpected(std::string(sign_failure));
            }
            return std::move(request);
          },
          [&](const GcpIamAuth&) -> std::expected<HttpRequest, std::string> {
            QEL_ASSIGN_OR_RETURN(const GoogleToken token, credential_of(google_provider()));
            sign_google(request, token);
            return std::move(request);
          },
      },
      auth.iam);
}

}  // namespace qel::http

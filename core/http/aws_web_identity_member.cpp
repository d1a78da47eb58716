// A web-identity token (a Kubernetes service account's, for one) in the file
// AWS_WEB_IDENTITY_TOKEN_FILE, exchanged at STS for the credentials of the role AWS_ROLE_ARN.
// The exchange itself is not signed: the token is the proof. The file is read on every use,
// since the platform rotates it.

#include <chrono>

#include "core/http/aws_chain_support.h"
#include "core/http/credential_endpoints.h"

namespace qel::http {

namespace {

using Outcome = AwsProvider::Outcome;

// Regional unless AWS_STS_REGIONAL_ENDPOINTS says "legacy" or no region is known; China's
// regions have their own domain.
std::string sts_endpoint_for(const SigningContext& context) {
  const auto mode = context.env("AWS_STS_REGIONAL_ENDPOINTS");
  const auto region = context.env("AWS_REGION");
  if ((mode && *mode == "legacy") || !region || !is_aws_region_name(*region)) {
    return "https://sts.amazonaws.com/";
  }
  return "https://sts." + *region + ".amazonaws.com" + (region->starts_with("cn-") ? ".cn/" : "/");
}

std::string session_name(const SigningContext& context) {
  if (auto name = context.env("AWS_ROLE_SESSION_NAME"); name && !name->empty()) return *name;
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
      Clock::now().time_since_epoch());
  return "qel-session-" + std::to_string(millis.count());
}

class WebIdentityMember final : public AwsProvider {
 public:
  explicit WebIdentityMember(std::optional<std::string> sts_endpoint)
      : sts_endpoint_(std::move(sts_endpoint)) {}

  Outcome provide(const SigningContext& context) const override {
    const auto role = context.env("AWS_ROLE_ARN");
    const auto token_file = context.env("AWS_WEB_IDENTITY_TOKEN_FILE");
    if (!role || !token_file || role->empty() || token_file->empty()) return std::nullopt;
    const auto token = context.read_file(*token_file);
    if (!token) return std::unexpected(ProviderError{"the web identity token file cannot be read"});

    auto url = credential_endpoint(sts_endpoint_.value_or(sts_endpoint_for(context)), "the STS endpoint");
    if (!url) return std::unexpected(url.error());
    HttpRequest request = endpoint_request("POST", std::move(*url));
    request.set_header("content-type", "application/x-www-form-urlencoded");
    request.body = "Action=AssumeRoleWithWebIdentity&Version=2011-06-15&RoleArn=" +
                   form_urlencode(*role) + "&RoleSessionName=" + form_urlencode(session_name(context)) +
                   "&WebIdentityToken=" + form_urlencode(trimmed_text(*token));
    const TransferOutcome answer = context.fetch(std::move(request));
    if (!answer) return std::unexpected(ProviderError{"STS: " + answer.error().text});
    if (answer->status != 200) {
      return std::unexpected(ProviderError{"STS refused the web identity token with status " +
                                           std::to_string(answer->status)});
    }
    // The element holds elements: its raw span, in which each is looked up.
    const std::size_t start = answer->body.find("<Credentials>");
    const std::size_t end = answer->body.find("</Credentials>");
    if (start == std::string::npos || end == std::string::npos || end < start) {
      return std::unexpected(ProviderError{"STS answered no credentials"});
    }
    const std::string_view block = std::string_view(answer->body).substr(start, end - start);
    const auto key = xml_element_text(block, "AccessKeyId");
    const auto secret = xml_element_text(block, "SecretAccessKey");
    const auto session = xml_element_text(block, "SessionToken");
    if (!key || !secret || !session) return std::unexpected(ProviderError{"STS answered no credentials"});
    AwsCredentials credentials{*key, Secret(*secret), Secret(*session), std::nullopt};
    if (auto expiry = xml_element_text(block, "Expiration")) credentials.expiry = parse_iso_time(*expiry);
    return credentials;
  }
  std::string debug_text() const override { return "WebIdentityTokenCredentialsProvider"; }

 private:
  std::optional<std::string> sts_endpoint_;
};

}  // namespace

std::unique_ptr<AwsProvider> make_aws_web_identity_member(std::optional<std::string> sts_endpoint) {
  return std::make_unique<WebIdentityMember>(std::move(sts_endpoint));
}

}  // namespace qel::http

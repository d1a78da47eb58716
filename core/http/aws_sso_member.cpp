// Single sign-on: the profile names an account and a role and the SSO session (or, in the
// older form, the start URL and region) whose access token `aws sso login` left in the token
// cache; the portal trades that token for the role's credentials.

#include <chrono>

#include "core/http/aws_chain_support.h"
#include "core/http/credential_endpoints.h"
#include "core/http/crypto.h"
#include "core/types/json/json_reader.h"

namespace qel::http {

namespace {

using Outcome = AwsProvider::Outcome;

constexpr std::int64_t max_millis = 9'000'000'000'000;

struct SsoProfile {
  std::string account_id;
  std::string role_name;
  std::string region;
  std::string cache_key;  // the session's name, or the start URL of the older form
};

// None when the profile is no SSO profile; an error when it is one but lacks a part.
std::expected<std::optional<SsoProfile>, ProviderError> sso_profile(const SigningContext& context) {
  const std::optional<IniKeys> profile = aws_config_section(context);
  if (!profile) return std::nullopt;
  const auto account = ini_value(*profile, "sso_account_id");
  const auto role = ini_value(*profile, "sso_role_name");
  const auto session = ini_value(*profile, "sso_session");
  const auto start_url = ini_value(*profile, "sso_start_url");
  if (!account && !role && !session && !start_url) return std::nullopt;
  if (!account || !role) {
    return std::unexpected(ProviderError{"the SSO profile needs sso_account_id and sso_role_name"});
  }
  if (session) {
    const std::optional<IniKeys> section = aws_config_section(context, "sso-session " + *session);
    const auto region = section ? ini_value(*section, "sso_region") : std::nullopt;
    if (!region) return std::unexpected(ProviderError{"the SSO session has no sso_region"});
    return SsoProfile{*account, *role, *region, *session};
  }
  const auto region = ini_value(*profile, "sso_region");
  if (!start_url || !region) {
    return std::unexpected(ProviderError{"the SSO profile needs sso_start_url and sso_region"});
  }
  return SsoProfile{*account, *role, *region, *start_url};
}

class SsoMember final : public AwsProvider {
 public:
  Outcome provide(const SigningContext& context) const override {
    auto found = sso_profile(context);
    if (!found) return std::unexpected(found.error());
    if (!*found) return std::nullopt;
    const SsoProfile& profile = **found;

    const auto home = context.home();
    if (!home) return std::unexpected(ProviderError{"no home folder for the SSO token cache"});
    const std::string cache_path =
        *home + "/.aws/sso/cache/" + lower_hex(sha1_bytes(profile.cache_key)) + ".json";
    const auto cached = context.read_file(cache_path);
    if (!cached) return std::unexpected(ProviderError{"no SSO token: log in to the SSO session first"});
    const auto cache = types::read_json_document(*cached);
    const auto access_token = cache ? json_text(*cache, "accessToken") : std::nullopt;
    const auto expires_at = cache ? json_text(*cache, "expiresAt") : std::nullopt;
    const auto expiry = expires_at ? parse_iso_time(*expires_at) : std::nullopt;
    if (!access_token || !expiry) return std::unexpected(ProviderError{"the SSO token cache is unreadable"});
    if (!still_valid(expiry, Clock::now())) {
      return std::unexpected(ProviderError{"the SSO token has expired: log in to the SSO session again"});
    }

    std::string portal;
    if (auto endpoint = context.env("AWS_SSO_ENDPOINT")) {
      portal = *endpoint;
    } else if (is_aws_region_name(profile.region)) {
      portal = "https://portal.sso." + profile.region + ".amazonaws.com";
    } else {
      return std::unexpected(ProviderError{"the SSO region is no region name"});
    }
    while (portal.ends_with('/')) portal.pop_back();
    auto url = credential_endpoint(portal + "/federation/credentials", "the SSO endpoint");
    if (!url) return std::unexpected(url.error());
    append_query_pair(*url, "account_id", profile.account_id);
    append_query_pair(*url, "role_name", profile.role_name);
    HttpRequest request = endpoint_request("GET", std::move(*url));
    request.set_header("x-amz-sso_bearer_token", *access_token);
    auto answer = context.fetch_json(std::move(request));
    if (!answer) return std::unexpected(ProviderError{"SSO credentials: " + answer.error()});
    const types::JsonObject* object = answer->as_object();
    const types::JsonValue* role = object != nullptr ? object->find("roleCredentials") : nullptr;
    const auto key = role ? json_text(*role, "accessKeyId") : std::nullopt;
    const auto secret = role ? json_text(*role, "secretAccessKey") : std::nullopt;
    if (!key || !secret) return std::unexpected(ProviderError{"the SSO portal answered no credentials"});
    AwsCredentials credentials{*key, Secret(*secret), std::nullopt, std::nullopt};
    if (auto token = json_text(*role, "sessionToken")) credentials.session_token = Secret(*token);
    // Milliseconds since the epoch; a value the clock cannot hold (past 2262) is left out.
    if (auto millis = json_integer(*role, "expiration"); millis && *millis > 0 && *millis < max_millis) {
      credentials.expiry = Clock::time_point(std::chrono::milliseconds(*millis));
    }
    return credentials;
  }
  std::string debug_text() const override { return "SsoCredentialsProvider"; }
};

}  // namespace

std::unique_ptr<AwsProvider> make_aws_sso_member() { return std::make_unique<SsoMember>(); }

}  // namespace qel::http

#include <chrono>

#include "core/http/credential_endpoints.h"
#include "core/http/credential_provider.h"
#include "core/http/crypto.h"
#include "core/http/token_cache.h"
#include "core/http/url.h"
#include "core/types/json/json_reader.h"

namespace qel::http {

namespace {

using Outcome = GoogleProvider::Outcome;

constexpr std::string_view default_scope = "https://www.googleapis.com/auth/cloud-platform";

std::expected<GoogleToken, ProviderError> token_from_answer(
    std::expected<types::JsonValue, std::string> answer, Clock::time_point asked) {
  if (!answer) return std::unexpected(ProviderError{"token exchange failed: " + answer.error()});
  auto token = json_text(*answer, "access_token");
  if (!token) return std::unexpected(ProviderError{"token exchange answered no access token"});
  GoogleToken out{Secret(*token), std::nullopt};
  if (auto seconds = json_integer(*answer, "expires_in")) out.expiry = expiry_in(*seconds, asked);
  return out;
}

std::optional<Clock::time_point> google_expiry(const GoogleToken& token) { return token.expiry; }

HttpRequest form_post(Url url, std::string body) {
  HttpRequest request = endpoint_request("POST", std::move(url));
  request.set_header("content-type", "application/x-www-form-urlencoded");
  request.body = std::move(body);
  return request;
}

Outcome from_credentials_file(const SigningContext& context, const std::string& text,
                              const std::string& scope) {
  auto file = types::read_json_document(text);
  if (!file) return std::unexpected(ProviderError{"the credentials file is not JSON"});
  const auto type = json_text(*file, "type");
  if (type == "service_account") {
    auto email = json_text(*file, "client_email");
    auto key = json_text(*file, "private_key");
    const std::string uri = json_text(*file, "token_uri").value_or("https://oauth2.googleapis.com/token");
    if (!email || !key) return std::unexpected(ProviderError{"the service account file is incomplete"});
    auto endpoint = credential_endpoint(uri, "the token endpoint");
    if (!endpoint) return std::unexpected(endpoint.error());
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(Clock::now().time_since_epoch()).count();
    auto assertion = rs256_jwt(R"({"alg":"RS256","typ":"JWT"})",
                               "{\"iss\":" + json_quoted(*email) + ",\"scope\":" + json_quoted(scope) +
                                   ",\"aud\":" + json_quoted(uri) + ",\"iat\":" + std::to_string(now) +
                                   ",\"exp\":" + std::to_string(now + 3600) + "}",
                               *key);
    if (!assertion) return std::unexpected(ProviderError{assertion.error()});
    const Clock::time_point asked = Clock::now();
    auto token = token_from_answer(context.fetch_json(form_post(
        std::move(*endpoint), "grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Ajwt-bearer"
                              "&assertion=" + form_urlencode(*assertion))),
                                   asked);
    if (!token) return std::unexpected(token.error());
    return std::move(*token);
  }
  if (type == "authorized_user") {
    auto client_id = json_text(*file, "client_id");
    auto client_secret = json_text(*file, "client_secret");
    auto refresh = json_text(*file, "refresh_token");
    if (!client_id || !client_secret || !refresh) {
      return std::unexpected(ProviderError{"the authorized user file is incomplete"});
    }
    auto endpoint = credential_endpoint(json_text(*file, "token_uri").value_or("https://oauth2.googleapis.com/token"),
                                        "the token endpoint");
    if (!endpoint) return std::unexpected(endpoint.error());
    const Clock::time_point asked = Clock::now();
    auto token = token_from_answer(context.fetch_json(form_post(
        std::move(*endpoint), "grant_type=refresh_token&client_id=" + form_urlencode(*client_id) +
                                  "&client_secret=" + form_urlencode(*client_secret) +
                                  "&refresh_token=" + form_urlencode(*refresh))),
                                   asked);
    if (!token) return std::unexpected(token.error());
    return std::move(*token);
  }
  return std::unexpected(ProviderError{"unsupported credentials file type"});
}

// Tokens are kept per source (the file, by its path and content, or the metadata host) and
// scope until shortly before they expire.
class GoogleChain final : public GoogleProvider {
 public:
  Outcome provide(const SigningContext& context) const override {
    const std::string scope = context.env("GOOGLE_SCOPE").value_or(std::string(default_scope));
    if (auto path = context.env("GOOGLE_APPLICATION_CREDENTIALS")) {
      const auto text = context.read_file(*path);
      if (!text) return std::unexpected(ProviderError{"the credentials file cannot be read"});
      return from_file(context, *path, *text, scope);
    }
    std::optional<std::string> well_known;
    if (auto config = context.env("XDG_CONFIG_HOME")) {
      well_known = *config + "/gcloud/application_default_credentials.json";
    } else if (auto home = context.home()) {
      well_known = *home + "/.config/gcloud/application_default_credentials.json";
    } else if (auto appdata = context.env("APPDATA")) {
      well_known = *appdata + "/gcloud/application_default_credentials.json";
    }
    if (well_known) {
      if (const auto text = context.read_file(*well_known)) return from_file(context, *well_known, *text, scope);
    }
    const std::string host = context.env("GCE_METADATA_HOST").value_or("metadata.google.internal");
    return kept_or_fetched(tokens_, "metadata\n" + host + "\n" + scope,
                           [&] { return from_metadata(context, host, scope); }, google_expiry);
  }
  std::string debug_text() const override { return "GoogleDefaultCredentials"; }

 private:
  Outcome from_file(const SigningContext& context, const std::string& path, const std::string& text,
                    const std::string& scope) const {
    const std::string key = "file\n" + path + "\n" + scope + "\n" + lower_hex(sha256(text));
    return kept_or_fetched(tokens_, key, [&] { return from_credentials_file(context, text, scope); },
                           google_expiry);
  }

  // The metadata server of the instance; it hands out no token elsewhere.
  static Outcome from_metadata(const SigningContext& context, const std::string& host, const std::string& scope) {
    auto url = parse_url("http://" + host +
                         "/computeMetadata/v1/instance/service-accounts/default/token?scopes=" +
                         form_urlencode(scope));
    if (!url) return std::unexpected(ProviderError{"invalid metadata host"});
    HttpRequest request = endpoint_request("GET", std::move(*url));
    request.set_header("metadata-flavor", "Google");
    const Clock::time_point asked = Clock::now();
    const TransferOutcome answer = context.fetch(std::move(request));
    if (!answer) return std::nullopt;  // not on Google's compute
    if (answer->status != 200) {
      return std::unexpected(ProviderError{"the metadata server answered status " + std::to_string(answer->status)});
    }
    auto json = types::read_json_document(answer->body);
    if (!json) return std::unexpected(ProviderError{"the metadata server answered no JSON"});
    auto token = token_from_answer(std::move(*json), asked);
    if (!token) return std::unexpected(token.error());
    return std::move(*token);
  }

  mutable TokenCache<GoogleToken> tokens_;
};

}  // namespace

std::unique_ptr<GoogleProvider> make_google_chain() { return std::make_unique<GoogleChain>(); }

}  // namespace qel::http

/*
 * Looks for AWS credentials in the environment, the shared credential and config files, a
 * container endpoint and the instance metadata service. make_aws_chain puts one member for each of
 * these into a ProviderChain, in that order. A member's provide gives credentials, std::nullopt
 * when its source offers none, or a ProviderError when the source is set up wrongly or answers
 * something unusable. The two HTTP members end in credentials_from_json, while the file member
 * reads INI text through ini_section and key_of. Members keep no state between calls; their inputs
 * come through the SigningContext.
 */
#include <chrono>
#include <ctime>
#include <iomanip>
#include <sstream>
#include <vector>

#include "core/engine/nodes/function/v2/module/http/credential_provider.h"
#include "core/types/json/json_reader.h"

namespace qel::engine::http {

namespace {

using Outcome = AwsProvider::Outcome;

std::string trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // The back also loses '\r', so a file with CRLF line ends gives the same values as one with
  // plain newlines: "b\r" becomes "b".
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return std::string(text);
}

// The keys of one section of an INI file ("[name]"), or none when the section is not there.
std::optional<std::vector<std::pair<std::string, std::string>>> ini_section(
    const std::string& text, const std::string& wanted) {
  std::istringstream lines(text);
  std::string line;
  bool inside = false;
  bool found = false;
  std::vector<std::pair<std::string, std::string>> keys;
  while (std::getline(lines, line)) {
    const std::string content = trim(line);
    if (content.empty() || content[0] == '#' || content[0] == ';') continue;
    if (content.front() == '[' && content.back() == ']') {
      // A header switches reading on or off until the next header. A section that appears twice
      // therefore adds to one list, and one that is present but empty gives an empty list, not
      // std::nullopt.
      inside = trim(content.substr(1, content.size() - 2)) == wanted;
      found = found || inside;
      continue;
    }
    if (!inside) continue;
    // The first '=' splits the line, so a value may contain more of them: "aws_secret_access_key =
    // ab=cd" gives "ab=cd". A line without one is skipped.
    const std::size_t equals = content.find('=');
    if (equals == std::string::npos) continue;
    keys.emplace_back(trim(content.substr(0, equals)), trim(content.substr(equals + 1)));
  }
  if (!found) return std::nullopt;
  return keys;
}

// Returns a copy of the first match in file order, so the earlier of two equal keys wins. Names
// are compared exactly, case included.
std::optional<std::string> key_of(const std::vector<std::pair<std::string, std::string>>& keys,
                                  std::string_view name) {
  for (const auto& [key, value] : keys) {
    if (key == name) return value;
  }
  return std::nullopt;
}

// "2024-01-02T03:04:05Z".
std::optional<Clock::time_point> parse_iso_time(std::string_view text) {
  // get_time sets just the fields named in the format, so the others must start at zero. The final
  // Z stays unread; timegm takes the fields as UTC, where mktime would shift them by the machine's
  // time zone.
  std::tm parts{};
  std::istringstream in{std::string(text)};
  in >> std::get_time(&parts, "%Y-%m-%dT%H:%M:%S");
  if (in.fail()) return std::nullopt;
  return Clock::from_time_t(timegm(&parts));
}

// Key id and secret are both required, and the error names `source` when either is absent. Token
// and expiry are optional; an expiry that parse_iso_time cannot read ends up empty, as if it had
// been absent.
Outcome credentials_from_json(const types::JsonValue& answer, std::string_view source) {
  auto key = json_text(answer, "AccessKeyId");
  auto secret = json_text(answer, "SecretAccessKey");
  if (!key || !secret) {
    return std::unexpected(ProviderError{std::string(source) + " answered no credentials"});
  }
  AwsCredentials credentials{*key, Secret(*secret), std::nullopt, std::nullopt};
  if (auto token = json_text(answer, "Token")) credentials.session_token = Secret(*token);
  if (auto expiry = json_text(answer, "Expiration")) credentials.expiry = parse_iso_time(*expiry);
  return credentials;
}

// Key id and secret count as a non-empty pair: one without the other is reported as no credential,
// not as an error. An empty session token is dropped so that it is not passed on as a real one.
class EnvironmentMember final : public AwsProvider {
 public:
  Outcome provide(const SigningContext& context) const override {
    auto key = context.env("AWS_ACCESS_KEY_ID");
    auto secret = context.env("AWS_SECRET_ACCESS_KEY");
    if (!key || !secret || key->empty() || secret->empty()) return std::nullopt;
    AwsCredentials credentials{*key, Secret(*secret), std::nullopt, std::nullopt};
    if (auto token = context.env("AWS_SESSION_TOKEN"); token && !token->empty()) {
      credentials.session_token = Secret(*token);
    }
    return credentials;
  }
  std::string debug_text() const override { return "EnvironmentVariableCredentialsProvider"; }
};

// The config file is consulted only when the credentials file gave no keys at all, so keys from
// the two are never mixed. A file or section that is not there leads to std::nullopt, not to an
// error.
class ProfileFileMember final : public AwsProvider {
 public:
  Outcome provide(const SigningContext& context) const override {
    const std::string profile = context.env("AWS_PROFILE").value_or("default");
    std::optional<std::string> path = context.env("AWS_SHARED_CREDENTIALS_FILE");
    if (!path) {
      const auto home = context.home();
      if (!home) return std::nullopt;
      path = *home + "/.aws/credentials";
    }
    std::vector<std::pair<std::string, std::string>> keys;
    if (const auto text = context.read_file(*path)) {
      if (auto section = ini_section(*text, profile)) keys = std::move(*section);
    }
    // The config file names its profiles "profile x", but for the default one.
    std::optional<std::string> config_path = context.env("AWS_CONFIG_FILE");
    if (!config_path) {
      if (const auto home = context.home()) config_path = *home + "/.aws/config";
    }
    if (keys.empty() && config_path) {
      if (const auto text = context.read_file(*config_path)) {
        auto section = ini_section(*text, profile == "default" ? profile : "profile " + profile);
        if (section) keys = std::move(*section);
      }
    }
    auto key = key_of(keys, "aws_access_key_id");
    auto secret = key_of(keys, "aws_secret_access_key");
    if (!key || !secret) return std::nullopt;
    AwsCredentials credentials{*key, Secret(*secret), std::nullopt, std::nullopt};
    if (auto token = key_of(keys, "aws_session_token")) credentials.session_token = Secret(*token);
    return credentials;
  }
  std::string debug_text() const override { return "ProfileFileCredentialsProvider"; }
};

// The relative URI wins when both URI variables are set; with neither, nothing is sent and the
// result is std::nullopt. A named token file replaces the token variable, and failing to read that
// file is an error even if the variable is set.
class ContainerMember final : public AwsProvider {
 public:
  Outcome provide(const SigningContext& context) const override {
    std::optional<Url> url;
    if (auto relative = context.env("AWS_CONTAINER_CREDENTIALS_RELATIVE_URI")) {
      auto parsed = parse_url("http://169.254.170.2" + *relative);
      if (!parsed) return std::unexpected(ProviderError{"invalid container credentials URI"});
      url = std::move(*parsed);
    } else if (auto full = context.env("AWS_CONTAINER_CREDENTIALS_FULL_URI")) {
      auto parsed = parse_url(*full);
      if (!parsed) return std::unexpected(ProviderError{"invalid container credentials URI"});
      // A plain-http endpoint is trusted only on this machine or the link-local network.
      if (!parsed->is_https() && !parsed->is_loopback_or_link_local()) {
        return std::unexpected(ProviderError{
            "container credentials over plain http need a loopback or link-local host"});
      }
      url = std::move(*parsed);
    } else {
      return std::nullopt;
    }
    HttpRequest request = endpoint_request("GET", std::move(*url));
    std::optional<std::string> token = context.env("AWS_CONTAINER_AUTHORIZATION_TOKEN");
    if (auto file = context.env("AWS_CONTAINER_AUTHORIZATION_TOKEN_FILE")) {
      token = context.read_file(*file);
      if (!token) return std::unexpected(ProviderError{"container authorization token file unreadable"});
      *token = trim(*token);
    }
    if (token) request.set_header("authorization", *token);
    auto answer = context.fetch_json(std::move(request));
    if (!answer) return std::unexpected(ProviderError{"container credentials: " + answer.error()});
    return credentials_from_json(*answer, "the container credentials endpoint");
  }
  std::string debug_text() const override { return "EcsCredentialsProvider"; }
};

// Sends up to three requests in a fixed order: PUT for a session token, GET for the role list, GET
// for that role's credentials. A failed first request gives std::nullopt, but a later refusal is
// an error, because by then the service has shown that it exists.
class InstanceMetadataMember final : public AwsProvider {
 public:
  Outcome provide(const SigningContext& context) const override {
    if (context.env_flag("AWS_EC2_METADATA_DISABLED")) return std::nullopt;
    const std::string endpoint =
        context.env("AWS_EC2_METADATA_SERVICE_ENDPOINT").value_or("http://169.254.169.254");
    auto base = parse_url(endpoint);
    if (!base) return std::unexpected(ProviderError{"invalid instance metadata endpoint"});
    // Keeps the endpoint's scheme, host and port but replaces the path and drops the query, so
    // neither has an effect when given in the variable.
    auto at = [&](std::string_view path) {
      Url url = *base;
      url.path = std::string(path);
      url.query.reset();
      return url;
    };
    // IMDSv2: a session token first, then every read carries it.
    HttpRequest token_request = endpoint_request("PUT", at("/latest/api/token"));
    token_request.set_header("x-aws-ec2-metadata-token-ttl-seconds", "21600");
    const TransferOutcome token = context.fetch(std::move(token_request));
    if (!token || token->status != 200) return std::nullopt;  // not on an instance
    auto read = [&](std::string_view path) -> std::expected<std::string, ProviderError> {
      HttpRequest request = endpoint_request("GET", at(path));
      request.set_header("x-aws-ec2-metadata-token", token->body);
      const TransferOutcome answer = context.fetch(std::move(request));
      if (!answer || answer->status != 200) {
        return std::unexpected(ProviderError{"instance metadata refused " + std::string(path)});
      }
      return answer->body;
    };
    constexpr std::string_view roles = "/latest/meta-data/iam/security-credentials/";
    auto role = read(roles);
    if (!role) return std::unexpected(role.error());
    // The first line of the listing is the role used: "role\n" gives "role". Without a newline
    // find returns npos and substr keeps the whole text. An empty name means there is no role to
    // ask for.
    const std::string name = trim(role->substr(0, role->find('\n')));
    if (name.empty()) return std::nullopt;
    auto body = read(std::string(roles) + name);
    if (!body) return std::unexpected(body.error());
    auto answer = types::read_json_document(*body);
    if (!answer) return std::unexpected(ProviderError{"instance metadata answered no JSON"});
    return credentials_from_json(*answer, "the instance metadata service");
  }
  std::string debug_text() const override { return "ImdsCredentialsProvider"; }
};

}  // namespace

// ProviderChain's debug text lists the members in this order, and
// DebugFormsNameTheChainWithoutSecrets compares it literally. The metadata member comes last:
// unlike the others, it may send a request with none of its variables set.
std::unique_ptr<AwsProvider> make_aws_chain() {
  std::vector<std::unique_ptr<AwsProvider>> members;
  members.push_back(std::make_unique<EnvironmentMember>());
  members.push_back(std::make_unique<ProfileFileMember>());
  members.push_back(std::make_unique<ContainerMember>());
  members.push_back(std::make_unique<InstanceMetadataMember>());
  return std::make_unique<ProviderChain<AwsCredentials>>("DefaultCredentialsChain", std::move(members));
}

}  // namespace qel::engine::http

#include <chrono>
#include <vector>

#include "core/http/aws_chain_support.h"
#include "core/http/credential_endpoints.h"
#include "core/http/token_cache.h"
#include "core/types/json/json_reader.h"

namespace qel::http {

namespace {

using Outcome = AwsProvider::Outcome;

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

class ProfileFileMember final : public AwsProvider {
 public:
  Outcome provide(const SigningContext& context) const override {
    std::optional<std::string> path = context.env("AWS_SHARED_CREDENTIALS_FILE");
    if (!path) {
      const auto home = context.home();
      if (!home) return std::nullopt;
      path = *home + "/.aws/credentials";
    }
    IniKeys keys;
    if (const auto text = context.read_file(*path)) {
      if (auto section = ini_section(*text, aws_profile_name(context))) keys = std::move(*section);
    }
    if (keys.empty()) {
      if (auto section = aws_config_section(context)) keys = std::move(*section);
    }
    auto key = ini_value(keys, "aws_access_key_id");
    auto secret = ini_value(keys, "aws_secret_access_key");
    if (!key || !secret) return std::nullopt;
    AwsCredentials credentials{*key, Secret(*secret), std::nullopt, std::nullopt};
    if (auto token = ini_value(keys, "aws_session_token")) credentials.session_token = Secret(*token);
    return credentials;
  }
  std::string debug_text() const override { return "ProfileFileCredentialsProvider"; }
};

class ContainerMember final : public AwsProvider {
 public:
  Outcome provide(const SigningContext& context) const override {
    constexpr std::string_view what = "container credentials URI";
    std::expected<Url, ProviderError> url = std::unexpected(ProviderError{});
    // A relative URI is checked as the whole URL it makes, so that it cannot name another host.
    if (auto relative = context.env("AWS_CONTAINER_CREDENTIALS_RELATIVE_URI")) {
      url = local_metadata_endpoint("http://169.254.170.2" + *relative, what);
    } else if (auto full = context.env("AWS_CONTAINER_CREDENTIALS_FULL_URI")) {
      url = local_metadata_endpoint(*full, what);
    } else {
      return std::nullopt;
    }
    if (!url) return std::unexpected(url.error());
    HttpRequest request = endpoint_request("GET", std::move(*url));
    std::optional<std::string> token = context.env("AWS_CONTAINER_AUTHORIZATION_TOKEN");
    if (auto file = context.env("AWS_CONTAINER_AUTHORIZATION_TOKEN_FILE")) {
      token = context.read_file(*file);
      if (!token) return std::unexpected(ProviderError{"container authorization token file unreadable"});
      *token = trimmed_text(*token);
    }
    if (token) request.set_header("authorization", *token);
    auto answer = context.fetch_json(std::move(request));
    if (!answer) return std::unexpected(ProviderError{"container credentials: " + answer.error()});
    return credentials_from_json(*answer, "the container credentials endpoint");
  }
  std::string debug_text() const override { return "EcsCredentialsProvider"; }
};

// IMDSv2: a session token first, then every read carries it. The token lasts six hours and is
// kept for the endpoint until shortly before then; a read refused with 401 (the token was
// revoked or the instance restarted) drops it and the reads start once more with a fresh one.
class InstanceMetadataMember final : public AwsProvider {
 public:
  Outcome provide(const SigningContext& context) const override {
    if (context.env_flag("AWS_EC2_METADATA_DISABLED")) return std::nullopt;
    auto base = local_metadata_endpoint(
        context.env("AWS_EC2_METADATA_SERVICE_ENDPOINT").value_or("http://169.254.169.254"),
        "instance metadata endpoint");
    if (!base) return std::unexpected(base.error());
    for (int attempt = 0;; ++attempt) {
      const std::optional<Secret> token = session_token(context, *base);
      if (!token) return std::nullopt;  // not on an instance
      Reads reads = read_credentials(context, *base, *token);
      if (reads.refused_token && attempt == 0) {
        sessions_.forget(base->text());
        continue;
      }
      return std::move(reads.outcome);
    }
  }
  std::string debug_text() const override { return "ImdsCredentialsProvider"; }

 private:
  static constexpr int token_seconds = 21600;

  struct Reads {
    Outcome outcome;
    bool refused_token = false;
  };

  static Url at(const Url& base, std::string_view path) {
    Url url = base;
    url.path = std::string(path);
    url.query.reset();
    return url;
  }

  std::optional<Secret> session_token(const SigningContext& context, const Url& base) const {
    const std::string key = base.text();
    if (auto kept = sessions_.find(key, Clock::now())) return kept;
    HttpRequest request = endpoint_request("PUT", at(base, "/latest/api/token"));
    request.set_header("x-aws-ec2-metadata-token-ttl-seconds", std::to_string(token_seconds));
    const Clock::time_point asked = Clock::now();
    const TransferOutcome answer = context.fetch(std::move(request));
    if (!answer || answer->status != 200) return std::nullopt;
    Secret token(answer->body);
    sessions_.keep(key, token, asked + std::chrono::seconds(token_seconds), asked);
    return token;
  }

  static Reads read_credentials(const SigningContext& context, const Url& base, const Secret& token) {
    bool refused_token = false;
    auto read = [&](std::string_view path) -> std::expected<std::string, ProviderError> {
      HttpRequest request = endpoint_request("GET", at(base, path));
      request.set_header("x-aws-ec2-metadata-token", std::string(token.expose()));
      const TransferOutcome answer = context.fetch(std::move(request));
      if (answer && answer->status == 200) return answer->body;
      if (answer && answer->status == 401) refused_token = true;
      return std::unexpected(ProviderError{"instance metadata refused " + std::string(path)});
    };
    constexpr std::string_view roles = "/latest/meta-data/iam/security-credentials/";
    auto role = read(roles);
    if (!role) return {std::unexpected(role.error()), refused_token};
    const std::string name = trimmed_text(role->substr(0, role->find('\n')));
    if (name.empty()) return {std::nullopt};
    auto body = read(std::string(roles) + name);
    if (!body) return {std::unexpected(body.error()), refused_token};
    auto answer = types::read_json_document(*body);
    if (!answer) return {std::unexpected(ProviderError{"instance metadata answered no JSON"})};
    return {credentials_from_json(*answer, "the instance metadata service")};
  }

  mutable TokenCache<Secret> sessions_;
};

}  // namespace

std::unique_ptr<AwsProvider> make_aws_environment_member() { return std::make_unique<EnvironmentMember>(); }
std::unique_ptr<AwsProvider> make_aws_profile_member() { return std::make_unique<ProfileFileMember>(); }
std::unique_ptr<AwsProvider> make_aws_container_member() { return std::make_unique<ContainerMember>(); }
std::unique_ptr<AwsProvider> make_aws_instance_metadata_member() {
  return std::make_unique<InstanceMetadataMember>();
}

std::unique_ptr<AwsProvider> make_aws_chain() {
  std::vector<std::unique_ptr<AwsProvider>> members;
  members.push_back(make_aws_environment_member());
  members.push_back(make_aws_profile_member());
  members.push_back(make_aws_sso_member());
  members.push_back(make_aws_web_identity_member());
  members.push_back(make_aws_process_member());
  members.push_back(make_aws_container_member());
  members.push_back(make_aws_instance_metadata_member());
  return std::make_unique<ProviderChain<AwsCredentials>>("DefaultCredentialsChain", std::move(members));
}

}  // namespace qel::http

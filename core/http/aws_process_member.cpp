// An external command named by the profile's credential_process entry in the config file: it
// writes a JSON document with the keys ("Version": 1, AccessKeyId, SecretAccessKey, and
// optionally SessionToken and Expiration) to its standard output and exits with 0.

#include "core/http/aws_chain_support.h"
#include "core/http/credential_command.h"
#include "core/types/json/json_reader.h"

namespace qel::http {

namespace {

using Outcome = AwsProvider::Outcome;

class ProcessMember final : public AwsProvider {
 public:
  Outcome provide(const SigningContext& context) const override {
    const std::optional<IniKeys> profile = aws_config_section(context);
    const auto line = profile ? ini_value(*profile, "credential_process") : std::nullopt;
    if (!line) return std::nullopt;
    auto words = split_command_line(*line);
    if (!words) return std::unexpected(ProviderError{"credential_process has " + words.error()});
    if (words->empty()) return std::unexpected(ProviderError{"credential_process names no command"});

    // The command's output holds the secret: no text here quotes it.
    const CommandOutcome ran = run_credential_command(*words);
    switch (ran.ending) {
      case CommandOutcome::Ending::NotFound:
        return std::unexpected(ProviderError{"the credential process cannot be run"});
      case CommandOutcome::Ending::TimedOut:
        return std::unexpected(ProviderError{"the credential process took too long"});
      case CommandOutcome::Ending::TooMuchOutput:
        return std::unexpected(ProviderError{"the credential process wrote too much"});
      case CommandOutcome::Ending::Failed:
        return std::unexpected(ProviderError{"the credential process cannot be started"});
      case CommandOutcome::Ending::Exited:
        break;
    }
    if (ran.exit_code != 0) {
      return std::unexpected(ProviderError{"the credential process exited with " + std::to_string(ran.exit_code)});
    }
    const auto answer = types::read_json_document(ran.output);
    if (!answer) return std::unexpected(ProviderError{"the credential process wrote no JSON"});
    if (json_integer(*answer, "Version") != 1 || json_text(*answer, "Version")) {
      return std::unexpected(ProviderError{"the credential process wrote an unknown Version"});
    }
    const auto key = json_text(*answer, "AccessKeyId");
    const auto secret = json_text(*answer, "SecretAccessKey");
    if (!key || !secret) return std::unexpected(ProviderError{"the credential process wrote no credentials"});
    AwsCredentials credentials{*key, Secret(*secret), std::nullopt, std::nullopt};
    if (auto token = json_text(*answer, "SessionToken")) credentials.session_token = Secret(*token);
    if (auto expiration = json_text(*answer, "Expiration")) {
      credentials.expiry = parse_iso_time(*expiration);
      if (!credentials.expiry) return std::unexpected(ProviderError{"the credential process wrote a bad Expiration"});
      if (*credentials.expiry <= Clock::now()) {
        return std::unexpected(ProviderError{"the credential process wrote expired credentials"});
      }
    }
    return credentials;
  }
  std::string debug_text() const override { return "CredentialProcessProvider"; }
};

}  // namespace

std::unique_ptr<AwsProvider> make_aws_process_member() { return std::make_unique<ProcessMember>(); }

}  // namespace qel::http

// The Azure command-line tool's token for the signed-in account: `az account get-access-token`
// for the Storage resource. A tool that is not installed, or that fails (no one signed in), is
// no source here; the next member is asked.

#include <ctime>
#include <iomanip>
#include <sstream>

#include "core/http/azure_chain_support.h"
#include "core/http/credential_command.h"
#include "core/types/json/json_reader.h"

namespace qel::http {

namespace {

using Outcome = AzureProvider::Outcome;

// Older versions of the tool give only "expiresOn", in local time: "2024-01-02 03:04:05.123456".
std::optional<Clock::time_point> local_expiry(std::string_view text) {
  std::tm parts{};
  std::istringstream in{std::string(text)};
  in >> std::get_time(&parts, "%Y-%m-%d %H:%M:%S");
  if (in.fail()) return std::nullopt;
  parts.tm_isdst = -1;
  const std::time_t time = std::mktime(&parts);
  if (time == static_cast<std::time_t>(-1)) return std::nullopt;
  return Clock::from_time_t(time);
}

Outcome token_from_output(const std::string& output, Clock::time_point asked) {
  const auto answer = types::read_json_document(output);
  if (!answer) return std::unexpected(ProviderError{"the Azure CLI wrote no JSON"});
  const auto token = json_text(*answer, "accessToken");
  if (!token) return std::unexpected(ProviderError{"the Azure CLI wrote no access token"});
  AzureBearerToken bearer{Secret(*token), std::nullopt};
  if (auto epoch = json_integer(*answer, "expires_on")) {
    const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(asked.time_since_epoch()).count();
    bearer.expiry = expiry_in(*epoch - now, asked);
  } else if (auto local = json_text(*answer, "expiresOn")) {
    bearer.expiry = local_expiry(*local);
  }
  return AzureCredential{std::move(bearer)};
}

class CliMember final : public AzureProvider {
 public:
  Outcome provide(const SigningContext&) const override {
    return kept_or_fetched(tokens_, "cli", [] { return fetch(); }, azure_expiry);
  }
  std::string debug_text() const override { return "AzureCliCredential"; }

 private:
  static Outcome fetch() {
    const Clock::time_point asked = Clock::now();
    const CommandOutcome ran = run_credential_command(
        {"az", "account", "get-access-token", "--output", "json", "--resource",
         std::string(azure_storage_resource)});
    switch (ran.ending) {
      case CommandOutcome::Ending::NotFound:
        return std::nullopt;
      case CommandOutcome::Ending::Exited:
        if (ran.exit_code != 0) return std::nullopt;
        return token_from_output(ran.output, asked);
      case CommandOutcome::Ending::TimedOut:
        return std::unexpected(ProviderError{"the Azure CLI took too long"});
      case CommandOutcome::Ending::TooMuchOutput:
        return std::unexpected(ProviderError{"the Azure CLI wrote too much"});
      case CommandOutcome::Ending::Failed:
        break;
    }
    return std::unexpected(ProviderError{"the Azure CLI cannot be started"});
  }

  mutable TokenCache<AzureCredential> tokens_;
};

}  // namespace

std::unique_ptr<AzureProvider> make_azure_cli_member() { return std::make_unique<CliMember>(); }

}  // namespace qel::http

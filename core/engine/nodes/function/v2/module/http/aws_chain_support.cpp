#include "core/engine/nodes/function/v2/module/http/aws_chain_support.h"

#include <ctime>
#include <iomanip>
#include <sstream>

namespace qel::engine::http {

std::optional<IniKeys> ini_section(const std::string& text, std::string_view wanted) {
  std::istringstream lines(text);
  std::string line;
  bool inside = false;
  bool found = false;
  IniKeys keys;
  while (std::getline(lines, line)) {
    const std::string content = trimmed_text(line);
    if (content.empty() || content[0] == '#' || content[0] == ';') continue;
    if (content.front() == '[' && content.back() == ']') {
      inside = trimmed_text(std::string_view(content).substr(1, content.size() - 2)) == wanted;
      found = found || inside;
      continue;
    }
    if (!inside) continue;
    const std::size_t equals = content.find('=');
    if (equals == std::string::npos) continue;
    keys.emplace_back(trimmed_text(std::string_view(content).substr(0, equals)),
                      trimmed_text(std::string_view(content).substr(equals + 1)));
  }
  if (!found) return std::nullopt;
  return keys;
}

std::optional<std::string> ini_value(const IniKeys& keys, std::string_view name) {
  for (const auto& [key, value] : keys) {
    if (key == name) return value;
  }
  return std::nullopt;
}

std::string aws_profile_name(const SigningContext& context) {
  return context.env("AWS_PROFILE").value_or("default");
}

std::optional<std::string> aws_config_path(const SigningContext& context) {
  if (auto path = context.env("AWS_CONFIG_FILE")) return path;
  if (auto home = context.home()) return *home + "/.aws/config";
  return std::nullopt;
}

std::optional<IniKeys> aws_config_section(const SigningContext& context, std::string_view section) {
  const std::optional<std::string> path = aws_config_path(context);
  if (!path) return std::nullopt;
  const std::optional<std::string> text = context.read_file(*path);
  if (!text) return std::nullopt;
  if (!section.empty()) return ini_section(*text, section);
  // The config file names its profiles "profile x", but for the default one.
  const std::string profile = aws_profile_name(context);
  return ini_section(*text, profile == "default" ? profile : "profile " + profile);
}

std::optional<Clock::time_point> parse_iso_time(std::string_view text) {
  std::tm parts{};
  std::istringstream in{std::string(text)};
  in >> std::get_time(&parts, "%Y-%m-%dT%H:%M:%S");
  if (in.fail()) return std::nullopt;
  return Clock::from_time_t(timegm(&parts));
}

AwsProvider::Outcome credentials_from_json(const types::JsonValue& answer, std::string_view source) {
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

}  // namespace qel::engine::http

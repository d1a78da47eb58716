#include "core/http/aws_chain_support.h"

#include <cstdlib>
#include <ctime>
#include <iomanip>
#include <sstream>

namespace qel::http {

bool is_aws_region_name(std::string_view region) {
  if (region.empty()) return false;
  for (const char c : region) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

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

namespace {

// "&amp;" and its kin, and numeric references below 0x80 (the answers quote ASCII only).
std::optional<std::string> decode_xml_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '&') {
      out += text[at];
      continue;
    }
    const std::size_t end = text.find(';', at);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view entity = text.substr(at + 1, end - at - 1);
    static constexpr std::pair<std::string_view, char> named[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    bool known = false;
    for (const auto& [name, character] : named) {
      if (entity == name) {
        out += character;
        known = true;
      }
    }
    if (!known && entity.size() > 1 && entity[0] == '#') {
      const bool hex = entity[1] == 'x';
      const std::string digits(entity.substr(hex ? 2 : 1));
      char* stop = nullptr;
      const unsigned long code = std::strtoul(digits.c_str(), &stop, hex ? 16 : 10);
      if (digits.empty() || *stop != '\0' || code == 0 || code >= 0x80) return std::nullopt;
      out += static_cast<char>(code);
      known = true;
    }
    if (!known) return std::nullopt;
    at = end;
  }
  return out;
}

}  // namespace

std::optional<std::string> xml_element_text(std::string_view xml, std::string_view name) {
  const std::string open = "<" + std::string(name) + ">";
  const std::string close = "</" + std::string(name) + ">";
  const std::size_t start = xml.find(open);
  if (start == std::string_view::npos) return std::nullopt;
  const std::size_t content = start + open.size();
  const std::size_t end = xml.find(close, content);
  if (end == std::string_view::npos) return std::nullopt;
  return decode_xml_text(xml.substr(content, end - content));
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

}  // namespace qel::http

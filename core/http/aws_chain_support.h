#pragma once

// What the members of the AWS credential chain share: the profile of the shared config and
// credentials files, the time and document formats the credential sources answer in, and the
// members themselves for the chain to list and the tests to try one by one.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/http/credential_provider.h"
#include "core/types/json/json_value.h"

namespace qel::http {

using IniKeys = std::vector<std::pair<std::string, std::string>>;

// The keys of one section of an INI file ("[name]"), or none when the section is not there.
std::optional<IniKeys> ini_section(const std::string& text, std::string_view wanted);
std::optional<std::string> ini_value(const IniKeys& keys, std::string_view name);

// AWS_PROFILE, else "default".
std::string aws_profile_name(const SigningContext& context);
// AWS_CONFIG_FILE, else ~/.aws/config.
std::optional<std::string> aws_config_path(const SigningContext& context);
// A section of the config file, read now: the profile's ("profile NAME", or "default" for the
// default profile) when `section` is empty, else that section ("sso-session NAME").
std::optional<IniKeys> aws_config_section(const SigningContext& context, std::string_view section = {});

// Lower-case letters, digits and "-": a region name can go into a host name without changing it.
bool is_aws_region_name(std::string_view region);

// "2024-01-02T03:04:05Z", with or without fractional seconds; the time is UTC.
std::optional<Clock::time_point> parse_iso_time(std::string_view text);

// The text of the first element of that name ("<Name>text</Name>"), its entities decoded.
std::optional<std::string> xml_element_text(std::string_view xml, std::string_view name);

// AccessKeyId, SecretAccessKey and optionally Token and Expiration, as the container and
// instance metadata endpoints answer; `source` names the endpoint in the error.
AwsProvider::Outcome credentials_from_json(const types::JsonValue& answer, std::string_view source);

// The members, in the chain's order.
std::unique_ptr<AwsProvider> make_aws_environment_member();
std::unique_ptr<AwsProvider> make_aws_profile_member();
std::unique_ptr<AwsProvider> make_aws_sso_member();
// `sts_endpoint` replaces the regional or global STS endpoint (for tests).
std::unique_ptr<AwsProvider> make_aws_web_identity_member(std::optional<std::string> sts_endpoint = {});
std::unique_ptr<AwsProvider> make_aws_process_member();
std::unique_ptr<AwsProvider> make_aws_container_member();
std::unique_ptr<AwsProvider> make_aws_instance_metadata_member();

}  // namespace qel::http

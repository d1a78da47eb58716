#include "core/http/cloud_signers.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <vector>

#include "core/http/crypto.h"
#include "core/types/support/expected.h"

namespace qel::http {

namespace {

std::string joined_values(const HttpRequest& request, std::string_view name) {
  std::string out;
  for (const std::string_view value : request.header_values(name)) {
    if (!out.empty()) out += ',';
    out += value;
  }
  return out;
}

void ensure_version(HttpRequest& request) {
  if (!request.has_header("x-ms-version")) request.set_header("x-ms-version", azure_storage_version);
}

}  // namespace

std::string http_date(Clock::time_point time) {
  const std::time_t seconds = Clock::to_time_t(time);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[parts.tm_wday],
                parts.tm_mday, months[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour,
                parts.tm_min, parts.tm_sec);
  return buffer;
}

void sign_google(HttpRequest& request, const GoogleToken& token) {
  request.set_header("authorization", "Bearer " + std::string(token.access_token.expose()));
}

std::string azure_string_to_sign(const HttpRequest& request, std::string_view account) {
  std::string out = request.method + "\n";
  for (const char* name : {"content-encoding", "content-language"}) {
    out += joined_values(request, name) + "\n";
  }
  // Since service version 2015-02-21 an empty body signs an empty length.
  out += (request.body.empty() ? std::string() : std::to_string(request.body.size())) + "\n";
  for (const char* name : {"content-md5", "content-type", "date", "if-modified-since", "if-match",
                           "if-none-match", "if-unmodified-since", "range"}) {
    out += joined_values(request, name) + "\n";
  }
  std::map<std::string, std::string> ms_headers;
  for (const HttpHeader& header : request.headers) {
    if (!header.name.starts_with("x-ms-")) continue;
    std::string& value = ms_headers[header.name];
    if (!value.empty()) value += ',';
    value += header.value;
  }
  for (const auto& [name, value] : ms_headers) out += name + ":" + value + "\n";

  out += "/" + std::string(account) + request.url.path;
  std::map<std::string, std::vector<std::string>> parameters;
  if (request.url.query) {
    std::string_view rest = *request.url.query;
    while (true) {
      const std::size_t end = rest.find('&');
      const std::string_view pair = rest.substr(0, end);
      if (!pair.empty()) {
        const std::size_t equals = pair.find('=');
        parameters[ascii_lowercase(form_urldecode(pair.substr(0, equals)))].push_back(
            equals == std::string_view::npos ? std::string()
                                             : form_urldecode(pair.substr(equals + 1)));
      }
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
  }
  for (auto& [name, values] : parameters) {
    std::sort(values.begin(), values.end());
    out += "\n" + name + ":";
    for (std::size_t i = 0; i < values.size(); ++i) out += (i ? "," : "") + values[i];
  }
  return out;
}

std::expected<void, std::string> sign_azure(HttpRequest& request, const AzureCredential& credential,
                                            Clock::time_point time) {
  return std::visit(
      support::Overloaded{
          [&](const AzureSharedKey& key) -> std::expected<void, std::string> {
            auto decoded = base64_decode(key.key.expose());
            if (!decoded) return std::unexpected(std::string("the account key is not base64"));
            request.set_header("x-ms-date", http_date(time));
            ensure_version(request);
            const std::string signature =
                base64(digest_bytes(hmac_sha256(*decoded, azure_string_to_sign(request, key.account))));
            request.set_header("authorization", "SharedKey " + key.account + ":" + signature);
            return {};
          },
          [&](const AzureSasToken& sas) -> std::expected<void, std::string> {
            std::string_view token = sas.token.expose();
            if (token.starts_with('?')) token.remove_prefix(1);
            std::string& query = request.url.query ? *request.url.query : request.url.query.emplace();
            if (!query.empty() && !token.empty()) query += '&';
            query += token;
            return {};
          },
          [&](const AzureBearerToken& bearer) -> std::expected<void, std::string> {
            ensure_version(request);
            request.set_header("authorization", "Bearer " + std::string(bearer.token.expose()));
            return {};
          },
      },
      credential.value);
}

}  // namespace qel::http

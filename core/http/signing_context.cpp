#include "core/http/signing_context.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "core/http/default_region.h"
#include "core/types/json/json_reader.h"
#include "core/types/json/json_writer.h"

namespace qel::http {

namespace {

ClientOptions endpoint_options() {
  ClientOptions options;
  options.connect_timeout_ms = types::limits::credential_endpoint_connect_timeout_ms;
  options.total_timeout_ms = types::limits::credential_endpoint_total_timeout_ms;
  options.max_response_bytes = types::limits::credential_endpoint_max_response_bytes;
  options.max_redirects = 0;  // a credential must not follow a redirect anywhere
  return options;
}

}  // namespace

SigningContext::SigningContext() : client_(std::make_shared<HttpClient>(endpoint_options())) {}

std::optional<std::string> SigningContext::env(std::string_view name) const {
  return environment_text(name);
}

bool SigningContext::env_flag(std::string_view name) const {
  auto value = env(name);
  if (!value) return false;
  for (char& c : *value) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return *value == "true" || *value == "1";
}

std::optional<std::string> SigningContext::read_file(const std::string& path) const {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream content;
  content << file.rdbuf();
  if (!file.good() && !file.eof()) return std::nullopt;
  return content.str();
}

TransferOutcome SigningContext::fetch(HttpRequest request) const {
  return client_->send_and_wait(std::move(request));
}

std::expected<types::JsonValue, std::string> SigningContext::fetch_json(HttpRequest request) const {
  const std::string shown = request.url.redacted();
  TransferOutcome outcome = fetch(std::move(request));
  if (!outcome) return std::unexpected(outcome.error().text);
  if (outcome->status < 200 || outcome->status > 299) {
    return std::unexpected("status " + std::to_string(outcome->status) + " from " + shown);
  }
  auto value = types::read_json_document(outcome->body);
  if (!value) return std::unexpected("no JSON from " + shown);
  return std::move(*value);
}

HttpRequest endpoint_request(std::string method, Url url) {
  HttpRequest request;
  request.method = std::move(method);
  request.url = std::move(url);
  return request;
}

std::string trimmed_text(std::string_view text) {
  constexpr std::string_view blanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(blanks) - first + 1));
}

std::string json_quoted(std::string_view text) {
  std::string out;
  types::append_json_string(out, text);
  return out;
}

std::optional<std::string> json_text(const types::JsonValue& object, std::string_view key) {
  const types::JsonObject* members = object.as_object();
  if (members == nullptr) return std::nullopt;
  const types::JsonValue* member = members->find(key);
  if (member == nullptr || member->as_string() == nullptr) return std::nullopt;
  return *member->as_string();
}

std::optional<std::int64_t> json_integer(const types::JsonValue& object, std::string_view key) {
  const types::JsonObject* members = object.as_object();
  const types::JsonValue* member = members != nullptr ? members->find(key) : nullptr;
  if (member == nullptr) return std::nullopt;
  std::string_view text;
  if (const types::JsonNumber* number = member->as_number()) {
    text = number->text();
  } else if (const auto* string = member->as_string()) {
    text = *string;
  } else {
    return std::nullopt;
  }
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace qel::http

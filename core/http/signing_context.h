#pragma once

// What credential providers reach the world through: the environment, files and an HTTP client
// of their own (never the shared one, so that a slow token endpoint cannot hold up the
// connections of ordinary requests). Fetches block the calling thread until they finish.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/http/http_client.h"
#include "core/types/json/json_value.h"

namespace qel::http {

class SigningContext {
 public:
  SigningContext();

  std::optional<std::string> env(std::string_view name) const;
  // A set variable holding "true", "1" (any case) counts as switched on.
  bool env_flag(std::string_view name) const;
  std::optional<std::string> read_file(const std::string& path) const;
  // The user's home folder: HOME, else none.
  std::optional<std::string> home() const { return env("HOME"); }

  // Sends and waits. Token endpoints are short calls: a few seconds bound them.
  TransferOutcome fetch(HttpRequest request) const;
  // fetch, then the body read as JSON for a 2xx answer; else the error text.
  std::expected<types::JsonValue, std::string> fetch_json(HttpRequest request) const;

 private:
  std::shared_ptr<HttpClient> client_;
};

// A request for a credential endpoint (the URL already checked by the caller).
HttpRequest endpoint_request(std::string method, Url url);

// Without surrounding spaces, tabs and line ends (as files and command outputs end).
std::string trimmed_text(std::string_view text);

// The text as a JSON string, quotes included.
std::string json_quoted(std::string_view text);

// A member of a JSON object that is a string, else none.
std::optional<std::string> json_text(const types::JsonValue& object, std::string_view key);
// A member that is a whole number, written as a JSON number or as a string of digits (token
// endpoints write "expires_in" both ways), else none.
std::optional<std::int64_t> json_integer(const types::JsonValue& object, std::string_view key);

}  // namespace qel::http

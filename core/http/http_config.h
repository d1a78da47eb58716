#pragma once

// The configuration a script may pass as the last argument of a request function: extra headers,
// query parameters, a JSON body and the instruction to sign the request with cloud credentials.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "core/types/json/json_value.h"
#include "core/types/support/siphash.h"

namespace qel::http {

// Keyed per map, so that names a script crafts cannot be chosen to collide.
class SeededTextHash {
 public:
  SeededTextHash() noexcept : seed_(types::next_map_seed()) {}
  std::size_t operator()(std::string_view text) const noexcept {
    return static_cast<std::size_t>(types::siphash13(seed_, text));
  }

 private:
  types::HashSeed seed_;
};

// Name to value; the order in which entries are applied is deliberately unspecified.
using TextMap = std::unordered_map<std::string, std::string, SeededTextHash>;

struct AwsIamAuth {
  std::string region;
  std::string service;
  friend bool operator==(const AwsIamAuth&, const AwsIamAuth&) = default;
};

struct AzureIamAuth {
  friend bool operator==(const AzureIamAuth&, const AzureIamAuth&) = default;
};

struct GcpIamAuth {
  std::string service;
  friend bool operator==(const GcpIamAuth&, const GcpIamAuth&) = default;
};

// Tagged by "provider": "aws", "azure", "gcp" in this order.
using IamAuth = std::variant<AwsIamAuth, AzureIamAuth, GcpIamAuth>;

// Tagged by "type"; "iam" is its only kind.
struct HttpConfigAuth {
  IamAuth iam;
  friend bool operator==(const HttpConfigAuth&, const HttpConfigAuth&) = default;
};

struct HttpConfig {
  TextMap headers;
  TextMap params;
  std::optional<types::JsonValue> data;  // read, but the request body is the body argument
  std::optional<HttpConfigAuth> auth;
};

}  // namespace qel::http

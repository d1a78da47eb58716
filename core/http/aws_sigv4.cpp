#include "core/http/aws_sigv4.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <map>
#include <utility>
#include <vector>

#include "core/http/crypto.h"

namespace qel::http {

namespace {

constexpr std::string_view algorithm = "AWS4-HMAC-SHA256";

// Headers that proxies and clients add or change on the way, so no signature may cover them.
constexpr std::array<std::string_view, 5> unsigned_headers{
    "authorization", "user-agent", "x-amzn-trace-id", "expect", "transfer-encoding"};

bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '~';
}

std::string aws_uri_encode(std::string_view text, bool keep_slash) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (is_unreserved(byte) || (keep_slash && c == '/')) {
      out += c;
    } else {
      out += '%';
      out += digits[byte >> 4];
      out += digits[byte & 15];
    }
  }
  return out;
}

// Removes "." and ".." segments; services other than S3 sign the normalised path.
std::string normalise_path(std::string_view path) {
  std::vector<std::string_view> segments;
  std::size_t start = 1;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view segment = path.substr(start, end - start);
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (segment != ".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  std::string out;
  for (const std::string_view segment : segments) {
    out += '/';
    out += segment;
  }
  const bool trailing = path.ends_with('/') || path.ends_with("/.") || path.ends_with("/..");
  if (out.empty() || (trailing && !out.ends_with('/'))) out += '/';
  return out;
}

std::string canonical_path(const Url& url, std::string_view service) {
  // S3 signs the path as sent; the others sign it normalised and encoded once more.
  if (service == "s3") return url.path.empty() ? "/" : url.path;
  return aws_uri_encode(normalise_path(url.path), true);
}

std::string canonical_query(const Url& url) {
  if (!url.query || url.query->empty()) return {};
  std::vector<std::pair<std::string, std::string>> pairs;
  std::string_view rest = *url.query;
  while (true) {
    const std::size_t end = rest.find('&');
    const std::string_view pair = rest.substr(0, end);
    if (!pair.empty()) {
      const std::size_t equals = pair.find('=');
      const std::string_view key = pair.substr(0, equals);
      const std::string_view value =
          equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
      pairs.emplace_back(aws_uri_encode(form_urldecode(key), false),
                         aws_uri_encode(form_urldecode(value), false));
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  std::sort(pairs.begin(), pairs.end());
  std::string out;
  for (const auto& [key, value] : pairs) {
    if (!out.empty()) out += '&';
    out += key + "=" + value;
  }
  return out;
}

// Trimmed, with runs of spaces inside folded to one.
std::string canonical_value(std::string_view value) {
  std::string out;
  bool in_space = false;
  for (const char c : value) {
    if (c == ' ' || c == '\t') {
      in_space = !out.empty();
      continue;
    }
    if (in_space) out += ' ';
    in_space = false;
    out += c;
  }
  return out;
}

}  // namespace

std::string aws_timestamp(Clock::time_point time) {
  const std::time_t seconds = Clock::to_time_t(time);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char buffer[32];
  const std::size_t length = std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &parts);
  return {buffer, length};
}

std::string aws_signing_key(std::string_view secret, std::string_view day,
                            const AwsSigningScope& scope) {
  std::string key = digest_bytes(hmac_sha256("AWS4" + std::string(secret), day));
  key = digest_bytes(hmac_sha256(key, scope.region));
  key = digest_bytes(hmac_sha256(key, scope.service));
  return digest_bytes(hmac_sha256(key, "aws4_request"));
}

AwsSignatureParts aws_signature_parts(const HttpRequest& request, const AwsCredentials& credentials,
                                      const AwsSigningScope& scope, Clock::time_point time) {
  std::map<std::string, std::string> headers;  // sorted by name
  for (const HttpHeader& header : request.headers) {
    if (std::find(unsigned_headers.begin(), unsigned_headers.end(), header.name) !=
        unsigned_headers.end()) {
      continue;
    }
    std::string& joined = headers[header.name];
    if (!joined.empty()) joined += ',';
    joined += canonical_value(header.value);
  }
  AwsSignatureParts parts;
  std::string canonical_headers;
  for (const auto& [name, value] : headers) {
    canonical_headers += name + ":" + value + "\n";
    if (!parts.signed_headers.empty()) parts.signed_headers += ';';
    parts.signed_headers += name;
  }
  const auto given_hash = request.header_values("x-amz-content-sha256");
  const std::string payload_hash =
      given_hash.empty() ? lower_hex(sha256(request.body)) : std::string(given_hash.back());
  parts.canonical_request = request.method + "\n" + canonical_path(request.url, scope.service) +
                            "\n" + canonical_query(request.url) + "\n" + canonical_headers + "\n" +
                            parts.signed_headers + "\n" + payload_hash;

  const std::string timestamp = aws_timestamp(time);
  const std::string day = timestamp.substr(0, 8);
  const std::string credential_scope =
      day + "/" + scope.region + "/" + scope.service + "/aws4_request";
  parts.string_to_sign = std::string(algorithm) + "\n" + timestamp + "\n" + credential_scope +
                         "\n" + lower_hex(sha256(parts.canonical_request));
  const std::string key =
      aws_signing_key(credentials.secret_access_key.expose(), day, scope);
  parts.signature = lower_hex(hmac_sha256(key, parts.string_to_sign));
  return parts;
}

void sign_aws_v4(HttpRequest& request, const AwsCredentials& credentials,
                 const AwsSigningScope& scope, Clock::time_point time) {
  if (!request.has_header("host")) request.set_header("host", request.url.authority());
  request.set_header("x-amz-date", aws_timestamp(time));
  if (credentials.session_token) {
    request.set_header("x-amz-security-token", std::string(credentials.session_token->expose()));
  }
  const AwsSignatureParts parts = aws_signature_parts(request, credentials, scope, time);
  const std::string day = aws_timestamp(time).substr(0, 8);
  request.set_header("authorization",
                     std::string(algorithm) + " Credential=" + credentials.access_key_id + "/" +
                         day + "/" + scope.region + "/" + scope.service +
                         "/aws4_request, SignedHeaders=" + parts.signed_headers +
                         ", Signature=" + parts.signature);
}

}  // namespace qel::http

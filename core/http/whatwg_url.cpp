#include "core/http/whatwg_url.h"

#include <algorithm>
#include <cstddef>
#include <limits>

#include "core/http/url_encoding.h"
#include "core/http/url_host.h"

namespace qel::http {

namespace {

constexpr int eof = -1;

bool is_alpha(int c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) noexcept { return c >= '0' && c <= '9'; }
char to_lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_special_scheme(std::string_view scheme) noexcept {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

// The port a special scheme leaves out.
std::optional<std::uint16_t> default_port(std::string_view scheme) noexcept {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

bool equals_lower(std::string_view text, std::string_view lower) noexcept {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (to_lower(text[i]) != lower[i]) return false;
  }
  return true;
}

bool is_single_dot_segment(std::string_view segment) noexcept {
  return segment == "." || equals_lower(segment, "%2e");
}

bool is_double_dot_segment(std::string_view segment) noexcept {
  return segment == ".." || equals_lower(segment, ".%2e") || equals_lower(segment, "%2e.") ||
         equals_lower(segment, "%2e%2e");
}

bool is_windows_drive_letter(std::string_view text) noexcept {
  return text.size() == 2 && is_alpha(static_cast<unsigned char>(text[0])) &&
         (text[1] == ':' || text[1] == '|');
}

bool is_normalised_windows_drive_letter(std::string_view text) noexcept {
  return is_windows_drive_letter(text) && text[1] == ':';
}

bool starts_with_windows_drive_letter(std::string_view text) noexcept {
  if (text.size() < 2 || !is_windows_drive_letter(text.substr(0, 2))) return false;
  return text.size() == 2 || std::string_view("/\\?#").find(text[2]) != std::string_view::npos;
}

// The first segment of a serialised path ("/a/b" gives "a").
std::string_view first_segment(std::string_view path) noexcept {
  if (path.empty()) return {};
  path.remove_prefix(1);
  return path.substr(0, path.find('/'));
}

// Leading and trailing C0 controls and spaces go, and every tab and line break inside.
std::string cleaned_input(std::string_view input) {
  while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) input.remove_prefix(1);
  while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);
  std::string out;
  out.reserve(input.size());
  for (const char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return well_formed_utf8(out);
}

enum class State {
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  path_or_authority,
  relative,
  relative_slash,
  special_authority_slashes,
  special_authority_ignore_slashes,
  authority,
  host,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

// One run of the state machine. The pointer moves over bytes: every byte the states look at is
// ASCII, and the others are copied or percent-encoded whole.
class UrlParser {
 public:
  UrlParser(std::string input, const WhatwgUrl* base) : input_(std::move(input)), base_(base) {}

  std::expected<WhatwgUrl, UrlError> run() {
    while (true) {
      if (const auto failure = step(c())) return std::unexpected(*failure);
      if (pointer_ >= size()) break;
      ++pointer_;
    }
    return std::move(url_);
  }

 private:
  using Failure = std::optional<UrlError>;

  std::ptrdiff_t size() const noexcept { return static_cast<std::ptrdiff_t>(input_.size()); }
  int c() const noexcept {
    if (pointer_ < 0 || pointer_ >= size()) return eof;
    return static_cast<unsigned char>(input_[static_cast<std::size_t>(pointer_)]);
  }
  // The input from `index` on (the pointer is -1 only between a restart and the next byte).
  std::string_view rest_from(std::ptrdiff_t index) const noexcept {
    if (index >= size()) return {};
    return std::string_view(input_).substr(static_cast<std::size_t>(std::max<std::ptrdiff_t>(index, 0)));
  }
  std::string_view from_pointer() const noexcept { return rest_from(pointer_); }
  // What follows the current byte.
  std::string_view remaining() const noexcept { return rest_from(pointer_ + 1); }
  bool special() const noexcept { return is_special_scheme(url_.scheme); }
  bool is_slash(int c) const noexcept { return c == '/' || (special() && c == '\\'); }
  bool ends_authority(int c) const noexcept { return c == eof || c == '?' || c == '#' || is_slash(c); }
  void reprocess() noexcept { --pointer_; }

  Failure step(int c) {
    switch (state_) {
      case State::scheme_start: return scheme_start(c);
      case State::scheme: return scheme(c);
      case State::no_scheme: return no_scheme(c);
      case State::special_relative_or_authority: return special_relative_or_authority(c);
      case State::path_or_authority: return path_or_authority(c);
      case State::relative: return relative(c);
      case State::relative_slash: return relative_slash(c);
      case State::special_authority_slashes: return special_authority_slashes(c);
      case State::special_authority_ignore_slashes: return special_authority_ignore_slashes(c);
      case State::authority: return authority(c);
      case State::host: return host(c);
      case State::port: return port(c);
      case State::file: return file(c);
      case State::file_slash: return file_slash(c);
      case State::file_host: return file_host(c);
      case State::path_start: return path_start(c);
      case State::path: return path(c);
      case State::opaque_path: return opaque_path(c);
      case State::query: return query(c);
      case State::fragment: return fragment(c);
    }
    return std::nullopt;
  }

  Failure scheme_start(int c) {
    if (is_alpha(c)) {
      buffer_ += to_lower(static_cast<char>(c));
      state_ = State::scheme;
    } else {
      state_ = State::no_scheme;
      reprocess();
    }
    return std::nullopt;
  }

  Failure scheme(int c) {
    if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
      buffer_ += to_lower(static_cast<char>(c));
      return std::nullopt;
    }
    if (c != ':') {
      // No scheme after all: start over from the first byte.
      buffer_.clear();
      state_ = State::no_scheme;
      pointer_ = -1;
      return std::nullopt;
    }
    url_.scheme = std::move(buffer_);
    buffer_.clear();
    if (url_.scheme == "file") {
      state_ = State::file;
    } else if (special() && base_ != nullptr && base_->scheme == url_.scheme) {
      state_ = State::special_relative_or_authority;
    } else if (special()) {
      state_ = State::special_authority_slashes;
    } else if (remaining().starts_with('/')) {
      state_ = State::path_or_authority;
      ++pointer_;
    } else {
      url_.has_opaque_path = true;
      state_ = State::opaque_path;
    }
    return std::nullopt;
  }

  Failure no_scheme(int c) {
    if (base_ == nullptr || (base_->has_opaque_path && c != '#')) return UrlError::relative_url_without_base;
    if (base_->has_opaque_path) {
      url_.scheme = base_->scheme;
      url_.path = base_->path;
      url_.has_opaque_path = true;
      url_.query = base_->query;
      start_fragment();
    } else {
      state_ = base_->scheme == "file" ? State::file : State::relative;
      reprocess();
    }
    return std::nullopt;
  }

  Failure special_relative_or_authority(int c) {
    if (c == '/' && remaining().starts_with('/')) {
      state_ = State::special_authority_ignore_slashes;
      ++pointer_;
    } else {
      state_ = State::relative;
      reprocess();
    }
    return std::nullopt;
  }

  Failure path_or_authority(int c) {
    if (c == '/') {
      state_ = State::authority;
    } else {
      state_ = State::path;
      reprocess();
    }
    return std::nullopt;
  }

  void start_query() {
    url_.query.emplace();
    state_ = State::query;
  }
  void start_fragment() {
    url_.fragment.emplace();
    state_ = State::fragment;
  }

  void take_base_authority() {
    url_.username = base_->username;
    url_.password = base_->password;
    url_.host = base_->host;
    url_.port = base_->port;
  }

  Failure relative(int c) {
    url_.scheme = base_->scheme;
    if (is_slash(c)) {
      state_ = State::relative_slash;
      return std::nullopt;
    }
    take_base_authority();
    url_.path = base_->path;
    url_.query = base_->query;
    if (c == '?') {
      start_query();
    } else if (c == '#') {
      start_fragment();
    } else if (c != eof) {
      url_.query.reset();
      shorten_path();
      state_ = State::path;
      reprocess();
    }
    return std::nullopt;
  }

  Failure relative_slash(int c) {
    if (special() && (c == '/' || c == '\\')) {
      state_ = State::special_authority_ignore_slashes;
    } else if (c == '/') {
      state_ = State::authority;
    } else {
      take_base_authority();
      state_ = State::path;
      reprocess();
    }
    return std::nullopt;
  }

  Failure special_authority_slashes(int c) {
    state_ = State::special_authority_ignore_slashes;
    if (c == '/' && remaining().starts_with('/')) {
      ++pointer_;
    } else {
      reprocess();
    }
    return std::nullopt;
  }

  Failure special_authority_ignore_slashes(int c) {
    if (c != '/' && c != '\\') {
      state_ = State::authority;
      reprocess();
    }
    return std::nullopt;
  }

  Failure authority(int c) {
    if (c == '@') {
      // Of several "@", the last one ends the user information; the others belong to it.
      if (at_sign_seen_) buffer_.insert(0, "%40");
      at_sign_seen_ = true;
      for (const char byte : buffer_) {
        if (byte == ':' && !password_token_seen_) {
          password_token_seen_ = true;
          continue;
        }
        std::string& part = password_token_seen_ ? url_.password : url_.username;
        append_percent_encoded(part, std::string_view(&byte, 1), PercentEncodeSet::userinfo);
      }
      buffer_.clear();
    } else if (ends_authority(c)) {
      if (at_sign_seen_ && buffer_.empty()) return UrlError::empty_host;
      pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
      buffer_.clear();
      state_ = State::host;
    } else {
      buffer_ += static_cast<char>(c);
    }
    return std::nullopt;
  }

  Failure set_host_from_buffer() {
    auto parsed = parse_url_host(buffer_, !special());
    if (!parsed) return parsed.error();
    url_.host = std::move(*parsed);
    buffer_.clear();
    return std::nullopt;
  }

  Failure host(int c) {
    if (c == ':' && !inside_brackets_) {
      if (buffer_.empty()) return UrlError::empty_host;
      if (auto failure = set_host_from_buffer()) return failure;
      state_ = State::port;
    } else if (ends_authority(c)) {
      reprocess();
      if (special() && buffer_.empty()) return UrlError::empty_host;
      if (buffer_.empty()) {
        url_.host.emplace();
      } else if (auto failure = set_host_from_buffer()) {
        return failure;
      }
      state_ = State::path_start;
    } else {
      if (c == '[') inside_brackets_ = true;
      if (c == ']') inside_brackets_ = false;
      buffer_ += static_cast<char>(c);
    }
    return std::nullopt;
  }

  Failure port(int c) {
    if (is_digit(c)) {
      buffer_ += static_cast<char>(c);
      return std::nullopt;
    }
    if (!ends_authority(c)) return UrlError::invalid_port_number;
    if (!buffer_.empty()) {
      std::uint32_t value = 0;
      for (const char digit : buffer_) {
        value = value * 10 + static_cast<std::uint32_t>(digit - '0');
        if (value > 65535) return UrlError::invalid_port_number;
      }
      if (default_port(url_.scheme) == value) {
        url_.port.reset();
      } else {
        url_.port = static_cast<std::uint16_t>(value);
      }
      buffer_.clear();
    }
    state_ = State::path_start;
    reprocess();
    return std::nullopt;
  }

  Failure file(int c) {
    url_.scheme = "file";
    url_.host.emplace();
    if (c == '/' || c == '\\') {
      state_ = State::file_slash;
      return std::nullopt;
    }
    if (base_ != nullptr && base_->scheme == "file") {
      url_.host = base_->host;
      url_.path = base_->path;
      url_.query = base_->query;
      if (c == '?') {
        start_query();
        return std::nullopt;
      }
      if (c == '#') {
        start_fragment();
        return std::nullopt;
      }
      if (c == eof) return std::nullopt;
      url_.query.reset();
      if (!starts_with_windows_drive_letter(from_pointer())) {
        shorten_path();
      } else {
        url_.path.clear();
      }
    }
    state_ = State::path;
    reprocess();
    return std::nullopt;
  }

  Failure file_slash(int c) {
    if (c == '/' || c == '\\') {
      state_ = State::file_host;
      return std::nullopt;
    }
    if (base_ != nullptr && base_->scheme == "file") {
      url_.host = base_->host;
      const std::string_view base_first = first_segment(base_->path);
      if (!starts_with_windows_drive_letter(from_pointer()) &&
          is_normalised_windows_drive_letter(base_first)) {
        url_.path += '/';
        url_.path += base_first;
      }
    }
    state_ = State::path;
    reprocess();
    return std::nullopt;
  }

  Failure file_host(int c) {
    if (c != eof && c != '/' && c != '\\' && c != '?' && c != '#') {
      buffer_ += static_cast<char>(c);
      return std::nullopt;
    }
    reprocess();
    if (is_windows_drive_letter(buffer_)) {
      // "file://c:/" names a drive, not a host: the buffer becomes the first segment.
      state_ = State::path;
      return std::nullopt;
    }
    if (buffer_.empty()) {
      url_.host.emplace();
    } else {
      if (auto failure = set_host_from_buffer()) return failure;
      if (url_.host == "localhost") url_.host.emplace();
    }
    state_ = State::path_start;
    return std::nullopt;
  }

  Failure path_start(int c) {
    if (special()) {
      state_ = State::path;
      if (c != '/' && c != '\\') reprocess();
    } else if (c == '?') {
      start_query();
    } else if (c == '#') {
      start_fragment();
    } else if (c != eof) {
      state_ = State::path;
      if (c != '/') reprocess();
    }
    return std::nullopt;
  }

  Failure path(int c) {
    if (!(c == eof || is_slash(c) || c == '?' || c == '#')) {
      append_percent_encoded(buffer_, from_pointer().substr(0, 1),
                             PercentEncodeSet::path);
      return std::nullopt;
    }
    const bool at_slash = is_slash(c);
    if (is_double_dot_segment(buffer_)) {
      shorten_path();
      if (!at_slash) url_.path += '/';
    } else if (is_single_dot_segment(buffer_)) {
      if (!at_slash) url_.path += '/';
    } else {
      if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(buffer_)) buffer_[1] = ':';
      url_.path += '/';
      url_.path += buffer_;
    }
    buffer_.clear();
    if (c == '?') {
      start_query();
    } else if (c == '#') {
      start_fragment();
    }
    return std::nullopt;
  }

  Failure opaque_path(int c) {
    if (c == '?') {
      start_query();
    } else if (c == '#') {
      start_fragment();
    } else if (c == ' ') {
      // A space just before the query or fragment is encoded, so that it survives them.
      const std::string_view rest = remaining();
      url_.path += rest.starts_with('?') || rest.starts_with('#') ? "%20" : " ";
    } else if (c != eof) {
      append_percent_encoded(url_.path, from_pointer().substr(0, 1),
                             PercentEncodeSet::c0_control);
    }
    return std::nullopt;
  }

  Failure query(int c) {
    if (c != eof && c != '#') {
      buffer_ += static_cast<char>(c);
      return std::nullopt;
    }
    append_percent_encoded(*url_.query, buffer_,
                           special() ? PercentEncodeSet::special_query : PercentEncodeSet::query);
    buffer_.clear();
    if (c == '#') {
      start_fragment();
    }
    return std::nullopt;
  }

  Failure fragment(int c) {
    if (c != eof) {
      append_percent_encoded(*url_.fragment, from_pointer().substr(0, 1),
                             PercentEncodeSet::fragment);
    }
    return std::nullopt;
  }

  void shorten_path() {
    std::string& path = url_.path;
    // A lone drive letter of a file URL stays: "file:///C:/.." is still on drive C.
    if (url_.scheme == "file" && path.find('/', 1) == std::string::npos &&
        is_normalised_windows_drive_letter(first_segment(path))) {
      return;
    }
    if (const std::size_t last = path.rfind('/'); last != std::string::npos) path.erase(last);
  }

  std::string input_;
  const WhatwgUrl* base_;
  WhatwgUrl url_;
  State state_ = State::scheme_start;
  std::ptrdiff_t pointer_ = 0;
  std::string buffer_;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
};

}  // namespace

std::string WhatwgUrl::host_and_port() const {
  if (!host) return {};
  return port ? *host + ":" + std::to_string(*port) : *host;
}

std::string WhatwgUrl::href() const {
  std::string out = scheme + ":";
  if (host) {
    out += "//";
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) out += ":" + password;
      out += '@';
    }
    out += host_and_port();
  } else if (!has_opaque_path && path.starts_with("//")) {
    // Without "/." the empty first segment would read back as an authority.
    out += "/.";
  }
  out += path;
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

std::expected<WhatwgUrl, UrlError> parse_whatwg_url(std::string_view input, const WhatwgUrl* base) {
  if (input.size() > std::numeric_limits<std::uint32_t>::max()) return std::unexpected(UrlError::too_long);
  return UrlParser(cleaned_input(input), base).run();
}

}  // namespace qel::http

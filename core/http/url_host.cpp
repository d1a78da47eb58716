#include "core/http/url_host.h"

#include <unicode/uidna.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "core/http/url_encoding.h"
#include "core/types/support/never_destroyed.h"

namespace qel::http {

namespace {

bool is_forbidden_host_byte(unsigned char byte) noexcept {
  return byte == 0 || std::string_view("\t\n\r #/:<>?@[\\]^|").find(static_cast<char>(byte)) !=
                          std::string_view::npos;
}

bool is_forbidden_domain_byte(unsigned char byte) noexcept {
  return is_forbidden_host_byte(byte) || byte < 0x20 || byte == '%' || byte == 0x7F;
}

bool is_ascii(std::string_view text) noexcept {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// ---- IPv4 ----

// A part of an IPv4 address in decimal, octal ("0" first) or hexadecimal ("0x" first). Values
// beyond 32 bits are kept as "too big" rather than exactly: no address takes them.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  int radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  constexpr std::uint64_t too_big = std::uint64_t{1} << 40;
  std::uint64_t value = 0;
  for (const char c : input) {
    const int digit = hex_digit_value(c);
    if (digit < 0 || digit >= radix || (radix == 10 && !is_digit(c))) return std::nullopt;
    value = std::min(too_big, value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit));
  }
  return value;
}

std::vector<std::string_view> split_on_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t dot = text.find('.');
    parts.push_back(text.substr(0, dot));
    if (dot == std::string_view::npos) return parts;
    text.remove_prefix(dot + 1);
  }
}

// Whether the last label (a trailing dot aside) is a number, which makes the host an IPv4
// address or nothing.
bool ends_in_a_number(std::string_view domain) {
  std::vector<std::string_view> parts = split_on_dots(domain);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  if (!last.empty() && std::all_of(last.begin(), last.end(), is_digit)) return true;
  return parse_ipv4_number(last).has_value();
}

std::expected<std::uint32_t, UrlError> parse_ipv4(std::string_view input) {
  std::vector<std::string_view> parts = split_on_dots(input);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::unexpected(UrlError::invalid_ipv4_address);
  std::vector<std::uint64_t> numbers;
  for (const std::string_view part : parts) {
    const auto number = parse_ipv4_number(part);
    if (!number) return std::unexpected(UrlError::invalid_ipv4_address);
    numbers.push_back(*number);
  }
  const std::uint64_t last = numbers.back();
  numbers.pop_back();
  if (std::any_of(numbers.begin(), numbers.end(), [](std::uint64_t n) { return n > 255; })) {
    return std::unexpected(UrlError::invalid_ipv4_address);
  }
  if (last >= (std::uint64_t{1} << (8 * (4 - numbers.size())))) {
    return std::unexpected(UrlError::invalid_ipv4_address);
  }
  std::uint64_t address = last;
  for (std::size_t i = 0; i < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

std::string serialise_ipv4(std::uint32_t address) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift > 0) out += '.';
  }
  return out;
}

// ---- IPv6 ----

using Ipv6Address = std::array<std::uint16_t, 8>;

class Ipv6Parser {
 public:
  explicit Ipv6Parser(std::string_view input) : input_(input) {}

  std::optional<Ipv6Address> parse() {
    if (c() == ':') {
      if (peek(1) != ':') return std::nullopt;
      at_ += 2;
      compress_ = ++piece_;
    }
    while (c() != eof) {
      if (piece_ == 8) return std::nullopt;
      if (c() == ':') {
        if (compress_) return std::nullopt;
        ++at_;
        compress_ = ++piece_;
        continue;
      }
      unsigned value = 0;
      std::size_t length = 0;
      while (length < 4 && c() != eof && hex_digit_value(static_cast<char>(c())) >= 0) {
        value = value * 16 + static_cast<unsigned>(hex_digit_value(static_cast<char>(c())));
        ++at_;
        ++length;
      }
      if (c() == '.') {
        if (length == 0) return std::nullopt;
        at_ -= length;
        if (!parse_ipv4_tail()) return std::nullopt;
        break;
      }
      if (c() == ':') {
        ++at_;
        if (c() == eof) return std::nullopt;
      } else if (c() != eof) {
        return std::nullopt;
      }
      address_[piece_++] = static_cast<std::uint16_t>(value);
    }
    if (compress_) {
      std::size_t swaps = piece_ - *compress_;
      for (std::size_t index = 7; index != 0 && swaps > 0; --index, --swaps) {
        std::swap(address_[index], address_[*compress_ + swaps - 1]);
      }
    } else if (piece_ != 8) {
      return std::nullopt;
    }
    return address_;
  }

 private:
  static constexpr int eof = -1;

  int c() const { return peek(0); }
  int peek(std::size_t ahead) const {
    return at_ + ahead < input_.size() ? static_cast<unsigned char>(input_[at_ + ahead]) : eof;
  }

  // The last 32 bits written as dotted decimal, as in "::ffff:192.0.2.1".
  bool parse_ipv4_tail() {
    if (piece_ > 6) return false;
    int numbers_seen = 0;
    while (c() != eof) {
      if (numbers_seen > 0) {
        if (c() != '.' || numbers_seen >= 4) return false;
        ++at_;
      }
      if (c() == eof || !is_digit(static_cast<char>(c()))) return false;
      std::optional<unsigned> part;
      while (c() != eof && is_digit(static_cast<char>(c()))) {
        const unsigned number = static_cast<unsigned>(c() - '0');
        if (!part) {
          part = number;
        } else if (*part == 0) {
          return false;
        } else {
          part = *part * 10 + number;
        }
        if (*part > 255) return false;
        ++at_;
      }
      address_[piece_] = static_cast<std::uint16_t>(address_[piece_] * 0x100 + *part);
      ++numbers_seen;
      if (numbers_seen == 2 || numbers_seen == 4) ++piece_;
    }
    return numbers_seen == 4;
  }

  std::string_view input_;
  std::size_t at_ = 0;
  Ipv6Address address_{};
  std::size_t piece_ = 0;
  std::optional<std::size_t> compress_;
};

std::string serialise_ipv6(const Ipv6Address& address) {
  // The first longest run of two or more zero pieces becomes "::".
  std::optional<std::size_t> compress;
  std::size_t longest = 1;
  for (std::size_t start = 0; start < 8;) {
    std::size_t end = start;
    while (end < 8 && address[end] == 0) ++end;
    if (end - start > longest) {
      longest = end - start;
      compress = start;
    }
    start = end == start ? start + 1 : end;
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string out = "[";
  for (std::size_t index = 0; index < 8; ++index) {
    if (compress && index == *compress) {
      out += index == 0 ? "::" : ":";
      index += longest - 1;
      continue;
    }
    const std::uint16_t piece = address[index];
    bool leading = true;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (piece >> shift) & 15;
      if (leading && digit == 0 && shift > 0) continue;
      leading = false;
      out += digits[digit];
    }
    if (index != 7) out += ':';
  }
  out += ']';
  return out;
}

// ---- domains ----

struct Uts46Deleter {
  void operator()(UIDNA* idna) const noexcept { uidna_close(idna); }
};

// ICU's UTS #46 instances are immutable: one serves every thread.
const UIDNA* uts46() {
  static const types::NeverDestroyed<std::unique_ptr<UIDNA, Uts46Deleter>> instance([] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* made = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                                      UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                  &status);
    return std::unique_ptr<UIDNA, Uts46Deleter>(U_SUCCESS(status) ? made : nullptr);
  }());
  return instance->get();
}

// ICU always checks hyphens and DNS lengths; with CheckHyphens and VerifyDnsLength false these
// are no errors.
constexpr std::uint32_t ignored_idna_errors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// Where UTS #46 for Unicode 16.0 reads a domain differently from the Unicode 15 data of ICU 72
// (capital letters once disallowed now map to their small letters, U+1E9E to ß rather than
// "ss", a compatibility ideograph to its unified one, invisible format controls are ignored):
// the code points the URL Standard's conformance data checks, which scripts' browsers follow.
// Others of those classes stay as ICU 72 reads them.
struct Uts46Update {
  char32_t from;
  char32_t to;  // 0: ignored
};
constexpr Uts46Update uts46_updates[] = {
    {0x04C0, 0x04CF}, {0x180E, 0}, {0x1E9E, 0x00DF}, {0x206B, 0}, {0x2183, 0x2184}, {0x2F868, 0x36FC},
};

std::optional<char32_t> uts46_update(char32_t code_point) {
  for (const Uts46Update& update : uts46_updates) {
    if (update.from == code_point) return update.to;
  }
  return std::nullopt;
}

// `domain` is well-formed UTF-8.
std::string with_uts46_updates(std::string_view domain) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(domain.data());
  const auto length = static_cast<std::int32_t>(domain.size());
  std::string out;
  out.reserve(domain.size());
  for (std::int32_t at = 0; at < length;) {
    const std::int32_t start = at;
    UChar32 code_point = 0;
    U8_NEXT_UNSAFE(bytes, at, code_point);
    const auto update = uts46_update(static_cast<char32_t>(code_point));
    if (!update) {
      out.append(domain.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start)));
    } else if (*update != 0) {
      std::uint8_t encoded[U8_MAX_LENGTH];
      std::int32_t size = 0;
      U8_APPEND_UNSAFE(encoded, size, *update);
      out.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(size));
    }
  }
  return out;
}

std::expected<std::string, UrlError> uts46_to_ascii(std::string_view input) {
  const UIDNA* idna = uts46();
  // ICU counts in 32-bit integers, and a domain may grow in punycode.
  constexpr auto longest = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 4);
  if (idna == nullptr || input.size() > longest) {
    return std::unexpected(UrlError::invalid_international_domain_name);
  }
  const std::string domain = with_uts46_updates(input);
  std::string out(domain.size() * 2 + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const std::int32_t length =
        uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<std::int32_t>(domain.size()), out.data(),
                               static_cast<std::int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<std::size_t>(length), '\0');
      continue;
    }
    if (U_FAILURE(status) || (info.errors & ~ignored_idna_errors) != 0) {
      return std::unexpected(UrlError::invalid_international_domain_name);
    }
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
  return std::unexpected(UrlError::invalid_international_domain_name);
}

std::expected<std::string, UrlError> parse_opaque_host(std::string_view input) {
  for (const char c : input) {
    if (is_forbidden_host_byte(static_cast<unsigned char>(c))) {
      return std::unexpected(UrlError::invalid_domain_character);
    }
  }
  std::string out;
  append_percent_encoded(out, input, PercentEncodeSet::c0_control);
  return out;
}

}  // namespace

std::expected<std::string, UrlError> domain_to_ascii(std::string_view domain) {
  std::string result;
  if (is_ascii(domain)) {
    result.assign(domain);
    for (char& c : result) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  } else {
    auto converted = uts46_to_ascii(domain);
    if (!converted) return converted;
    result = std::move(*converted);
  }
  if (result.empty()) return std::unexpected(UrlError::invalid_international_domain_name);
  for (const char c : result) {
    if (is_forbidden_domain_byte(static_cast<unsigned char>(c))) {
      return std::unexpected(UrlError::invalid_domain_character);
    }
  }
  return result;
}

std::expected<std::string, UrlError> parse_url_host(std::string_view input, bool is_opaque) {
  if (input.starts_with('[')) {
    if (!input.ends_with(']') || input.size() < 2) return std::unexpected(UrlError::invalid_ipv6_address);
    const auto address = Ipv6Parser(input.substr(1, input.size() - 2)).parse();
    if (!address) return std::unexpected(UrlError::invalid_ipv6_address);
    return serialise_ipv6(*address);
  }
  if (is_opaque) return parse_opaque_host(input);
  const std::string domain = well_formed_utf8(percent_decode(input));
  auto ascii = domain_to_ascii(domain);
  if (!ascii) return ascii;
  if (ends_in_a_number(*ascii)) {
    const auto address = parse_ipv4(*ascii);
    if (!address) return std::unexpected(address.error());
    return serialise_ipv4(*address);
  }
  return ascii;
}

}  // namespace qel::http

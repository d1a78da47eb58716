#pragma once

// The byte-level pieces of URL text: the percent-encode sets of the WHATWG URL Standard,
// percent-decoding, and well-formed UTF-8.

#include <string>
#include <string_view>

namespace qel::http {

// Each set holds the one before it (C0 control ⊂ fragment, query ⊂ special query, query ⊂ path
// ⊂ userinfo ⊂ component ⊂ form), as the Standard defines them.
enum class PercentEncodeSet {
  c0_control,
  fragment,
  query,
  special_query,
  path,
  userinfo,
  component,
  form_urlencoded,
};

// Appends the bytes, each byte of the set as "%" and two upper-case hexadecimal digits. The text
// is UTF-8, so every byte of a non-ASCII code point is encoded (they are in every set).
void append_percent_encoded(std::string& out, std::string_view text, PercentEncodeSet set);

// "%XX" becomes its byte; a "%" without two hexadecimal digits after it stays as it is.
std::string percent_decode(std::string_view text);

// The text with each ill-formed UTF-8 sequence replaced by U+FFFD, as a JavaScript string
// becomes a scalar-value string: an encoded lone surrogate (ED A0..BF xx) is one U+FFFD, any
// other ill-formed sequence one U+FFFD per maximal subpart.
std::string well_formed_utf8(std::string_view text);

int hex_digit_value(char c) noexcept;  // -1 for a byte that is no hexadecimal digit

}  // namespace qel::http

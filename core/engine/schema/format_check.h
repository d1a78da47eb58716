#pragma once

// The "format" values that are asserted: RFC 3339's full-date ("date"), full-time ("time") and
// date-time, checked by hand in one pass. valijson's own checks are regular expressions on
// std::regex, which recurses once per character and overflows the stack on a long string.
// Every other format name is accepted unchecked, as valijson does.

#include <string_view>

namespace qel::engine::schema {

enum class AssertedFormat { Date, Time, DateTime, Unchecked };

AssertedFormat asserted_format(std::string_view name) noexcept;

// True when `text` is of the format; Unchecked accepts everything.
bool conforms_to_format(AssertedFormat format, std::string_view text) noexcept;

// The failure message of a format (empty for Unchecked).
std::string_view format_failure_message(AssertedFormat format) noexcept;

}  // namespace qel::engine::schema

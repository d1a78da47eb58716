#pragma once

// Readers of the date-time texts that become dates. Each reads the whole text or nothing; the
// date and time fields are checked against the calendar. A second of 60 (a leap second) is read
// as the first second of the next minute: the time line here has no leap seconds.

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/expression/vm/date/instant.h"

namespace qel::expression {

struct Rfc3339Reading {
  WallClock wall;                  // the date and time as written
  std::int32_t offset_seconds = 0;  // the written offset, east of UTC
};

// Strict RFC 3339: "YYYY-MM-DD", "T", "t" or a space, "hh:mm:ss", an optional "." with one or
// more digits (the first nine count), then "Z", "z" or a sign ("+", "-" or U+2212) with "hh:mm"
// (at most 23:59). Exactly these digit counts; nothing may follow.
std::optional<Rfc3339Reading> read_rfc3339(std::string_view text);

// The looser field forms "%Y-%m-%d %H:%M:%S", "%Y-%m-%d %H:%M" and "%Y-%m-%d": the year has one
// to four digits, or a sign and any number of digits; the other fields one or two digits; white
// space before each number is skipped; the pattern's space matches any run of white space, also
// none; "-" and ":" stand as written.
std::optional<WallClock> read_date_hour_minute_second(std::string_view text);
std::optional<WallClock> read_date_hour_minute(std::string_view text);
std::optional<WallClock> read_date_only(std::string_view text);

// The relaxed form of the mock clock: "YYYY-MM-DD", "T", "t" or a space, "hh:mm:ss" with an
// optional fraction, optional white space, then "UTC" (any case), "Z", "z" or an offset
// ("+02:00" or "+0200"), then nothing but white space. The result is the UTC instant.
std::optional<Instant> read_mock_utc_time(std::string_view text);

}  // namespace qel::expression

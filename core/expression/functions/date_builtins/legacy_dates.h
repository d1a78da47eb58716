#pragma once

// The date reading of the older date functions. They know no zones: a date is a plain UTC
// date-time, numbers are Unix seconds, and the text "now" is the current instant.
//
// Their failures are errors of the virtual machine's vocabulary (OpcodeErr, ParseDateTimeErr),
// some of them wrapped in a context text; a built-in call carries only a message, which is the
// context text when there is one.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/expression/vm/date/date_environment.h"
#include "core/expression/vm/date/instant.h"
#include "core/expression/vm/vm_error.h"
#include "core/types/variable/variable.h"

namespace qel::expression {

struct DeprecatedDateError {
  std::string message;  // the message of the call's error
  // The VM error this failure is, or the one beneath its context text; none for failures that
  // are plain texts (an unreadable mock clock).
  std::optional<VMError> vm_error;

  static DeprecatedDateError of(VMError error);
  static DeprecatedDateError wrapped(std::string_view context, VMError cause);
};

// "now"; else "%Y-%m-%d %H:%M:%S", "%Y-%m-%d" at midnight, then RFC 3339 with its offset applied.
// ParseDateTimeErr with the text when none reads it.
std::expected<WallClock, DeprecatedDateError> parse_date_string(std::string_view text,
                                                                const DateEnvironment& environment);

// A number as Unix seconds, a text through parse_date_string; every other kind fails.
std::expected<WallClock, DeprecatedDateError> deprecated_date_argument(
    const types::Variable& value, const DateEnvironment& environment);

enum class DateUnit : std::uint8_t { Second, Minute, Hour, Day, Week, Month, Year };

// "s", "second", "seconds", "m", ..., "y", "year", "years" (exact); OpcodeErr { "DateUnit",
// "Unknown date unit" } otherwise.
std::expected<DateUnit, OpcodeErr> parse_date_unit(std::string_view text);

// "%H:%M:%S", "%H:%M" or "%H" as seconds since midnight, with the field rules of the date
// readers (one or two digits, white space before a number skipped, nothing may follow).
std::optional<std::int64_t> read_time_of_day(std::string_view text);

// Whole Unix seconds of a plain date-time, and back. The supported years bound both.
std::int64_t unix_seconds(const WallClock& time) noexcept;
std::optional<WallClock> plain_date_time(std::int64_t unix_seconds) noexcept;

}  // namespace qel::expression

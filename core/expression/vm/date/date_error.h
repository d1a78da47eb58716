#pragma once

// The errors of the date library. Date operations give the invalid date rather than fail; these
// are the bad arguments, the bad mock time and the bad format pattern.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "core/expression/vm/date/duration_error.h"

namespace qel::expression {

enum class DateErrorCode : std::uint8_t {
  InvalidTimezone,           // "Invalid timezone"
  InvalidDurationUnit,       // "Invalid duration unit"
  InvalidDurationValue,      // "Invalid duration value"
  InvalidDurationArguments,  // "Invalid duration arguments"
  InvalidMockTime,           // __QEL_MOCK_UTC_TIME is set but is not a date-time
  InvalidFormatPattern,      // a format pattern with an unknown or misplaced specifier
};

std::string_view date_error_code_text(DateErrorCode code) noexcept;

class DateError {
 public:
  DateError(DateErrorCode code) noexcept : detail_(code) {}  // NOLINT: errors convert freely
  DateError(DurationParseError error) noexcept : detail_(std::move(error)) {}  // NOLINT

  // Set for the errors of a duration string.
  const DurationParseError* duration_error() const noexcept {
    return std::get_if<DurationParseError>(&detail_);
  }
  const DateErrorCode* code() const noexcept { return std::get_if<DateErrorCode>(&detail_); }

  // The message of the built-in call that failed.
  std::string message() const;

  friend bool operator==(const DateError&, const DateError&) = default;

 private:
  std::variant<DateErrorCode, DurationParseError> detail_;
};

}  // namespace qel::expression

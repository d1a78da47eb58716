/*
 * Gives date errors their message text. A DateError holds either a plain code, worded by the table
 * here, or a duration parse error, which brings its own wording.
 */
#include "core/expression/vm/date/date_error.h"

namespace qel::expression {

std::string_view date_error_code_text(DateErrorCode code) noexcept {
  switch (code) {
    case DateErrorCode::InvalidTimezone: return "Invalid timezone";
    case DateErrorCode::InvalidDurationUnit: return "Invalid duration unit";
    case DateErrorCode::InvalidDurationValue: return "Invalid duration value";
    case DateErrorCode::InvalidDurationArguments: return "Invalid duration arguments";
    case DateErrorCode::InvalidMockTime:
      return "Mock time in __QEL_MOCK_UTC_TIME is not a valid date-time";
    case DateErrorCode::InvalidFormatPattern: return "Invalid date format pattern";
  }
  // Reached only by a value outside the enumerators.
  return "Invalid date";
}

std::string DateError::message() const {
  if (const DurationParseError* error = duration_error()) return duration_parse_error_text(*error);
  // Code is set here, since the other alternative has already returned.
  return std::string(date_error_code_text(*code()));
}

}  // namespace qel::expression

#pragma once

// The seventeen reading methods of a date, all but `timestamp` on its wall-clock reading.

#include <expected>

#include "core/expression/functions/method_kind.h"
#include "core/expression/vm/date/date_environment.h"
#include "core/expression/vm/date/date_error.h"
#include "core/expression/vm/date/vm_date.h"
#include "core/types/variable/variable.h"

namespace qel::expression {

// The property as a Number, String or Bool; Null for the invalid date (false for isValid).
// isYesterday, isToday and isTomorrow ask whether the current instant, moved by -86400, 0 or
// +86400 seconds in the local zone, falls within the date's calendar day; they fail only when the
// clock cannot be read.
std::expected<types::Variable, DateError> date_get(const VmDate& date, DateGetter getter,
                                                   const DateEnvironment& environment);

// The current instant in the local zone, moved by the given seconds.
std::expected<VmDate, DateError> now_moved_by(std::int64_t seconds,
                                              const DateEnvironment& environment);

}  // namespace qel::expression

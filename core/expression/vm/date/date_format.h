#pragma once

// Dates as text: the default form of format() and percent-specifier patterns.

#include <expected>
#include <string>
#include <string_view>

#include "core/expression/vm/date/date_error.h"
#include "core/expression/vm/date/vm_date.h"

namespace qel::expression {

// "2024-07-01 14:05:09 CEST", with ".250" etc. when there is a fraction; "Invalid date".
std::string date_format(const VmDate& date);

// The pattern with each specifier ("%Y", "%-d", "%.3f", "%:z", …) replaced by a part of the
// wall-clock reading ("%s" reads the instant); English names, no locale. "Invalid date" for the
// invalid date whatever the pattern. A specifier that does not exist, a padding modifier ("-",
// "_", "0") before one that is not numeric, "%#z" or a lone "%" at the end fail with
// InvalidFormatPattern and output nothing.
std::expected<std::string, DateError> date_format(const VmDate& date, std::string_view pattern);

}  // namespace qel::expression

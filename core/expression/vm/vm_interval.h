#pragma once

// VmInterval: the interval value of the expression language, such as [1..10] or (start..end].
// Built by the Interval opcode, tested with `in`, and walked by the closure functions when its
// ends are numbers. Nothing requires the left end to be below the right one, and either bracket
// may be any of the six: brackets turned outward test the complement.

#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "core/expression/lexer/token.h"
#include "core/expression/vm/date/vm_date.h"
#include "core/types/decimal/decimal.h"
#include "core/types/variable/variable.h"

namespace qel::expression {

// Numbers and dates, in this order: every number end lies below every date end.
using IntervalEnd = std::variant<types::Decimal, VmDate>;

class VmInterval final : public types::DynamicVariable {
 public:
  VmInterval(IntervalEnd left, IntervalEnd right, Bracket left_bracket,
             Bracket right_bracket) noexcept
      : left_(std::move(left)),
        right_(std::move(right)),
        left_bracket_(left_bracket),
        right_bracket_(right_bracket) {}

  const IntervalEnd& left() const noexcept { return left_; }
  const IntervalEnd& right() const noexcept { return right_; }
  Bracket left_bracket() const noexcept { return left_bracket_; }
  Bracket right_bracket() const noexcept { return right_bracket_; }

  // [1..10), (2024-01-01T00:00:00Z..2024-12-31T00:00:00Z]
  void display(std::string& out) const override;
  std::string_view type_name() const override { return "interval"; }
  // The display text as a JSON string.
  types::JsonValue to_value() const override;

  std::string display_text() const;

 private:
  IntervalEnd left_;
  IntervalEnd right_;
  Bracket left_bracket_;
  Bracket right_bracket_;
};

// The interval held by a Variable, or null when it holds none.
const VmInterval* variable_as_interval(const types::Variable& value) noexcept;

// "(", ")", "[", "]", "{", "}".
std::string_view interval_bracket_text(Bracket bracket) noexcept;

// Whether `value` lies in the interval. Ends of the other kind are compared in the order above
// (a number against date ends is below both). Fails with "Unsupported bracket" for a curly one.
std::expected<bool, std::string_view> interval_includes(const VmInterval& interval,
                                                        const IntervalEnd& value);

}  // namespace qel::expression

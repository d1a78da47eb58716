/*
 * Shows intervals as text and decides whether a value lies in one. interval_includes orders the
 * value against both ends through end_order, lets each bracket choose its comparison, and lets the
 * left bracket choose how the two results are joined. display is the one place that lays out the
 * text; display_text and to_value are built on it.
 */
#include "core/expression/vm/vm_interval.h"

#include <compare>

#include "core/expression/vm/date_order.h"

namespace qel::expression {

namespace {

void append_end(std::string& out, const IntervalEnd& end) {
  if (const types::Decimal* number = std::get_if<types::Decimal>(&end)) {
    number->append_display_text(out);
  } else {
    std::get<VmDate>(end).display(out);
  }
}

// Different kinds are ordered by their position in the variant, number 0 and date 1. Past that
// check both sides hold the same alternative, so the std::get on b cannot throw out of this
// noexcept function.
std::strong_ordering end_order(const IntervalEnd& a, const IntervalEnd& b) noexcept {
  if (a.index() != b.index()) {
    return a.index() <=> b.index();
  }
  if (const types::Decimal* number = std::get_if<types::Decimal>(&a)) {
    return *number <=> std::get<types::Decimal>(b);
  }
  return date_order(std::get<VmDate>(a), std::get<VmDate>(b));
}

constexpr std::string_view unsupported_bracket = "Unsupported bracket";

}  // namespace

void VmInterval::display(std::string& out) const {
  out += interval_bracket_text(left_bracket_);
  append_end(out, left_);
  out += "..";
  append_end(out, right_);
  out += interval_bracket_text(right_bracket_);
}

types::JsonValue VmInterval::to_value() const { return types::JsonValue(display_text()); }

std::string VmInterval::display_text() const {
  std::string out;
  display(out);
  return out;
}

const VmInterval* variable_as_interval(const types::Variable& value) noexcept {
  const types::DynamicPtr* dynamic = value.as_dynamic();
  return dynamic != nullptr ? (*dynamic)->as_any<VmInterval>() : nullptr;
}

std::string_view interval_bracket_text(Bracket bracket) noexcept {
  switch (bracket) {
    case Bracket::LeftParenthesis: return "(";
    case Bracket::RightParenthesis: return ")";
    case Bracket::LeftSquareBracket: return "[";
    case Bracket::RightSquareBracket: return "]";
    case Bracket::LeftCurlyBracket: return "{";
    case Bracket::RightCurlyBracket: return "}";
  }
  return "";
}

std::expected<bool, std::string_view> interval_includes(const VmInterval& interval,
                                                        const IntervalEnd& value) {
  // The two comparisons face opposite ways so that "less" means inside for both: for [1..5] and 3,
  // 1 < 3 and 3 < 5.
  const std::strong_ordering left = end_order(interval.left(), value);   // L against v
  const std::strong_ordering right = end_order(value, interval.right()); // v against R

  bool left_result = false;
  bool joined_by_and = true;
  switch (interval.left_bracket()) {
    case Bracket::LeftParenthesis: left_result = left < 0; break;
    case Bracket::LeftSquareBracket: left_result = left <= 0; break;
    // A closing bracket on the left turns the test outward, and one side is then enough: for
    // ]1..5[ and 0, 1 >= 0 holds and 0 >= 5 does not, which gives true.
    case Bracket::RightParenthesis:
      left_result = left > 0;
      joined_by_and = false;
      break;
    case Bracket::RightSquareBracket:
      left_result = left >= 0;
      joined_by_and = false;
      break;
    default: return std::unexpected(unsupported_bracket);
  }

  // The right bracket picks only its own comparison; the join was settled by the left one.
  bool right_result = false;
  switch (interval.right_bracket()) {
    case Bracket::RightParenthesis: right_result = right < 0; break;
    case Bracket::RightSquareBracket: right_result = right <= 0; break;
    case Bracket::LeftParenthesis: right_result = right > 0; break;
    case Bracket::LeftSquareBracket: right_result = right >= 0; break;
    default: return std::unexpected(unsupported_bracket);
  }
  return joined_by_and ? left_result && right_result : left_result || right_result;
}

}  // namespace qel::expression

#pragma once

// FastTest: the unary cells a decision table holds most, tested without the machine. A cell
// that is a numeric interval with open or closed ends (`[10..20]`, `(0..1]`), a comparison with a
// number (`>= 3`, `< 1.5`), a number (`7`, the same as `[7..7]`), a quoted text without escapes
// (`'gold'`), or a list of these (`'gold', 'silver'`: any of them) is recognised when the table
// is compiled; testing a
// column value of the kind the cell compares with gives the machine's answer directly. Any
// other column value gets no answer, and the cell runs on the machine as usual, so the outcome
// is always the machine's: the machine compares numbers by exact decimal order and texts byte
// by byte, which is what this does, and such a cell can never exhaust a run's budgets.
//
// Whole-numbered bounds are also kept as a closed range of 64-bit integers, so that the whole
// column values tables mostly meet compare in two integer comparisons: for whole x, x > n holds
// exactly when x >= n + 1.

#include <compare>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/types/decimal/decimal.h"
#include "core/types/variable/variable.h"

namespace qel::engine {

// A column value made ready for many fast tests: its number and that number's signed
// coefficient (two decimals of one scale compare as their signed coefficients do), or its text.
class FastOperand {
 public:
  explicit FastOperand(const types::Variable& value) noexcept;

  const types::Decimal* number() const noexcept { return number_; }
  const types::SharedTextPtr* text() const noexcept { return text_; }
  __int128 signed_coefficient() const noexcept { return signed_coefficient_; }
  // The number as a 64-bit integer, when it is one written without fraction digits.
  bool is_whole() const noexcept { return whole_; }
  std::int64_t whole() const noexcept { return whole_value_; }

 private:
  const types::Decimal* number_ = nullptr;
  const types::SharedTextPtr* text_ = nullptr;
  __int128 signed_coefficient_ = 0;
  bool whole_ = false;
  std::int64_t whole_value_ = 0;
};

class FastTest {
 public:
  // The cell's fast form, when it has one.
  static std::optional<FastTest> recognise(std::string_view cell);

  // The test's outcome for the column value, or none when the machine must decide.
  std::optional<bool> test(const FastOperand& operand) const noexcept {
    if (whole_bounds_ && operand.is_whole()) {
      return operand.whole() >= whole_low_ && operand.whole() <= whole_high_;
    }
    if (!alternatives_.empty()) return test_any(operand);
    if (text_form_) {
      if (operand.text() == nullptr) return std::nullopt;
      return (*operand.text())->view() == text_;
    }
    if (operand.number() == nullptr) return std::nullopt;
    // Every numeric form is an interval with open, closed or absent ends.
    return (!low_.present || order(operand, low_) >= (low_.open ? 1 : 0)) &&
           (!high_.present || order(operand, high_) <= (high_.open ? -1 : 0));
  }
  std::optional<bool> test(const types::Variable& value) const noexcept {
    return test(FastOperand(value));
  }

 private:
  struct Bound {
    bool present = false;
    bool open = false;
    types::Decimal value;
    __int128 signed_coefficient = 0;
  };

  // One form of a list, or the whole cell.
  static std::optional<FastTest> recognise_one(std::string_view cell);
  // A list: true when any of its forms holds; none when any cannot tell.
  std::optional<bool> test_any(const FastOperand& operand) const noexcept;

  static Bound bound(types::Decimal value, bool open) noexcept;
  // Sets the whole range when every present bound is whole.
  void settle_whole_bounds() noexcept;
  // -1, 0 or 1: the operand's number against the bound, by exact decimal value.
  static int order(const FastOperand& operand, const Bound& bound) noexcept {
    if (operand.number()->scale() == bound.value.scale()) {
      return operand.signed_coefficient() < bound.signed_coefficient   ? -1
             : operand.signed_coefficient() > bound.signed_coefficient ? 1
                                                                       : 0;
    }
    const std::strong_ordering order = *operand.number() <=> bound.value;
    return order < 0 ? -1 : order > 0 ? 1 : 0;
  }

  // Read first by every test, so kept together at the front.
  bool whole_bounds_ = false;
  bool text_form_ = false;
  std::int64_t whole_low_ = std::numeric_limits<std::int64_t>::min();
  std::int64_t whole_high_ = std::numeric_limits<std::int64_t>::max();
  Bound low_;
  Bound high_;
  std::string text_;
  std::vector<FastTest> alternatives_;  // the forms of a list, in order
};

}  // namespace qel::engine

#pragma once

// FastTest: the unary cells a decision table holds most, tested without the machine. A cell
// that is a closed numeric range (`[10..20]`), a comparison with a number (`>= 3`, `< 1.5`) or a
// quoted text without escapes (`'gold'`) is recognised when the table is compiled; testing a
// column value of the kind the cell compares with gives the machine's answer directly. Any
// other column value gets no answer, and the cell runs on the machine as usual, so the outcome
// is always the machine's: the machine compares numbers by exact decimal order and texts byte
// by byte, which is what this does, and such a cell can never exhaust a run's budgets.

#include <compare>
#include <optional>
#include <string>
#include <string_view>

#include "core/types/decimal/decimal.h"
#include "core/types/variable/variable.h"

namespace qel::engine {

class FastTest {
 public:
  // The cell's fast form, when it has one.
  static std::optional<FastTest> recognise(std::string_view cell);

  // The test's outcome for the column value, or none when the machine must decide.
  std::optional<bool> test(const types::Variable& value) const noexcept {
    if (kind_ == Kind::Text) return test_text(value);
    const types::Decimal* number = value.as_number();
    if (number == nullptr) return std::nullopt;
    switch (kind_) {
      case Kind::Range: return order(*number, low_) >= 0 && order(*number, high_) <= 0;
      case Kind::Less: return order(*number, low_) < 0;
      case Kind::LessOrEqual: return order(*number, low_) <= 0;
      case Kind::More: return order(*number, low_) > 0;
      case Kind::MoreOrEqual: return order(*number, low_) >= 0;
      case Kind::Text: break;
    }
    return std::nullopt;
  }

 private:
  enum class Kind : unsigned char { Range, Less, LessOrEqual, More, MoreOrEqual, Text };

  // A bound and, for the common case of a value of the same scale, its signed coefficient: two
  // decimals of one scale compare as their signed coefficients do.
  struct Bound {
    types::Decimal value;
    __int128 signed_coefficient = 0;
  };
  static Bound bound(types::Decimal value) noexcept { return Bound{value, signed_coefficient(value)}; }
  static __int128 signed_coefficient(const types::Decimal& value) noexcept {
    const auto magnitude = static_cast<__int128>(value.coefficient());
    return value.is_negative() ? -magnitude : magnitude;
  }
  // The order of a number against a bound, by exact decimal value.
  static std::strong_ordering order(const types::Decimal& number, const Bound& bound) noexcept {
    if (number.scale() != bound.value.scale()) return number <=> bound.value;
    return signed_coefficient(number) <=> bound.signed_coefficient;
  }
  std::optional<bool> test_text(const types::Variable& value) const noexcept;

  Kind kind_ = Kind::Range;
  Bound low_;
  Bound high_;
  std::string text_;
};

}  // namespace qel::engine

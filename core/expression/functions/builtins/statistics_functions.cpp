// sum, avg, median, mode, min and max, with the addition and division of the number type.

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "core/expression/functions/builtins/builtin_support.h"
#include "core/expression/functions/builtins/builtins.h"
#include "core/expression/functions/builtins/number_lists.h"
#include "core/types/support/expected.h"

namespace qel::expression {

namespace {

using types::Decimal;
using types::Variable;

// Also the error for a list that starts with a date and goes on with something else, so every list
// of the wrong kind reports the same text.
FunctionError not_a_number_array() { return FunctionError{"Expected a number array"}; }

// The numbers of an array's elements, refused when one is not a number.
ArgumentResult<std::vector<Decimal>> numbers_of(const types::VariableArray& elements) {
  // The numbers are copied out of the array, so a caller such as median can reorder them without
  // changing the list it was given.
  std::vector<Decimal> numbers;
  numbers.reserve(elements.size());
  for (const Variable& element : elements) {
    const Decimal* number = element.as_number();
    if (number == nullptr) {
      return std::unexpected(not_a_number_array());
    }
    numbers.push_back(*number);
  }
  return numbers;
}

// Adds in list order and stops at the first overflow, so each intermediate sum has to fit: a list
// that overflows halfway fails even if later negative numbers would bring the total back in range.
// An empty list gives zero.
std::expected<Decimal, FunctionError> total(const std::vector<Decimal>& numbers) {
  Decimal sum;
  for (const Decimal& number : numbers) {
    const auto next = sum.add(number);
    if (!next) {
      return std::unexpected(FunctionError{"Addition overflowed"});
    }
    sum = *next;
  }
  return sum;
}

// Invalid dates come before every valid one and equal each other; valid ones by instant.
bool date_before(const VmDate& a, const VmDate& b) noexcept {
  const ValidDate* left = a.valid();
  const ValidDate* right = b.valid();
  if (left == nullptr || right == nullptr) {
    // True just for invalid against valid. Two invalid dates give false both ways round, which
    // makes them equal for extreme.
    return left == nullptr && right != nullptr;
  }
  return left->instant < right->instant;
}

// max keeps the last of equal greatest values, min the first of equal least ones.
template <class T, class Before>
const T& extreme(const std::vector<T>& values, bool greatest, Before before) {
  // Needs a non-empty vector, since front() has no element to give otherwise. The result refers
  // into values and must be used while that vector lives.
  const T* best = &values.front();
  for (const T& value : values) {
    // For the greatest, "not before" means greater or equal, so a tie moves on: 1, 1.0 ends at
    // 1.0. For the least, a value must be strictly smaller, so the same list stays at 1.
    if (greatest ? !before(value, *best) : before(value, *best)) {
      best = &value;
    }
  }
  return *best;
}

FunctionResult min_or_max(Arguments arguments, bool greatest) {
  QEL_ASSIGN_OR_RETURN(const NumbersOrDates list, number_or_date_array_argument(arguments));
  if (const auto* numbers = std::get_if<std::vector<Decimal>>(&list)) {
    if (numbers->empty()) {
      return builtins::failure("Empty array");
    }
    return Variable(
        extreme(*numbers, greatest, [](const Decimal& a, const Decimal& b) { return a < b; }));
  }
  const auto& dates = std::get<std::vector<VmDate>>(list);
  // No check for empty is needed: an empty array is read as numbers and has already been answered
  // above.
  return date_variable(extreme(dates, greatest, date_before));
}

}  // namespace

ArgumentResult<std::vector<Decimal>> number_array_argument(Arguments arguments) {
  QEL_ASSIGN_OR_RETURN(const types::ArrayPtr array, array_argument(arguments, 0));
  const auto elements = array->read();
  return numbers_of(*elements);
}

ArgumentResult<NumbersOrDates> number_or_date_array_argument(Arguments arguments) {
  QEL_ASSIGN_OR_RETURN(const types::ArrayPtr array, array_argument(arguments, 0));
  const auto elements = array->read();
  // The first element decides the kind for the whole list. A number first sends a later date to
  // the error in numbers_of; anything else first goes to the loop below, where the first element
  // that is no date fails.
  if (elements->empty() || elements->front().is_number()) {
    QEL_ASSIGN_OR_RETURN(std::vector<Decimal> numbers, numbers_of(*elements));
    return numbers;
  }
  std::vector<VmDate> dates;
  dates.reserve(elements->size());
  for (const Variable& element : *elements) {
    const VmDate* date = variable_as_date(element);
    if (date == nullptr) {
      return std::unexpected(not_a_number_array());
    }
    dates.emplace_back(*date);
  }
  return dates;
}

namespace builtins {

FunctionResult sum(Arguments arguments) {
  QEL_ASSIGN_OR_RETURN(const std::vector<Decimal> numbers, number_array_argument(arguments));
  QEL_ASSIGN_OR_RETURN(const auto sum, total(numbers));
  return Variable(sum);
}

FunctionResult avg(Arguments arguments) {
  QEL_ASSIGN_OR_RETURN(const std::vector<Decimal> numbers, number_array_argument(arguments));
  // The total comes before the check for empty. That is harmless, because an empty list totals
  // zero and cannot overflow.
  QEL_ASSIGN_OR_RETURN(const auto sum, total(numbers));
  if (numbers.empty()) {
    return failure("Empty array");
  }
  // A non-zero count below 2^64 never makes the division fail.
  const auto average = sum.divide(Decimal::from_uint64(numbers.size()));
  return Variable(average.value_or(Decimal()));
}

FunctionResult median(Arguments arguments) {
  QEL_ASSIGN_OR_RETURN(std::vector<Decimal> numbers, number_array_argument(arguments));
  if (numbers.empty()) {
    // The message differs from the "Empty array" of avg and mode; the tests fix this text.
    return failure("Index out of bounds");
  }
  std::vector<Decimal>& sorted = numbers;
  // Stable, so equal values of different scale keep their list order and the one picked depends on
  // the input alone: 2.0, 1, 2, 2.00, 3 sorts to 1, 2.0, 2, 2.00, 3, and index 2 holds 2.
  std::stable_sort(sorted.begin(), sorted.end());
  const std::size_t middle = sorted.size() / 2;
  if (sorted.size() % 2 == 1) {
    return Variable(sorted[middle]);
  }
  // An even count takes the two middle values: for 1, 2, 3, 4 middle is 2, so indexes 1 and 2 add
  // up to 5 and the result is 2.50. The addition can overflow even where the mean itself would
  // fit.
  const auto pair_sum = sorted[middle - 1].add(sorted[middle]);
  if (!pair_sum) {
    return failure("Addition overflowed");
  }
  return Variable(pair_sum->divide(Decimal::from_uint64(2)).value_or(Decimal()));
}

FunctionResult mode(Arguments arguments) {
  QEL_ASSIGN_OR_RETURN(const std::vector<Decimal> numbers, number_array_argument(arguments));
  if (numbers.empty()) {
    return failure("Empty array");
  }
  // Keyed by value (1, 1.0 and 1.00 are one key); the first element of a value represents it.
  struct Tally {
    Decimal representative;
    std::size_t count = 0;
  };
  std::map<Decimal, Tally> tallies;
  for (const Decimal& number : numbers) {
    // try_emplace leaves an existing entry as it is, so the representative is set on the first
    // sight of a value and later ones just raise the count.
    Tally& tally = tallies.try_emplace(number, Tally{number, 0}).first->second;
    ++tally.count;
  }
  // Ascending, and a later value ties its way in: the greatest of the most frequent wins.
  const Tally* best = nullptr;
  // For 1, 2, 2, 3, 3 the counts are 1, 2, 2: best moves to 2, then to 3 on the tie. This relies
  // on the map's ascending order.
  for (const auto& [value, tally] : tallies) {
    if (best == nullptr || tally.count >= best->count) {
      best = &tally;
    }
  }
  // best is set here, because a non-empty list leaves at least one tally.
  return Variable(best->representative);
}

FunctionResult min(Arguments arguments) { return min_or_max(arguments, false); }

FunctionResult max(Arguments arguments) { return min_or_max(arguments, true); }

}  // namespace builtins

}  // namespace qel::expression

#include "core/engine/compiled/fast_test.h"

#include <algorithm>
#include <limits>

namespace qel::engine {
namespace {

std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' '; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// A plain decimal literal, as the lexer reads it (an optional minus the parser applies to it):
// digits with at most one point between digits, short enough to be exact.
std::optional<types::Decimal> plain_number(std::string_view text) {
  text = trimmed(text);
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '-') digits = trimmed(digits.substr(1));
  if (digits.empty() || digits.size() > 15) return std::nullopt;
  const std::size_t point = digits.find('.');
  const auto all_digits = [](std::string_view part) {
    return !part.empty() &&
           std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (point == std::string_view::npos ? !all_digits(digits)
                                      : !all_digits(digits.substr(0, point)) ||
                                            !all_digits(digits.substr(point + 1))) {
    return std::nullopt;
  }
  std::optional<types::Decimal> value = types::Decimal::from_plain_text(digits);
  if (value && text.front() == '-') value = value->negated();
  return value;
}

__int128 signed_coefficient_of(const types::Decimal& value) noexcept {
  const auto magnitude = static_cast<__int128>(value.coefficient());
  return value.is_negative() ? -magnitude : magnitude;
}

// The decimal as a 64-bit integer, when its value is whole and small enough.
std::optional<std::int64_t> whole_value(const types::Decimal& value) noexcept {
  if (!value.is_integer()) return std::nullopt;
  types::Decimal::Coefficient magnitude = value.coefficient();
  for (std::uint32_t place = 0; place < value.scale(); ++place) magnitude /= 10;
  if (magnitude > static_cast<types::Decimal::Coefficient>(std::numeric_limits<std::int64_t>::max())) {
    return std::nullopt;
  }
  const auto whole = static_cast<std::int64_t>(magnitude);
  return value.is_negative() ? -whole : whole;
}

// The cell cut at the commas outside quotes; none when a quote stays open.
std::optional<std::vector<std::string_view>> list_items(std::string_view cell) {
  std::vector<std::string_view> items;
  char quote = 0;
  std::size_t start = 0;
  for (std::size_t at = 0; at < cell.size(); ++at) {
    const char c = cell[at];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ',') {
      items.push_back(cell.substr(start, at - start));
      start = at + 1;
    }
  }
  if (quote != 0) return std::nullopt;
  items.push_back(cell.substr(start));
  return items;
}

}  // namespace

FastOperand::FastOperand(const types::Variable& value) noexcept
    : number_(value.as_number()), text_(value.as_string()) {
  if (number_ == nullptr) return;
  signed_coefficient_ = signed_coefficient_of(*number_);
  // Only numbers of scale 0: finding the whole value of any other costs more than it saves.
  constexpr auto largest = static_cast<__int128>(std::numeric_limits<std::int64_t>::max());
  if (number_->scale() == 0 && signed_coefficient_ >= -largest && signed_coefficient_ <= largest) {
    whole_ = true;
    whole_value_ = static_cast<std::int64_t>(signed_coefficient_);
  }
}

FastTest::Bound FastTest::bound(types::Decimal value, bool open) noexcept {
  return Bound{true, open, value, signed_coefficient_of(value)};
}

void FastTest::settle_whole_bounds() noexcept {
  // Plain numbers of at most 15 digits: one past a bound never overflows.
  const std::optional<std::int64_t> low = low_.present ? whole_value(low_.value) : std::nullopt;
  const std::optional<std::int64_t> high = high_.present ? whole_value(high_.value) : std::nullopt;
  if ((low_.present && !low) || (high_.present && !high)) return;
  if (low) whole_low_ = low_.open ? *low + 1 : *low;
  if (high) whole_high_ = high_.open ? *high - 1 : *high;
  whole_bounds_ = true;
}


std::optional<FastTest> FastTest::recognise(std::string_view cell) {
  const auto items = list_items(cell);
  if (!items) return std::nullopt;
  if (items->size() == 1) return recognise_one(cell);
  FastTest list;
  list.alternatives_.reserve(items->size());
  for (const std::string_view item : *items) {
    std::optional<FastTest> form = recognise_one(item);
    if (!form) return std::nullopt;
    list.alternatives_.push_back(std::move(*form));
  }
  return list;
}

std::optional<bool> FastTest::test_any(const FastOperand& operand) const noexcept {
  bool any = false;
  for (const FastTest& form : alternatives_) {
    const std::optional<bool> passed = form.test(operand);
    if (!passed) return std::nullopt;
    any = any || *passed;
  }
  return any;
}

std::optional<FastTest> FastTest::recognise_one(std::string_view cell) {
  cell = trimmed(cell);
  if (cell.empty()) return std::nullopt;
  FastTest fast;
  const char first = cell.front();
  if (cell.size() >= 2 && (first == '\'' || first == '"') && cell.back() == first) {
    const std::string_view inside = cell.substr(1, cell.size() - 2);
    if (inside.find_first_of("\\'\"") != std::string_view::npos) return std::nullopt;
    fast.text_form_ = true;
    fast.text_ = std::string(inside);
    return fast;
  }
  // Intervals whose brackets face inward; those facing outward hold the complement.
  const char last = cell.back();
  if ((first == '[' || first == '(') && (last == ']' || last == ')')) {
    const std::string_view inside = cell.substr(1, cell.size() - 2);
    const std::size_t dots = inside.find("..");
    if (dots == std::string_view::npos) return std::nullopt;
    const auto low = plain_number(inside.substr(0, dots));
    const auto high = plain_number(inside.substr(dots + 2));
    if (!low || !high || *low > *high) return std::nullopt;
    fast.low_ = bound(*low, first == '(');
    fast.high_ = bound(*high, last == ')');
    fast.settle_whole_bounds();
    return fast;
  }
  if (first == '<' || first == '>') {
    const bool or_equal = cell.size() > 1 && cell[1] == '=';
    const auto limit = plain_number(cell.substr(or_equal ? 2 : 1));
    if (!limit) return std::nullopt;
    (first == '<' ? fast.high_ : fast.low_) = bound(*limit, !or_equal);
    fast.settle_whole_bounds();
    return fast;
  }
  // A number alone is a test of equality: the interval of that one number.
  if (const auto number = plain_number(cell)) {
    fast.low_ = bound(*number, false);
    fast.high_ = bound(*number, false);
    fast.settle_whole_bounds();
    return fast;
  }
  return std::nullopt;
}

}  // namespace qel::engine

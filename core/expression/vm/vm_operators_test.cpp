// Operators on values that source text cannot write directly: dates, and containers from the
// environment. The operators on literals are covered end to end by the evaluation tests.

#include <gtest/gtest.h>

#include "core/expression/vm/date/vm_date.h"
#include "core/expression/vm/vm_test_support.h"

namespace qel::expression {
namespace {

using testing::run_program;
using testing::value_of;
using types::Variable;
namespace op = testing::op;

TimeZone zone(std::string_view name) {
  return ZoneDatabase::system()->find(name).value_or(TimeZone::utc());
}

Variable date_at(std::int64_t seconds, std::string_view zone_name = "UTC") {
  return date_variable(VmDate::at(Instant{seconds, 0}, zone(zone_name)));
}

Variable invalid_date() { return date_variable(VmDate::invalid()); }

Variable pair(Variable left, Variable right) {
  types::VariableMap members;
  members.insert(types::shared_text("l"), std::move(left));
  members.insert(types::shared_text("r"), std::move(right));
  return types::variable_from_map(std::move(members));
}

std::string apply(Opcode opcode, Variable left, Variable right) {
  return run_program({op::env("l"), op::env("r"), std::move(opcode)}, pair(std::move(left), std::move(right)));
}

constexpr std::int64_t noon = 1'700'000'000;

TEST(VmDateOperatorTest, ComparesDatesByInstantWhateverTheirZones) {
  struct Case {
    Variable left;
    Variable right;
    std::string_view equal, less, more_or_equal;
  };
  const Case cases[] = {
      {date_at(noon, "Europe/Berlin"), date_at(noon, "America/New_York"), "true", "false", "true"},
      {date_at(noon), date_at(noon + 1), "false", "true", "false"},
      {invalid_date(), date_at(noon), "false", "true", "false"},
      {invalid_date(), invalid_date(), "true", "false", "true"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(apply(op::plain<OpcodeKind::Equal>(), c.left, c.right), c.equal);
    EXPECT_EQ(apply(Opcode::make<OpcodeKind::Compare>(CompareKind::Less), c.left, c.right), c.less);
    EXPECT_EQ(apply(Opcode::make<OpcodeKind::Compare>(CompareKind::MoreOrEqual), c.left, c.right),
              c.more_or_equal);
  }
}

TEST(VmDateOperatorTest, RefusesToMixDatesWithOtherKinds) {
  const Variable number(types::Decimal::from_int64(noon));
  EXPECT_EQ(apply(op::plain<OpcodeKind::Equal>(), date_at(noon), number), "false");
  EXPECT_EQ(apply(Opcode::make<OpcodeKind::Compare>(CompareKind::More), date_at(noon), number),
            "error: Opcode Compare: Unsupported type");
  EXPECT_EQ(apply(op::plain<OpcodeKind::Add>(), date_at(noon), date_at(noon)),
            "error: Opcode Add: Unsupported type");
}

TEST(VmDateOperatorTest, FindsDatesInArraysAndIntervals) {
  types::VariableArray dates{date_at(noon - 5), date_at(noon, "Europe/Berlin")};
  const Variable list = types::variable_from_array(std::move(dates));
  EXPECT_EQ(apply(op::plain<OpcodeKind::In>(), date_at(noon, "Asia/Tokyo"), list), "true");
  EXPECT_EQ(apply(op::plain<OpcodeKind::In>(), date_at(noon + 1), list), "false");

  const auto interval_of = [](Variable left, Variable right, Bracket open, Bracket close) {
    return run_program({op::env("l"), op::env("r"), Opcode::make<OpcodeKind::Interval>({open, close})},
                       pair(std::move(left), std::move(right)));
  };
  EXPECT_EQ(interval_of(date_at(0), date_at(86'400), Bracket::LeftSquareBracket,
                        Bracket::RightParenthesis),
            "[1970-01-01T00:00:00Z..1970-01-02T00:00:00Z)");
  EXPECT_EQ(interval_of(date_at(0), Variable(types::Decimal()), Bracket::LeftSquareBracket,
                        Bracket::RightSquareBracket),
            "error: Opcode Interval: Unsupported type");

  // (l..r] built in the run, then tested with a value taken from the environment.
  types::VariableMap members;
  members.insert(types::shared_text("a"), date_at(noon - 10));
  members.insert(types::shared_text("b"), date_at(noon + 10));
  members.insert(types::shared_text("v"), Variable());
  const auto test = [&](Variable value) {
    types::VariableMap copy = members;
    copy.insert(types::shared_text("v"), std::move(value));
    return run_program({op::env("v"), op::env("a"), op::env("b"),
                        Opcode::make<OpcodeKind::Interval>(
                            {Bracket::LeftParenthesis, Bracket::RightSquareBracket}),
                        op::plain<OpcodeKind::In>()},
                       types::variable_from_map(std::move(copy)));
  };
  EXPECT_EQ(test(date_at(noon, "Pacific/Auckland")), "true");
  EXPECT_EQ(test(date_at(noon + 10)), "true");
  EXPECT_EQ(test(date_at(noon - 10)), "false");
  EXPECT_EQ(test(invalid_date()), "false");
  EXPECT_EQ(test(Variable(types::Decimal::from_int64(3))), "false");
  EXPECT_EQ(test(types::variable_from_str("x")), "error: Opcode In: Unsupported type");
}

TEST(VmOperatorTest, ContainersAreNeverEqualNotEvenToThemselves) {
  const Variable list = value_of("[1]");
  EXPECT_EQ(apply(op::plain<OpcodeKind::Equal>(), list, list), "false");
  const Variable object = value_of(R"({"a": 1})");
  EXPECT_EQ(apply(op::plain<OpcodeKind::Equal>(), object, object), "false");
}

TEST(VmOperatorTest, OperatorsOnAnEmptyStackReportTheStack) {
  EXPECT_EQ(run_program({op::number("1"), op::plain<OpcodeKind::Add>()}), "error: Stack out of bounds");
  EXPECT_EQ(run_program({op::plain<OpcodeKind::Negate>()}), "error: Stack out of bounds");
}

}  // namespace
}  // namespace qel::expression

/*
 * Runs the error macros through a small chain in which make() succeeds or fails on demand,
 * doubled() unwraps its pointer and checked() passes errors on without using the values, then
 * visits a variant with Overloaded.
 */
#include "core/types/support/expected.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>

namespace qel::support {
namespace {

std::expected<std::unique_ptr<int>, std::string> make(bool ok) {
  if (!ok) return std::unexpected("no value");
  return std::make_unique<int>(7);
}

std::expected<int, std::string> doubled(bool ok) {
  QEL_ASSIGN_OR_RETURN(auto value, make(ok));  // move-only values bind without a copy
  return *value * 2;
}

std::expected<void, std::string> checked(bool ok) {
  // When ok is false this line already returns, so the error seen by the test comes from here and
  // doubled() is not called.
  QEL_TRY(make(ok));
  QEL_TRY(doubled(ok));
  return {};
}

TEST(Expected, AssignOrReturnBindsTheValueOrReturnsTheError) {
  EXPECT_EQ(doubled(true), 14);
  EXPECT_EQ(doubled(false).error(), "no value");
}

TEST(Expected, TryPassesTheFirstErrorOn) {
  EXPECT_TRUE(checked(true).has_value());
  EXPECT_EQ(checked(false).error(), "no value");
}

TEST(Expected, OverloadedVisitsEachAlternative) {
  const auto name = [](const std::variant<int, std::string>& value) {
    return std::visit(Overloaded{[](int) { return std::string("int"); },
                                 [](const std::string& text) { return "text " + text; }},
                      value);
  };
  EXPECT_EQ(name(3), "int");
  EXPECT_EQ(name(std::string("x")), "text x");
}

}  // namespace
}  // namespace qel::support

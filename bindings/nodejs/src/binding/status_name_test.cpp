#include "bindings/nodejs/src/binding/status_name.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace qel::bindings {
namespace {

struct StatusCase {
  std::int32_t status;
  std::string_view name;
  std::int32_t recorded;
};

TEST(StatusName, NamesAndRecordedStatus) {
  const StatusCase cases[] = {
      {0, "Ok", 0},
      {1, "InvalidArg", 1},
      {3, "StringExpected", 3},
      {9, "GenericFailure", 9},
      {10, "PendingException", 10},
      {17, "BigintExpected", 17},
      {20, "DetachableArraybufferExpected", 20},
      {21, "WouldDeadlock", 21},
      {22, "NoExternalBuffersAllowed", 22},
      // Outside the known range: one name and one recorded value for all of them.
      {23, "Unknown", unknown_status},
      {-1, "Unknown", unknown_status},
      {unknown_status, "Unknown", unknown_status},
  };
  for (const StatusCase& c : cases) {
    EXPECT_EQ(status_name(c.status), c.name) << c.status;
    EXPECT_EQ(recorded_status(c.status), c.recorded) << c.status;
  }
}

}  // namespace
}  // namespace qel::bindings

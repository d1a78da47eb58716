#include "core/js/module_path.h"

#include <gtest/gtest.h>

namespace qel::js {
namespace {

TEST(JoinModulePath, JoinsAndNormalises) {
  struct Case {
    const char* base;
    const char* requested;
    const char* joined;
  };
  const Case cases[] = {
      {"node:A", "./dayjs", "dayjs"},
      {"node:A", "../dayjs", "../dayjs"},
      {"node:A", "../../x", "../../x"},
      {"a/b", "./c", "a/c"},
      {"a/b/c", "../d", "a/d"},
      {"a/b/c", "../../../../d", "../../d"},
      {"a//b", ".//./c", "a/c"},
      {"a/b", "./c/", "a/c"},
      {"a/b", ".", "a"},
      {"/abs/x", "./y", "abs/y"},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(join_module_path(row.base, row.requested), row.joined)
        << row.base << " + " << row.requested;
  }
}

}  // namespace
}  // namespace qel::js

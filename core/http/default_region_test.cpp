#include "core/http/default_region.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/js/quickjs_test_support.h"
#include "core/http/http_config_reader.h"

namespace qel::http {
namespace {

TEST(DefaultRegionTest, TakesAwsRegionBeforeAwsDefaultRegion) {
  struct Case {
    std::map<std::string, std::string> environment;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {{{"AWS_REGION", "eu-west-1"}, {"AWS_DEFAULT_REGION", "us-east-1"}}, "eu-west-1"},
      {{{"AWS_DEFAULT_REGION", "us-east-1"}}, "us-east-1"},
      {{{"AWS_REGION", ""}, {"AWS_DEFAULT_REGION", "us-east-1"}}, ""},
      {{}, std::nullopt},
  };
  for (const auto& row : cases) {
    const auto region = region_from_environment([&](std::string_view name) {
      const auto found = row.environment.find(std::string(name));
      return found == row.environment.end() ? std::nullopt : std::optional(found->second);
    });
    EXPECT_EQ(region, row.expected);
  }
}

TEST(DefaultRegionTest, ChecksUtf8) {
  EXPECT_TRUE(is_valid_utf8("eu-west-1 \xC3\xA9 \xF0\x9F\x98\x80"));
  EXPECT_FALSE(is_valid_utf8("\xC3"));
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));          // overlong
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(is_valid_utf8("\xF4\x90\x80\x80"));  // past U+10FFFF
}

// The default region is computed once per process, so each environment is tried in a child
// process of its own (a fresh run of this binary, not a fork of the computed state).
class DefaultRegionProcessTest : public js::testing::JsFixture {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

  // The text of reading an AWS record without a region: the region, or the reading error.
  std::string read_regionless(const char* auth) {
    js::JsValue value = eval(auth);
    auto config = read_http_config(context(), value.get());
    if (!config) return config.error().text;
    return std::get<AwsIamAuth>(config->auth->iam).region;
  }
};

void set_region_environment(const char* region, const char* default_region) {
  unsetenv("AWS_REGION");
  unsetenv("AWS_DEFAULT_REGION");
  if (region != nullptr) setenv("AWS_REGION", region, 1);
  if (default_region != nullptr) setenv("AWS_DEFAULT_REGION", default_region, 1);
}

constexpr const char* regionless = "({auth: {type: 'iam', provider: 'aws', service: 's3'}})";
constexpr const char* regionless_without_service = "({auth: {type: 'iam', provider: 'aws'}})";
constexpr const char* null_region = "({auth: ['iam', 'aws', null, 's3']})";

TEST_F(DefaultRegionProcessTest, RegionlessRecordsTakeTheEnvironmentsRegion) {
  struct Case {
    const char* region;
    const char* default_region;
    const char* auth;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"eu-west-1", "us-east-1", regionless, "eu-west-1"},
      {nullptr, "us-east-1", regionless, "us-east-1"},
      {"", "us-east-1", regionless, ""},
      {"\xC3", "us-east-1", regionless, "us-east-1"},
      {"ap-south-1", nullptr, null_region, "ap-south-1"},
      {nullptr, nullptr, regionless,
       "AWS_REGION environment variable is missing - region parameter is required"},
      {nullptr, nullptr, regionless_without_service,
       "AWS_REGION environment variable is missing - region parameter is required"},
  };
  for (const auto& row : cases) {
    EXPECT_EXIT(
        {
          set_region_environment(row.region, row.default_region);
          const std::string text = read_regionless(row.auth);
          std::exit(text == row.expected ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << row.auth << " expecting " << row.expected;
  }
}

TEST_F(DefaultRegionProcessTest, ALaterChangeOfTheEnvironmentIsNotSeen) {
  EXPECT_EXIT(
      {
        set_region_environment("eu-west-1", nullptr);
        const std::string first = read_regionless(regionless);
        set_region_environment("us-west-2", nullptr);
        const std::string second = read_regionless(regionless);
        std::exit(first == "eu-west-1" && second == "eu-west-1" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace qel::http

#include "core/expression/vm/date/time_zone.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

#include "core/expression/vm/date/scratch_directory.h"

namespace qel::expression {
namespace {

using testing::ScratchDirectory;

TEST(ZoneIndex, NamesComeFromZoneAndLinkLinesOnly) {
  struct Case {
    std::string_view index;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"# version 2025b\n"
       "R d 1916 o - Jun 14 23s 1 S\n"
       "Z Europe/Berlin 0:53:28 - LMT 1893 Ap\n"
       "1 c CE%sT 1945 May 24 2\n"
       "L Europe/Berlin Arctic/Longyearbyen\n"
       "Z Etc/UTC 0 - UTC\n"
       "L Etc/UTC UTC\n",
       {"Arctic/Longyearbyen", "Etc/UTC", "Europe/Berlin", "UTC"}},
      // The long keywords, tabs and CR line ends; duplicates once.
      {"Zone\tAmerica/New_York\t-4:56:02 -\tLMT\r\nLink America/New_York US/Eastern\r\n"
       "L America/New_York US/Eastern\n",
       {"America/New_York", "US/Eastern"}},
      // Names that could leave the root are never offered.
      {"Z ../etc/passwd 0 - X\nZ /etc/localtime 0 - X\nZ a//b 0 - X\nZ a/./b 0 - X\n"
       "Z a\\b 0 - X\nL UTC ./UTC\nZ Way/Too_Long_Name_For_Any_Zone_Of_The_World_Database 0 - X\n"
       "Z\nL UTC\n",
       {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zone_names_from_index(c.index), c.names) << c.index;
  }
}

TEST(SystemZoneDatabase, AcceptsExactNamesOnly) {
  const ZoneDatabase& zones = *ZoneDatabase::system();
  for (const std::string_view name :
       {"UTC", "Etc/UTC", "Europe/Berlin", "US/Eastern", "America/Argentina/ComodRivadavia", "GMT"}) {
    EXPECT_TRUE(zones.contains(name)) << name;
    const std::optional<TimeZone> zone = zones.find(name);
    ASSERT_TRUE(zone.has_value()) << name;
    EXPECT_EQ(zone->name(), name);
  }
  for (const std::string_view name :
       {"", "utc", "Europe", "Europe/", "Europe/Berlin/", "posix/UTC", "right/UTC", "localtime",
        "posixrules", "tzdata.zi", "zone1970.tab", "../zoneinfo/UTC", "/usr/share/zoneinfo/UTC",
        "file:/usr/share/zoneinfo/UTC", "UTC\n"}) {
    EXPECT_FALSE(zones.contains(name)) << name;
    EXPECT_FALSE(zones.find(name).has_value()) << name;
  }
  EXPECT_TRUE(std::is_sorted(zones.names().begin(), zones.names().end()));
  EXPECT_GT(zones.names().size(), 400u);
}

TEST(ZoneDatabase, ReadsOnlyListedRegularFilesUnderItsRoot) {
  ScratchDirectory root;
  root.write("tzdata.zi",
             "Z Test/Berlin 1 - X\nZ Test/Missing 0 - X\nZ Test/Fifo 0 - X\nZ Test/Directory 0 - X\n"
             "L Test/Berlin Test/Linked\n");
  root.copy_from("/usr/share/zoneinfo/Europe/Berlin", "Test/Berlin");
  root.link("Test/Linked", "Berlin");
  root.copy_from("/usr/share/zoneinfo/Asia/Tokyo", "Test/Unlisted");
  ASSERT_EQ(mkfifo((root.path() / "Test/Fifo").c_str(), 0600), 0);
  std::filesystem::create_directories(root.path() / "Test/Directory");

  const std::shared_ptr<const ZoneDatabase> zones = ZoneDatabase::open(root.path());
  EXPECT_EQ(zones->root(), root.path());
  for (const std::string_view name : {"Test/Berlin", "Test/Linked"}) {
    const std::optional<TimeZone> zone = zones->find(name);
    ASSERT_TRUE(zone.has_value()) << name;
    EXPECT_EQ(zone->name(), name);
    // Berlin's rules: one hour east in January.
    const auto lookup = zone->rules().lookup(cctz::time_point<cctz::seconds>(cctz::seconds(1705276800)));
    EXPECT_EQ(lookup.offset, 3600) << name;
  }
  for (const std::string_view name : {"Test/Missing", "Test/Fifo", "Test/Directory", "Test/Unlisted", "UTC"}) {
    EXPECT_FALSE(zones->find(name).has_value()) << name;
  }
  // A second lookup gives the same zone without reading again.
  std::filesystem::remove(root.path() / "Test/Berlin");
  EXPECT_TRUE(zones->find("Test/Berlin").has_value());
}

TEST(ZoneDatabase, WithoutAnIndexNoNameIsAccepted) {
  ScratchDirectory root;
  root.copy_from("/usr/share/zoneinfo/Etc/UTC", "UTC");
  const std::shared_ptr<const ZoneDatabase> zones = ZoneDatabase::open(root.path());
  EXPECT_TRUE(zones->names().empty());
  EXPECT_FALSE(zones->find("UTC").has_value());
}

TEST(TimeZone, BuiltInUtcNeedsNoFiles) {
  const TimeZone utc = TimeZone::utc();
  EXPECT_EQ(utc.name(), "UTC");
  EXPECT_EQ(utc.rules().lookup(cctz::time_point<cctz::seconds>(cctz::seconds(0))).offset, 0);
}

}  // namespace
}  // namespace qel::expression

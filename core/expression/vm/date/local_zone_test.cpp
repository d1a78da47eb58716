/*
 * Checks how the local zone is found, from the raw configuration files to the resolved zone. The
 * file-based tests lay out a small etc tree in a ScratchDirectory and pass its path as the system
 * root, so the machine's own zone settings play no part. They do need its tz database under
 * /usr/share/zoneinfo, both for lookups and as the source of a copied zone file. The configuration
 * parser is also tested alone, on plain strings.
 */
#include "core/expression/vm/date/local_zone.h"

#include <gtest/gtest.h>

#include "core/expression/vm/date/scratch_directory.h"

namespace qel::expression {
namespace {

using testing::ScratchDirectory;

// Runs each layout through both local_zone_name and resolve_local_zone, because a name can be
// found and still resolve to UTC when the database does not list it.
TEST(LocalZone, SourcesInOrder) {
  struct Case {
    std::string_view name;
    // In these three sources nullopt means the file or link is not created at all, which differs
    // from a file with blank content.
    std::optional<std::string_view> link_target;  // of etc/localtime
    std::optional<std::string_view> timezone_file;
    std::optional<std::string_view> system_config;
    std::optional<std::string_view> found;  // local_zone_name
    // Differs from `found` where the name is no zone: "Berlin" is found in the timezone file, yet
    // the result is "UTC".
    std::string_view resolved;              // resolve_local_zone
  };
  const Case cases[] = {
      {"link with the usual prefix", "/usr/share/zoneinfo/Europe/Berlin", "Asia/Tokyo\n", std::nullopt,
       "Europe/Berlin", "Europe/Berlin"},
      {"relative link", "../usr/share/zoneinfo/America/New_York", std::nullopt, std::nullopt,
       "America/New_York", "America/New_York"},
      {"link into /etc/zoneinfo", "/etc/zoneinfo/Asia/Tokyo", std::nullopt, std::nullopt, "Asia/Tokyo",
       "Asia/Tokyo"},
      {"relative link into etc/zoneinfo", "../etc/zoneinfo/US/Eastern", std::nullopt, std::nullopt,
       "US/Eastern", "US/Eastern"},
      // The first source that yields a name decides, even when it is no zone.
      {"link to an unknown zone", "/usr/share/zoneinfo/Mars/Olympus", "Asia/Tokyo", std::nullopt,
       "Mars/Olympus", "UTC"},
      {"link without a known prefix", "/opt/zones/Europe/Berlin", "Asia/Tokyo\n", std::nullopt,
       "Asia/Tokyo", "Asia/Tokyo"},
      {"link to a posix zone", "/usr/share/zoneinfo/posix/Europe/Berlin", std::nullopt, std::nullopt,
       "posix/Europe/Berlin", "UTC"},
      {"timezone file, white space trimmed", std::nullopt, "Europe/Paris \t\r\n", std::nullopt,
       "Europe/Paris", "Europe/Paris"},
      {"timezone file of white space only", std::nullopt, " \n", "config system\n\toption zonename 'Asia/Tokyo'\n",
       "Asia/Tokyo", "Asia/Tokyo"},
      {"timezone file names no zone", std::nullopt, "Berlin\n", std::nullopt, "Berlin", "UTC"},
      {"config zonename before timezone", std::nullopt, std::nullopt,
       "config system\n\toption timezone 'CET-1CEST,M3.5.0,M10.5.0/3'\n\toption zonename 'Europe/Berlin'\n",
       "Europe/Berlin", "Europe/Berlin"},
      {"config timezone only", std::nullopt, std::nullopt, "config system\n\toption timezone 'UTC'\n", "UTC",
       "UTC"},
      {"config POSIX string", std::nullopt, std::nullopt,
       "config system\n\toption timezone 'CET-1CEST,M3.5.0,M10.5.0/3'\n", "CET-1CEST,M3.5.0,M10.5.0/3", "UTC"},
      {"nothing configured", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "UTC"},
  };
  for (const Case& c : cases) {
    // A new directory for each case, so that files of an earlier case cannot act as a source in a
    // later one.
    ScratchDirectory root;
    // The target does not have to exist, as the code under test reads the link's text and does not
    // follow it. That is why a link to Mars/Olympus still yields a name.
    if (c.link_target) root.link("etc/localtime", std::string(*c.link_target));
    if (c.timezone_file) root.write("etc/timezone", *c.timezone_file);
    if (c.system_config) root.write("etc/config/system", *c.system_config);
    const std::optional<std::string> found = local_zone_name(root.path());
    // The expected view is turned into an owned string first, so that both sides are optionals of
    // the same type.
    EXPECT_EQ(found, c.found ? std::optional<std::string>(*c.found) : std::nullopt) << c.name;
    // Looks names up in the installed database, so the zones expected here must be in its index.
    EXPECT_EQ(resolve_local_zone(*ZoneDatabase::system(), root.path()).name(), c.resolved) << c.name;
  }
}

// A regular file holds zone rules but no link target to take a name from, so the search must move
// on to etc/timezone.
TEST(LocalZone, ALocaltimeFileThatIsNoLinkYieldsNoName) {
  ScratchDirectory root;
  // Copies a real zone file, which makes the layout that of a system that copies its zone instead
  // of linking it. The copy throws if the source is not installed.
  root.copy_from("/usr/share/zoneinfo/Europe/Berlin", "etc/localtime");
  root.write("etc/timezone", "Asia/Tokyo\n");
  EXPECT_EQ(local_zone_name(root.path()), "Asia/Tokyo");
}

// Exercises the last fallback: the configured name is found, but the database knows neither that
// name nor "UTC".
TEST(LocalZone, WithoutAnyZoneDatabaseTheLocalZoneIsBuiltInUtc) {
  ScratchDirectory root;
  root.write("etc/timezone", "Europe/Berlin\n");
  ScratchDirectory empty_zoneinfo;
  // An empty directory has no tzdata.zi, so the database opens with an empty list of names and
  // every find returns nothing.
  const auto zones = ZoneDatabase::open(empty_zoneinfo.path());
  EXPECT_EQ(resolve_local_zone(*zones, root.path()).name(), "UTC");
}

// Covers quoting, comments, option order and section boundaries. A zonename without a value has
// only two words and is skipped, so it gives no result.
TEST(SystemConfig, ZoneOptionsOfTheSystemSection) {
  struct Case {
    std::string_view config;
    std::optional<std::string_view> expected;
  };
  const Case cases[] = {
      {"config system\n\toption hostname 'OpenWrt'\n\toption zonename 'Europe/Berlin'\n", "Europe/Berlin"},
      {"config system 'main'\n\toption zonename \"America/New_York\"\n", "America/New_York"},
      {"config 'system'\n\toption zonename Asia/Tokyo # local\n", "Asia/Tokyo"},
      {"config system\n\toption timezone 'UTC'\n\toption zonename 'Asia/Tokyo'\n", "Asia/Tokyo"},
      {"config system\n\toption timezone 'UTC'\n", "UTC"},
      // Options of other sections do not count.
      {"config ntp\n\toption zonename 'Asia/Tokyo'\nconfig system\n\toption hostname 'x'\n", std::nullopt},
      {"config system\n\toption hostname 'x'\nconfig ntp\n\toption zonename 'Asia/Tokyo'\n", std::nullopt},
      {"# config system\n#\toption zonename 'Asia/Tokyo'\n", std::nullopt},
      {"config system\n\toption zonename\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> found = zone_name_from_system_config(c.config);
    // Prints the configuration text on failure, as these cases have no name of their own.
    EXPECT_EQ(found, c.expected ? std::optional<std::string>(*c.expected) : std::nullopt) << c.config;
  }
}

}  // namespace
}  // namespace qel::expression

#pragma once

// Finding the process's local zone from the system's configuration. No environment variable is
// consulted. The sources, in order (the first that yields a name decides):
//   1. the target of the symbolic link /etc/localtime, with the first matching prefix removed:
//      "/usr/share/zoneinfo/", "../usr/share/zoneinfo/", "/etc/zoneinfo/", "../etc/zoneinfo/"
//      (a target with none of them yields no name);
//   2. the content of /etc/timezone, trailing white space removed;
//   3. in /etc/config/system, the `zonename` option of the `system` section, else its `timezone`.
// The name found must be a zone of the database exactly as written; otherwise, or when no source
// yields a name, the local zone is "UTC".

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/expression/vm/date/time_zone.h"

namespace qel::expression {

// `system_root` is prefixed to each system path, so tests can lay out their own /etc; the
// prefixes removed from the link target are compared with the target as written.
std::optional<std::string> local_zone_name(const std::filesystem::path& system_root);

TimeZone resolve_local_zone(const ZoneDatabase& zones, const std::filesystem::path& system_root);

// The zone option of the `system` section of an OpenWrt-style configuration text.
std::optional<std::string> zone_name_from_system_config(std::string_view config_text);

}  // namespace qel::expression

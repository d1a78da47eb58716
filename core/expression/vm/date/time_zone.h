#pragma once

// Time zones by name, and the database of names that may be asked for.
//
// Zone names arrive in expression text, so a name is never turned into a path on its own: it must
// be one of the names the installed tz database lists in its own index, `tzdata.zi` (every Zone
// and Link line; tzdata ships that file beside the compiled zones and it names exactly the zones
// installed, links such as "US/Eastern" included). Only then is `<root>/<name>` read. Inputs such
// as "../../etc/passwd", "/etc/localtime", "posix/Europe/Berlin" or "localtime" are not in the
// index and so are never opened.

#include <cctz/time_zone.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qel::expression {

// A zone: its database name and its rules. Cheap to copy (the rules are shared, immutable and
// live for the process, as the time-zone library keeps every zone it loads).
class TimeZone {
 public:
  // Longer than any tz database name; longer names are not offered by the database.
  static constexpr std::size_t max_name_length = 47;

  // "UTC" from the library's built-in rules, needing no files: the local zone when nothing else
  // can be found.
  static TimeZone utc() noexcept;

  std::string_view name() const noexcept { return {name_.data(), name_length_}; }
  const cctz::time_zone& rules() const noexcept { return rules_; }

 private:
  friend class ZoneDatabase;
  TimeZone(std::string_view name, cctz::time_zone rules) noexcept;

  cctz::time_zone rules_;
  std::array<char, max_name_length> name_{};
  std::uint8_t name_length_ = 0;
};

class ZoneDatabase {
 public:
  static constexpr std::string_view system_root = "/usr/share/zoneinfo";

  // The database under `root` (a directory of compiled zones with its `tzdata.zi`). Without a
  // readable index no name is accepted.
  static std::shared_ptr<const ZoneDatabase> open(const std::filesystem::path& root);
  // The installed database, opened on first use and kept for the process.
  static const std::shared_ptr<const ZoneDatabase>& system();

  ZoneDatabase(const ZoneDatabase&) = delete;
  ZoneDatabase& operator=(const ZoneDatabase&) = delete;

  // Exact, case-sensitive match against the index.
  bool contains(std::string_view name) const noexcept;
  // The zone of that name; none when the name is not in the index or its file does not load.
  // Each zone is loaded at most once per database.
  std::optional<TimeZone> find(std::string_view name) const;

  // Sorted by bytes.
  std::span<const std::string> names() const noexcept { return names_; }
  const std::filesystem::path& root() const noexcept { return root_; }

 private:
  struct Slot {
    std::once_flag loaded;
    std::optional<TimeZone> zone;
  };

  ZoneDatabase(std::filesystem::path root, std::vector<std::string> names);
  std::optional<std::size_t> index_of(std::string_view name) const noexcept;
  std::optional<TimeZone> load(std::string_view name) const;

  std::filesystem::path root_;
  std::vector<std::string> names_;
  std::unique_ptr<Slot[]> slots_;
};

// The names of an index text in tzdata.zi form: the second field of each Zone line, the third of
// each Link line. Names that could step out of the root (absolute, "..", empty parts) or exceed
// TimeZone::max_name_length are left out. Sorted, without duplicates.
std::vector<std::string> zone_names_from_index(std::string_view index_text);

}  // namespace qel::expression

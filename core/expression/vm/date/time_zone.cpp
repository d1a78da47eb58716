/*
 * Reads a tz index into a sorted list of names and loads the rules of a zone when it is first
 * asked for. Opening a database parses only the index; each name gets a slot at the same position,
 * which find fills once. Lookups go through that list before any path is built, so text that is
 * not a listed name never reaches the file system. The name list does not change after
 * construction, and threads share the slots through their once flags.
 */
#include "core/expression/vm/date/time_zone.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/types/support/never_destroyed.h"

namespace qel::expression {
namespace {

// The index is a few hundred KiB; anything far larger is not a tz index.
constexpr std::uintmax_t max_index_bytes = 16 * 1024 * 1024;

// Splits the name at "/" and refuses empty, "." and ".." parts, which also rules out a leading,
// trailing or double slash. Only printable ASCII other than space and backslash is accepted.
bool is_safe_zone_name(std::string_view name) noexcept {
  if (name.empty() || name.size() > TimeZone::max_name_length) return false;
  std::size_t part_start = 0;
  // Runs one step past the last character so that the final part is checked as well: in
  // "Europe/.." the ".." is only seen there.
  for (std::size_t at = 0; at <= name.size(); ++at) {
    if (at == name.size() || name[at] == '/') {
      const std::string_view part = name.substr(part_start, at - part_start);
      if (part.empty() || part == "." || part == "..") return false;
      part_start = at + 1;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(name[at]);
    if (c <= 0x20 || c >= 0x7F || c == '\\') return false;
  }
  return true;
}

std::string read_small_file(const std::filesystem::path& path) {
  std::error_code error;
  // Failure of any kind gives an empty string, which the index parser turns into an empty list of
  // names.
  if (!std::filesystem::is_regular_file(path, error)) return {};
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size > max_index_bytes) return {};
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TimeZone::TimeZone(std::string_view name, cctz::time_zone rules) noexcept : rules_(rules) {
  // The name is copied into a fixed array, so the zone does not depend on the caller's text. Names
  // from the index already fit; the limit of 47 also keeps the length within its uint8_t.
  const std::size_t length = std::min(name.size(), max_name_length);
  std::copy_n(name.data(), length, name_.data());
  name_length_ = static_cast<std::uint8_t>(length);
}

TimeZone TimeZone::utc() noexcept { return TimeZone("UTC", cctz::utc_time_zone()); }

std::vector<std::string> zone_names_from_index(std::string_view index_text) {
  std::vector<std::string> names;
  std::size_t line_start = 0;
  while (line_start < index_text.size()) {
    std::size_t line_end = index_text.find('\n', line_start);
    if (line_end == std::string_view::npos) line_end = index_text.size();
    const std::string_view line = index_text.substr(line_start, line_end - line_start);
    line_start = line_end + 1;

    std::vector<std::string_view> fields;
    std::size_t at = 0;
    // Three fields are enough: "L America/New_York US/Eastern" gives "US/Eastern", and a Zone line
    // needs only its second field.
    while (at < line.size() && fields.size() < 3) {
      while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
      const std::size_t start = at;
      while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') ++at;
      if (at > start) fields.push_back(line.substr(start, at - start));
    }
    std::string_view name;
    if (fields.size() >= 2 && (fields[0] == "Z" || fields[0] == "Zone")) {
      name = fields[1];
    } else if (fields.size() >= 3 && (fields[0] == "L" || fields[0] == "Link")) {
      name = fields[2];
    }
    // Lines of other kinds leave the name empty, and the check refuses an empty name.
    if (is_safe_zone_name(name)) names.emplace_back(name);
  }
  // unique removes only neighbouring duplicates, so the sort must come first. The binary search in
  // index_of relies on the same order.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// names_ must be declared before slots_, because the slot count is read from the member after the
// move. A Slot holds a once_flag, which cannot be moved, hence a fixed array rather than a vector.
ZoneDatabase::ZoneDatabase(std::filesystem::path root, std::vector<std::string> names)
    : root_(std::move(root)),
      names_(std::move(names)),
      slots_(std::make_unique<Slot[]>(names_.size())) {}

std::shared_ptr<const ZoneDatabase> ZoneDatabase::open(const std::filesystem::path& root) {
  std::error_code error;
  // Made absolute once, so a later change of working directory does not redirect the loads.
  std::filesystem::path absolute_root = std::filesystem::absolute(root, error);
  if (error) absolute_root = root;
  std::vector<std::string> names = zone_names_from_index(read_small_file(absolute_root / "tzdata.zi"));
  return std::shared_ptr<const ZoneDatabase>(new ZoneDatabase(std::move(absolute_root), std::move(names)));
}

const std::shared_ptr<const ZoneDatabase>& ZoneDatabase::system() {
  // Read by the runtime's threads, which may still be running when the process exits.
  static const types::NeverDestroyed<std::shared_ptr<const ZoneDatabase>> database(
      open(std::string(system_root)));
  return *database;
}

std::optional<std::size_t> ZoneDatabase::index_of(std::string_view name) const noexcept {
  const auto found = std::lower_bound(names_.begin(), names_.end(), name,
                                      [](const std::string& a, std::string_view b) { return a < b; });
  // lower_bound may stop at the next greater name, so equality has to be tested too.
  if (found == names_.end() || *found != name) return std::nullopt;
  return static_cast<std::size_t>(found - names_.begin());
}

bool ZoneDatabase::contains(std::string_view name) const noexcept { return index_of(name).has_value(); }

std::optional<TimeZone> ZoneDatabase::find(std::string_view name) const {
  const std::optional<std::size_t> index = index_of(name);
  if (!index) return std::nullopt;
  Slot& slot = slots_[*index];
  // Callers asking for the same zone at once wait for a single load. A load that returns nothing
  // also counts as done, so that file is not tried again by this database.
  std::call_once(slot.loaded, [&] { slot.zone = load(names_[*index]); });
  return slot.zone;
}

// Expects a name taken from names_, as find passes it; the name is not checked again here.
std::optional<TimeZone> ZoneDatabase::load(std::string_view name) const {
  // The path is absolute, so the library reads exactly this file (and not relative to its own
  // search directory). Only regular files: a FIFO or device would block or never end.
  const std::filesystem::path path = root_ / std::filesystem::path(name);
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  cctz::time_zone rules;
  try {
    if (!cctz::load_time_zone(path.string(), &rules)) return std::nullopt;
  } catch (...) {
    return std::nullopt;  // allocation failure inside the library
  }
  return TimeZone(name, rules);
}

}  // namespace qel::expression

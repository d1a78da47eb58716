/*
 * Tries the system's zone settings one after another and looks the resulting name up in a
 * ZoneDatabase. Each reader returns nullopt to pass the search on to the next source. The first
 * name returned ends the search, even if the database then rejects it, in which case the result is
 * UTC. Nothing is kept between calls, so each call reads the files afresh.
 */
#include "core/expression/vm/date/local_zone.h"

#include <array>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "core/expression/vm/date/text_scan.h"

namespace qel::expression {
namespace {

// Configuration files of a few lines; a larger one is not read at all.
constexpr std::uintmax_t max_config_bytes = 64 * 1024;

// The file type is tested before opening, because opening a FIFO could block. The test follows
// symbolic links, so a link to a regular file is read too. An empty file gives an empty string,
// not nullopt.
std::optional<std::string> read_config_file(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size > max_config_bytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<std::string> from_localtime_link(const std::filesystem::path& system_root) {
  std::error_code error;
  const std::filesystem::path link = system_root / "etc/localtime";
  // symlink_status looks at the link itself; a status that follows links would report the target's
  // type, and this test would never hold.
  if (!std::filesystem::is_symlink(std::filesystem::symlink_status(link, error))) return std::nullopt;
  const std::string target = std::filesystem::read_symlink(link, error).string();
  if (error) return std::nullopt;
  constexpr std::array<std::string_view, 4> prefixes = {
      "/usr/share/zoneinfo/", "../usr/share/zoneinfo/", "/etc/zoneinfo/", "../etc/zoneinfo/"};
  // No prefix is the start of another, so their order does not affect the result.
  for (const std::string_view prefix : prefixes) {
    if (std::string_view(target).starts_with(prefix)) return target.substr(prefix.size());
  }
  return std::nullopt;
}

std::string_view trim_trailing_white_space(std::string_view text) {
  // White space is judged character by character from the front, so a multi-byte space at the
  // end is found whole.
  std::size_t keep = 0;
  for (std::size_t at = 0; at < text.size();) {
    if (const std::size_t length = white_space_length(text, at)) {
      at += length;
    } else {
      ++at;
      // Marks the end of the last character that is not white space, so inner spaces survive. For
      // "Europe/Paris \t\r\n" it stays at 12.
      keep = at;
    }
  }
  return text.substr(0, keep);
}

std::optional<std::string> from_timezone_file(const std::filesystem::path& system_root) {
  const std::optional<std::string> content = read_config_file(system_root / "etc/timezone");
  if (!content) return std::nullopt;
  const std::string_view name = trim_trailing_white_space(*content);
  // A blank file counts as naming nothing, which lets the search go on to etc/config/system.
  if (name.empty()) return std::nullopt;
  return std::string(name);
}

// One line of the configuration as words; quoted words ('…' or "…") may hold spaces. A "#"
// outside quotes starts a comment.
std::vector<std::string> config_words(std::string_view line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < line.size()) {
    const char c = line[at];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++at;
    } else if (c == '#') {
      break;
    } else if (c == '\'' || c == '"') {
      const std::size_t close = line.find(c, at + 1);
      // A quote left open takes the rest of the line as its word; `at` then passes the end and the
      // loop stops.
      const std::size_t end = close == std::string_view::npos ? line.size() : close;
      words.emplace_back(line.substr(at + 1, end - at - 1));
      at = end + 1;
    } else {
      // Once an unquoted word has begun, a quote or "#" is an ordinary part of it: a#b is one
      // word.
      const std::size_t start = at;
      while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') ++at;
      words.emplace_back(line.substr(start, at - start));
    }
  }
  return words;
}

}  // namespace

std::optional<std::string> zone_name_from_system_config(std::string_view config_text) {
  std::optional<std::string> zonename;
  std::optional<std::string> timezone;
  bool in_system_section = false;
  std::size_t line_start = 0;
  while (line_start < config_text.size()) {
    std::size_t line_end = config_text.find('\n', line_start);
    if (line_end == std::string_view::npos) line_end = config_text.size();
    const std::vector<std::string> words =
        config_words(config_text.substr(line_start, line_end - line_start));
    // Advanced before the `continue` below; otherwise a blank line would be read forever.
    line_start = line_end + 1;
    if (words.empty()) continue;
    if (words[0] == "config") {
      // Every section header sets this anew, so a later section of another type ends the system
      // section.
      in_system_section = words.size() >= 2 && words[1] == "system";
    } else if (in_system_section && words[0] == "option" && words.size() >= 3) {
      // The first value of each option is kept. Both are collected to the end of the text, since
      // zonename wins even when it comes after timezone.
      if (words[1] == "zonename" && !zonename) zonename = words[2];
      if (words[1] == "timezone" && !timezone) timezone = words[2];
    }
  }
  if (zonename) return zonename;
  return timezone;
}

std::optional<std::string> local_zone_name(const std::filesystem::path& system_root) {
  if (auto name = from_localtime_link(system_root)) return name;
  if (auto name = from_timezone_file(system_root)) return name;
  if (const auto config = read_config_file(system_root / "etc/config/system")) {
    return zone_name_from_system_config(*config);
  }
  return std::nullopt;
}

TimeZone resolve_local_zone(const ZoneDatabase& zones, const std::filesystem::path& system_root) {
  if (const std::optional<std::string> name = local_zone_name(system_root)) {
    if (std::optional<TimeZone> zone = zones.find(*name)) return *zone;
  }
  // Reached when no name was found or the name is not usable; the built-in zone covers a database
  // without UTC.
  if (std::optional<TimeZone> utc = zones.find("UTC")) return *utc;
  return TimeZone::utc();
}

}  // namespace qel::expression

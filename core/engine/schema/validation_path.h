#pragma once

// RFC 6901 JSON Pointers of validation failures.

#include <string>
#include <string_view>
#include <vector>

namespace qel::engine::schema {

// "/" before each segment, "~" written "~0" and "/" written "~1"; "" for no segment.
std::string json_pointer(const std::vector<std::string>& segments);

// The pointer of a valijson failure context: its first entry names the root ("<root>"), each
// later one is a key or an array index in brackets ("[items]", "[2]").
std::string json_pointer_of_context(const std::vector<std::string>& context);

}  // namespace qel::engine::schema

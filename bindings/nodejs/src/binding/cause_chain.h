#pragma once

// The message of an error of the module's own code: its display text and then its causes, in
// the layout JavaScript callers see (and may match on):
//
//   Failed to find decision with key = a
//
//   Caused by:
//       Loader did not find item with key a
//
// Several causes are numbered instead ("    0: ...", "    1: ...").

#include <span>
#include <string>
#include <string_view>

namespace qel::bindings {

// An error without causes gives exactly `text`. A cause spanning several lines continues each
// further line under the first one's text.
std::string message_with_causes(std::string_view text, std::span<const std::string> causes);

}  // namespace qel::bindings

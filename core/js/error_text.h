#pragma once

// The bound on the text of a function node's error. Code can throw a value of any size, and its
// text lands in the evaluation's error and again in the trace; past the bound it is cut.

#include <string>

namespace qel::js {

// The text unchanged when it is at most types::limits::max_function_error_bytes long; otherwise
// its first bytes up to that bound, cut on a UTF-8 character boundary, followed by a note that
// says so and how long the whole text was.
std::string bounded_error_text(std::string text);

}  // namespace qel::js

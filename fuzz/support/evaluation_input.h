#pragma once

// The input of the evaluation targets (expressions, unary tests, templates) and the promises
// their outcomes share.
//
// The first line is the context as JSON and everything after it the source, which may span
// lines. A first line that is not JSON leaves the context null; an input without a line feed
// is all source.

#include <cstdlib>
#include <string>
#include <string_view>

#include "core/expression/vm/vm.h"
#include "core/types/json/json_reader.h"
#include "core/types/json/json_writer.h"
#include "core/types/limits.h"
#include "core/types/variable/trace_mode.h"
#include "core/types/variable/expansion.h"
#include "core/types/variable/variable.h"
#include "core/types/variable/variable_json_reader.h"
#include "fuzz/support/fuzz_check.h"

namespace qel::fuzz {

struct EvaluationInput {
  types::Variable context;
  std::string_view source;
};

inline EvaluationInput split_evaluation_input(std::string_view input) {
  const std::size_t line_end = input.find('\n');
  if (line_end == std::string_view::npos) {
    return {types::Variable(), input};
  }
  auto context = types::variable_from_json_document(input.substr(0, line_end));
  return {context ? std::move(*context) : types::Variable(), input.substr(line_end + 1)};
}

// Whether the text is UTF-8 as the JSON reader checks it. Sources that arrive through a
// decision document or from JavaScript always are; only from such a source must a result be.
inline bool is_utf8(std::string_view text) {
  std::string quoted;
  types::append_json_string(quoted, text);
  return types::read_json_document(quoted).has_value();
}

// A result of a UTF-8 source is a value that can leave the engine: its JSON text reads back (so
// it is valid UTF-8 and no deeper than the readers accept) and writes the same text again. One
// that shares its containers past the conversion budget is refused where results leave, so it
// is not written out here either.
inline void check_result_value(const types::Variable& value) {
  if (!types::expanded_units_within(value, types::limits::max_result_expansion_units)) return;
  std::string written;
  types::write_variable_json(value, written);
  const auto again = types::variable_from_json_document(written);
  if (!again) {
    fail("a result's JSON text reads back", written + ": " + again.error().display());
  }
  std::string rewritten;
  types::write_variable_json(*again, rewritten);
  if (rewritten != written) {
    fail("a result's JSON text writes the same text again", written + " | " + rewritten);
  }
}

// An error's JSON form, which callers embed in their own messages, is a JSON object.
inline void check_error_json(std::string_view json, std::string_view display) {
  require(!display.empty(), "an error has a display text");
  const auto read = types::read_json_document(json);
  if (!read || !read->is_object()) {
    fail("an error's JSON form is a JSON object", json);
  }
}

// Whether two runs of the same input must agree: not when the source may draw random numbers.
inline bool is_deterministic(std::string_view source) {
  return source.find("rand") == std::string_view::npos;
}

// The budgets of one evaluation in the expression targets. The defaults let a run go on for
// about a second before it is stopped, which under the sanitizers takes tens of seconds; a
// sixty-fourth of them keeps every run short and takes the same path when a budget is spent.
inline expression::VmLimits scaled_down_limits() {
  return {types::limits::max_evaluation_steps / 64, types::limits::max_evaluation_memory_units / 64};
}

// Evaluations read "now" from a fixed mock time, so that a finding reproduces on any day.
inline void fix_the_clock() { setenv("__QEL_MOCK_UTC_TIME", "2024-05-01T12:00:00Z", 1); }

}  // namespace qel::fuzz

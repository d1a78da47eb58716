#pragma once

// Contexts on their way into the module, as JSON text: what the walk of context_walk.h writes on
// the JavaScript thread, and the reading of it, which needs no environment and so runs where the
// evaluation runs.
//
// The text follows the rules of js_to_json.h for contexts, and an object or array met at several
// places is read once: the text holds it at its first place and lists the others, and reading
// the text gives a JsonGraph in which it is one container.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "core/types/json/json_graph.h"
#include "core/types/variable/variable.h"

namespace qel::bindings {

struct ContextText {
  struct Repeat {
    std::uint64_t place;      // how many values the text writes before this one
    std::uint64_t container;  // the repeated container: its number among those below the root,
                              // counted in the order the text opens them
  };

  std::string text;
  std::vector<Repeat> repeats;  // by place
};

// How a whole number outside the 32-bit ranges is kept: as the integer JavaScript prints (2^60 is
// 1152921504606847000), or as a floating-point number (floating_json_number_from_double), for
// values that go back to JavaScript as the doubles they came in as.
enum class WholeNumbers : std::uint8_t { AsPrinted, FloatingPoint };

// Any thread. A text that the walk did not write may fail, with a message.
std::expected<types::JsonGraph, std::string> read_context_text(
    const ContextText& context, WholeNumbers whole = WholeNumbers::AsPrinted);

// The repeats as the walk lists them: "place,container,place,container,".
std::vector<ContextText::Repeat> read_context_repeats(std::string_view listed);

// The context as a Variable, made on the thread that evaluates; the graph's repeated containers
// stay shared. A number the exact decimal type cannot hold (1e30) fails with "Failed to convert
// the context: invalid number".
std::expected<types::Variable, std::string> context_variable(const types::JsonGraph& context);
// As read_context_text, then context_variable, with their errors; a text that repeats no
// container is read straight into Variables, with no graph in between.
std::expected<types::Variable, std::string> context_variable(const ContextText& context);

}  // namespace qel::bindings

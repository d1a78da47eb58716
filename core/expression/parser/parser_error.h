#pragma once

// How a parse fails as a whole: tokens were left over, or the tree holds an error node.

#include <cstdint>
#include <string>

namespace qel::expression {

struct ParserError {
  enum class Kind : std::uint8_t { NodeError, Incomplete };

  Kind kind;
  std::string text;  // NodeError: the display text of the reported error node

  static ParserError node_error(std::string text) { return {Kind::NodeError, std::move(text)}; }
  static ParserError incomplete() { return {Kind::Incomplete, {}}; }

  friend bool operator==(const ParserError&, const ParserError&) = default;
};

// The node's text, or "Incomplete parser output".
std::string parser_error_text(const ParserError& error);

// NodeError("...") or Incomplete.
std::string parser_error_debug_text(const ParserError& error);

}  // namespace qel::expression

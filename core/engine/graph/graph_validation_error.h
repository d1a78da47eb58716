#pragma once

// Why a decision's graph cannot be walked: an edge names a node that is not there (found while
// building), or the built graph has not exactly one input node or has a cycle (found by
// validation).

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/types/json/json_value.h"

namespace qel::engine {

class GraphValidationError {
 public:
  struct InvalidInputCount {
    std::uint32_t count;
    friend bool operator==(const InvalidInputCount&, const InvalidInputCount&) = default;
  };
  struct CyclicGraph {
    friend bool operator==(const CyclicGraph&, const CyclicGraph&) = default;
  };
  struct MissingNode {
    std::string id;
    friend bool operator==(const MissingNode&, const MissingNode&) = default;
  };
  using Variant = std::variant<InvalidInputCount, CyclicGraph, MissingNode>;

  template <class Alternative>
    requires std::is_constructible_v<Variant, Alternative&&>
  GraphValidationError(Alternative&& alternative)  // NOLINT: each variant is such an error
      : variant_(std::forward<Alternative>(alternative)) {}

  const Variant& variant() const noexcept { return variant_; }

  // "Invalid input node count: 2", "Cyclic graph detected", "Missing node" (without the id).
  std::string display() const;
  // InvalidInputCount(2), CyclicGraph, MissingNode("x").
  std::string debug() const;

  // {"nodeCount": 2, "type": "invalidInputCount"}; as every JSON value, keys in byte order.
  types::JsonValue to_json() const;
  // The same members written "type" first: {"type":"missingNode","nodeId":"x"}.
  std::string to_json_text() const;

  friend bool operator==(const GraphValidationError&, const GraphValidationError&) = default;

 private:
  Variant variant_;
};

std::string graph_error_display(const GraphValidationError& error);

}  // namespace qel::engine

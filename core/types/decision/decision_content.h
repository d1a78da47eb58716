#pragma once

// The decision document: the nodes and edges of one decision graph. A document is read once
// and never changed afterwards; the decision, its graph and the node handlers share its nodes
// and edges across threads through atomically counted pointers.
//
// Reading checks the document's shape only. Unique ids, edges that name existing nodes, one
// input node and no cycle are the business of the graph built from it.

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "core/types/decision/attached_plan.h"
#include "core/types/decision/node_content.h"
#include "core/types/decision/shared.h"
#include "core/types/decision/table_content.h"

namespace qel::types {

// One alternative per node kind. The index of an alternative is also the integer form of the
// kind's tag in a document, so the order is fixed.
using DecisionNodeKind =
    std::variant<InputNodeContent, OutputNodeContent, FunctionNodeContent, DecisionNodeContent,
                 DecisionTableContent, ExpressionNodeContent, SwitchNodeContent, CustomNodeContent>;

// The tags of the node kinds, in the order of DecisionNodeKind.
inline constexpr std::array<std::string_view, std::variant_size_v<DecisionNodeKind>>
    decision_node_kind_tags = {"inputNode",    "outputNode",        "functionNode",
                               "decisionNode", "decisionTableNode", "expressionNode",
                               "switchNode",   "customNode"};

inline std::string_view decision_node_kind_tag(const DecisionNodeKind& kind) noexcept {
  return decision_node_kind_tags[kind.index()];
}

struct DecisionNode {
  // Names the node within its document; edges and errors refer to it.
  SharedString id;
  // Shown in the node's trace entry, and the key under which later nodes see its output.
  SharedString name;
  DecisionNodeKind kind;

  friend bool operator==(const DecisionNode&, const DecisionNode&) = default;
};

struct DecisionEdge {
  SharedString id;
  SharedString source_id;
  SharedString target_id;
  // On an edge leaving a switch node: the id of the statement whose branch the edge carries.
  std::optional<SharedString> source_handle;

  friend bool operator==(const DecisionEdge&, const DecisionEdge&) = default;
};

struct DecisionContent {
  std::vector<std::shared_ptr<const DecisionNode>> nodes;
  std::vector<std::shared_ptr<const DecisionEdge>> edges;
  // The engine's plan of this document, made on first use; not part of the document.
  AttachedPlan plan;

  // Compares the nodes and edges themselves, in document order.
  friend bool operator==(const DecisionContent& a, const DecisionContent& b);
};

}  // namespace qel::types

#pragma once

// The compiled forms of the texts a node holds: table cells and column fields, expressions,
// switch conditions and the input field of the transform attributes. Each text is compiled
// once, when the node first runs in any evaluation of its decision (compiled_decision.h); the
// handlers run the kept forms instead of compiling the texts each time.

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "core/engine/compiled/compiled_expression.h"
#include "core/engine/compiled/fast_test.h"
#include "core/types/decision/decision_content.h"

namespace qel::engine {

// A decision table with every cell and field compiled. Input cells of a column with a field are
// unary tests of the column value; the other cells are standard expressions.
class CompiledTable {
 public:
  // Small, so that a table's rows stay close together for the scan over its rules.
  struct Cell {
    // The rule's text for the column; null when the rule holds no cell for it.
    const types::SharedString* text = nullptr;
    // Null for an empty cell, which passes (input) or writes nothing (output).
    const CompiledExpression* program = nullptr;
    // An input cell of a column with a field, when it has a form tested without the machine.
    const FastTest* fast = nullptr;
  };

  explicit CompiledTable(std::shared_ptr<const types::DecisionTableContent> content);

  const types::DecisionTableContent& content() const noexcept { return *content_; }

  // The cells of rule `rule` under the input columns, in column order.
  std::span<const Cell> input_cells(std::size_t rule) const noexcept {
    return {cells_.data() + rule * row_width_, input_count_};
  }
  // The cells of rule `rule` under the output columns, in column order.
  std::span<const Cell> output_cells(std::size_t rule) const noexcept {
    return {cells_.data() + rule * row_width_ + input_count_, row_width_ - input_count_};
  }
  // The field of input column `column`, compiled; null for a column without a field.
  const CompiledExpression* input_field(std::size_t column) const noexcept {
    return fields_[column] ? &*fields_[column] : nullptr;
  }
  // Columns with the same field text share one column value per run: the value's slot, below
  // field_count(), for a column with a field.
  std::size_t field_slot(std::size_t column) const noexcept { return field_slots_[column]; }
  std::size_t field_count() const noexcept { return field_count_; }

 private:
  std::shared_ptr<const types::DecisionTableContent> content_;
  std::size_t input_count_;
  std::size_t row_width_;
  std::vector<Cell> cells_;  // rule by rule: the input cells, then the output cells
  std::deque<CompiledExpression> programs_;  // what the cells point to; a deque never moves them
  std::vector<FastTest> fast_tests_;  // one after another, as the scan over the rules meets them
  std::vector<std::optional<CompiledExpression>> fields_;
  std::vector<std::size_t> field_slots_;
  std::size_t field_count_ = 0;
};

// An expression node's expressions, in order; none for one that is skipped (an empty key or
// source).
struct CompiledExpressions {
  std::shared_ptr<const types::ExpressionNodeContent> content;
  std::vector<std::optional<CompiledExpression>> expressions;
};

// A switch's conditions, in statement order; none for an empty condition, which holds.
struct CompiledSwitch {
  std::shared_ptr<const types::SwitchNodeContent> content;
  std::vector<std::optional<CompiledExpression>> conditions;
};

// The decision node has nothing to compile but its input field.
struct CompiledDecisionNode {
  std::shared_ptr<const types::DecisionNodeContent> content;
};

struct CompiledNode {
  // The transform attributes' input field, for the kinds that have them.
  std::optional<CompiledExpression> input_field;
  std::variant<std::monostate, CompiledTable, CompiledExpressions, CompiledSwitch,
               CompiledDecisionNode>
      kind;
};

// Compiles every text of the node (its record is kept alive by what is made).
CompiledNode compile_node(const std::shared_ptr<const types::DecisionNode>& node);

}  // namespace qel::engine

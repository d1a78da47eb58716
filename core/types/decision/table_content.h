#pragma once

// The contents of decision-table and switch nodes: rules and columns, statements, and their hit
// policies.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/types/decision/node_content.h"
#include "core/types/decision/shared.h"
#include "core/types/support/siphash.h"

namespace qel::types {

enum class DecisionTableHitPolicy : std::uint8_t { First, Collect };
enum class SwitchStatementHitPolicy : std::uint8_t { First, Collect };

// "first" or "collect".
constexpr std::string_view decision_table_hit_policy_text(DecisionTableHitPolicy policy) noexcept {
  return policy == DecisionTableHitPolicy::Collect ? "collect" : "first";
}
constexpr std::string_view switch_statement_hit_policy_text(
    SwitchStatementHitPolicy policy) noexcept {
  return policy == SwitchStatementHitPolicy::Collect ? "collect" : "first";
}

// One rule of a table: the cell text under each key (the id of a column, or any other key such
// as "_id"). Cell texts are stored trimmed. Lookups by key are hashed with a seed of the rule's
// own, because the keys come from whoever wrote the document; the cells are yielded in the order
// their keys were first met, so a written rule reads back into the same order and writes the
// same text again.
class DecisionTableRule {
 public:
  struct Cell {
    SharedString key;
    SharedString text;
  };
  using const_iterator = std::vector<Cell>::const_iterator;

  DecisionTableRule() noexcept = default;
  DecisionTableRule(const DecisionTableRule& other);
  DecisionTableRule(DecisionTableRule&&) noexcept = default;
  DecisionTableRule& operator=(const DecisionTableRule& other);
  DecisionTableRule& operator=(DecisionTableRule&&) noexcept = default;
  ~DecisionTableRule() = default;

  void reserve(std::size_t cells) { cells_.reserve(cells); }
  // A key given again replaces the text stored under it and keeps its place.
  void set_cell(SharedString key, SharedString text);

  // The text under `key`, or null.
  const SharedString* find(std::string_view key) const;

  std::size_t size() const noexcept { return cells_.size(); }
  bool empty() const noexcept { return cells_.empty(); }
  const_iterator begin() const noexcept { return cells_.begin(); }
  const_iterator end() const noexcept { return cells_.end(); }

  // Same keys with the same texts, whatever the order.
  friend bool operator==(const DecisionTableRule& a, const DecisionTableRule& b);

 private:
  struct KeyHash {
    HashSeed seed;
    std::size_t operator()(std::string_view key) const noexcept { return siphash13(seed, key); }
  };
  // Views into the keys of cells_: shared strings never move their bytes.
  using Index = std::unordered_map<std::string_view, std::size_t, KeyHash>;

  std::size_t position_of(std::string_view key) const;
  void build_index();

  std::vector<Cell> cells_;
  // Made once a rule outgrows a short scan; most rules have a handful of cells.
  std::unique_ptr<Index> index_;
};

struct DecisionTableInputField {
  SharedString id;
  SharedString name;
  // The expression the column's cells test; never blank.
  std::optional<SharedString> field;

  friend bool operator==(const DecisionTableInputField&, const DecisionTableInputField&) = default;
};

struct DecisionTableOutputField {
  SharedString id;
  SharedString name;
  // The dotted path under which the column's result goes.
  SharedString field;

  friend bool operator==(const DecisionTableOutputField&,
                         const DecisionTableOutputField&) = default;
};

struct DecisionTableContent {
  SharedList<DecisionTableRule> rules;
  SharedList<DecisionTableInputField> inputs;
  SharedList<DecisionTableOutputField> outputs;
  DecisionTableHitPolicy hit_policy = DecisionTableHitPolicy::First;
  TransformAttributes transform_attributes;

  friend bool operator==(const DecisionTableContent&, const DecisionTableContent&) = default;
};

struct SwitchStatement {
  // What the source handle of an edge leaving the switch holds for this branch.
  SharedString id;
  SharedString condition;

  friend bool operator==(const SwitchStatement&, const SwitchStatement&) = default;
};

struct SwitchNodeContent {
  SwitchStatementHitPolicy hit_policy = SwitchStatementHitPolicy::First;
  SharedList<SwitchStatement> statements;

  friend bool operator==(const SwitchNodeContent&, const SwitchNodeContent&) = default;
};

}  // namespace qel::types

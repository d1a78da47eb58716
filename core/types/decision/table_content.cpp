/*
 * Keeps a rule's cells in a vector in first-met order and adds a hash index from key to position
 * once there are more than eight. Lookups, writes and comparison go through one position search,
 * which uses the index when there is one and scans otherwise. Cells and index must therefore
 * change together.
 */
#include "core/types/decision/table_content.h"

#include <utility>

namespace qel::types {

namespace {

// Up to this many cells a scan beats hashing the key.
constexpr std::size_t scanned_cells = 8;

}  // namespace

DecisionTableRule::DecisionTableRule(const DecisionTableRule& other) : cells_(other.cells_) {
  // The index is held by a unique_ptr, so a copy builds its own, under a fresh seed.
  if (other.index_) {
    build_index();
  }
}

DecisionTableRule& DecisionTableRule::operator=(const DecisionTableRule& other) {
  if (this != &other) {
    // Copying first leaves this rule untouched if an allocation throws.
    DecisionTableRule copy(other);
    *this = std::move(copy);
  }
  return *this;
}

std::size_t DecisionTableRule::position_of(std::string_view key) const {
  if (index_) {
    const auto found = index_->find(key);
    // The cell count stands for "not found".
    return found == index_->end() ? cells_.size() : found->second;
  }
  for (std::size_t position = 0; position < cells_.size(); ++position) {
    if (cells_[position].key.view() == key) {
      return position;
    }
  }
  return cells_.size();
}

void DecisionTableRule::build_index() {
  index_ = std::make_unique<Index>(cells_.size() * 2, KeyHash{next_map_seed()});
  for (std::size_t position = 0; position < cells_.size(); ++position) {
    index_->emplace(cells_[position].key.view(), position);
  }
}

void DecisionTableRule::set_cell(SharedString key, SharedString text) {
  const std::size_t position = position_of(key.view());
  if (position < cells_.size()) {
    cells_[position].text = std::move(text);
    return;
  }
  cells_.push_back(Cell{std::move(key), std::move(text)});
  if (index_) {
    // The view must come from the stored cell, as `key` has been moved from.
    index_->emplace(cells_.back().key.view(), cells_.size() - 1);
  } else if (cells_.size() > scanned_cells) {
    // The ninth cell brings the index in, covering the eight before it.
    build_index();
  }
}

const SharedString* DecisionTableRule::find(std::string_view key) const {
  const std::size_t position = position_of(key);
  return position < cells_.size() ? &cells_[position].text : nullptr;
}

bool operator==(const DecisionTableRule& a, const DecisionTableRule& b) {
  if (a.size() != b.size()) {
    return false;
  }
  // Keys are unique within a rule, so with equal sizes one direction is enough.
  for (const DecisionTableRule::Cell& cell : a) {
    const SharedString* other = b.find(cell.key.view());
    if (other == nullptr || !(*other == cell.text)) {
      return false;
    }
  }
  return true;
}

}  // namespace qel::types

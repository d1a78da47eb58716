#include "core/expression/arena/arena.h"

#include <algorithm>

namespace qel::expression {

std::byte* Arena::allocate_in_new_chunk(std::size_t size, std::size_t alignment) {
  const std::size_t needed = size + alignment;
  const std::size_t chunk_size = std::max(next_chunk_size_, needed);
  next_chunk_size_ = std::min(next_chunk_size_ * 2, largest_growth_step);
  chunks_.push_back(Chunk{std::make_unique_for_overwrite<std::byte[]>(chunk_size), chunk_size});
  std::byte* memory = chunks_.back().memory.get();
  limit_ = memory + chunk_size;
  return memory + padding_for(memory, alignment);
}

void Arena::reset() noexcept {
  if (chunks_.empty()) {
    return;
  }
  if (chunks_.size() > 1) {
    Chunk kept = std::move(chunks_.back());
    chunks_.clear();
    chunks_.push_back(std::move(kept));
  }
  cursor_ = chunks_.back().memory.get();
  limit_ = cursor_ + chunks_.back().size;
}

std::size_t Arena::reserved_bytes() const noexcept {
  std::size_t total = 0;
  for (const Chunk& chunk : chunks_) {
    total += chunk.size;
  }
  return total;
}

}  // namespace qel::expression

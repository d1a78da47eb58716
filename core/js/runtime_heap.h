#pragma once

// The memory of one QuickJS-ng runtime. A full context alone is about a thousand small blocks,
// and making and freeing them at every evaluation took glibc's malloc over a third of a plain
// function node's time. Here small blocks are cut from chunks of
// the heap, a freed block goes on a list of its size and is handed out again, and freeing the
// runtime gives the chunks to a cache of the thread for the next runtime it makes. Larger
// blocks, and small ones once the heap holds js_heap_chunk_bytes_limit of chunks, come from
// malloc, so that memory kept on the lists of one size can never exceed that bound, whatever
// the code allocates; the runtime's memory limit counts every block as before.
//
// A heap belongs to the runtime it serves and is used on that runtime's thread only.

#include <quickjs.h>

#include <array>
#include <cstddef>
#include <vector>

#include "core/types/limits.h"

namespace qel::js {

class RuntimeHeap {
 public:
  // For JS_NewRuntime2, with the heap as the opaque pointer.
  static const JSMallocFunctions functions;

  RuntimeHeap() = default;
  RuntimeHeap(const RuntimeHeap&) = delete;
  RuntimeHeap& operator=(const RuntimeHeap&) = delete;
  // Only once the runtime has freed everything it made: the chunks go to the thread's cache.
  ~RuntimeHeap();

  void* allocate(std::size_t size) noexcept;
  void release(void* block) noexcept;
  void* reallocate(void* block, std::size_t size) noexcept;
  static std::size_t usable_size(const void* block) noexcept;

  // Chunk bytes the heap holds, and blocks handed out and not yet freed.
  std::size_t chunk_bytes() const noexcept {
    return chunks_.size() * types::limits::js_heap_chunk_bytes;
  }
  std::size_t live_blocks() const noexcept { return live_blocks_; }

  static constexpr std::size_t granule = 16;  // the alignment malloc gives, kept for every block
  static constexpr std::size_t size_classes = types::limits::js_heap_small_block_bytes / granule;

 private:
  struct FreeBlock {
    FreeBlock* next;
  };

  void* allocate_small(std::size_t size_class) noexcept;
  bool add_chunk() noexcept;

  std::array<FreeBlock*, size_classes> free_lists_{};
  std::vector<void*> chunks_;
  unsigned char* cursor_ = nullptr;  // the unused rest of the newest chunk
  unsigned char* end_ = nullptr;
  std::size_t live_blocks_ = 0;
};

// Chunks the calling thread keeps for its next runtimes; freed when the thread exits.
std::size_t cached_heap_chunks() noexcept;

}  // namespace qel::js

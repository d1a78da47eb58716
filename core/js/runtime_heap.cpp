#include "core/js/runtime_heap.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define QEL_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define QEL_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define QEL_POISON(address, size) ((void)(address), (void)(size))
#define QEL_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace qel::js {
namespace {

using types::limits::js_heap_chunk_bytes;

// In front of every block, so that its size is known from the block alone (the engine asks
// for it without the heap). A large block is a malloc block of its own.
struct alignas(RuntimeHeap::granule) BlockHeader {
  std::size_t usable;
  bool large;
};
static_assert(sizeof(BlockHeader) == RuntimeHeap::granule);

BlockHeader* header_of(const void* block) noexcept {
  return reinterpret_cast<BlockHeader*>(const_cast<unsigned char*>(
                                            static_cast<const unsigned char*>(block))) -
         1;
}

constexpr std::size_t class_bytes(std::size_t size_class) noexcept {
  return (size_class + 1) * RuntimeHeap::granule;
}

// Set for good once the thread's cache is destroyed at its exit: a runtime freed later still (by
// another object the thread's exit destroys) frees its chunks instead. Trivial, so it outlives
// the cache.
constinit thread_local bool chunk_cache_gone = false;

struct ChunkCache {
  std::vector<void*> chunks;
  ChunkCache() = default;
  ChunkCache(const ChunkCache&) = delete;
  ChunkCache& operator=(const ChunkCache&) = delete;
  ~ChunkCache() {
    chunk_cache_gone = true;
    for (void* chunk : chunks) std::free(chunk);
  }
};

// Null once the thread's cache is gone.
ChunkCache* thread_chunks() noexcept {
  if (chunk_cache_gone) return nullptr;
  thread_local ChunkCache cache;
  return &cache;
}

void* allocate_large(std::size_t size) noexcept {
  if (size > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
  void* raw = std::malloc(sizeof(BlockHeader) + size);
  if (raw == nullptr) return nullptr;
  auto* header = static_cast<BlockHeader*>(raw);
  header->usable = malloc_usable_size(raw) - sizeof(BlockHeader);
  header->large = true;
  return header + 1;
}

}  // namespace

const JSMallocFunctions RuntimeHeap::functions = {
    [](void* heap, std::size_t count, std::size_t size) -> void* {
      if (size != 0 && count > SIZE_MAX / size) return nullptr;
      void* block = static_cast<RuntimeHeap*>(heap)->allocate(count * size);
      if (block != nullptr) std::memset(block, 0, count * size);
      return block;
    },
    [](void* heap, std::size_t size) { return static_cast<RuntimeHeap*>(heap)->allocate(size); },
    [](void* heap, void* block) { static_cast<RuntimeHeap*>(heap)->release(block); },
    [](void* heap, void* block, std::size_t size) {
      return static_cast<RuntimeHeap*>(heap)->reallocate(block, size);
    },
    [](const void* block) { return block == nullptr ? 0 : RuntimeHeap::usable_size(block); },
};

RuntimeHeap::~RuntimeHeap() {
#if defined(__SANITIZE_ADDRESS__)
  // A block the runtime never freed is a leak of the engine or of this binding: the chunks are
  // left unreachable, so that the leak checker reports them instead of their being reused.
  if (live_blocks_ != 0) return;
#endif
  ChunkCache* cache = thread_chunks();
  constexpr std::size_t kept = types::limits::js_heap_cached_chunk_bytes / js_heap_chunk_bytes;
  for (void* chunk : chunks_) {
    QEL_UNPOISON(chunk, js_heap_chunk_bytes);
    if (cache != nullptr && cache->chunks.size() < kept) {
      try {
        cache->chunks.push_back(chunk);
        continue;
      } catch (...) {
      }
    }
    std::free(chunk);
  }
}

bool RuntimeHeap::add_chunk() noexcept {
  if (chunk_bytes() + js_heap_chunk_bytes > types::limits::js_heap_chunk_bytes_limit) return false;
  ChunkCache* cache = thread_chunks();
  void* chunk = nullptr;
  if (cache != nullptr && !cache->chunks.empty()) {
    chunk = cache->chunks.back();
    cache->chunks.pop_back();
  } else {
    chunk = std::malloc(js_heap_chunk_bytes);
    if (chunk == nullptr) return false;
  }
  try {
    chunks_.push_back(chunk);
  } catch (...) {
    std::free(chunk);
    return false;
  }
  // The rest of the old chunk, too small for the block asked, is left unused.
  cursor_ = static_cast<unsigned char*>(chunk);
  end_ = cursor_ + js_heap_chunk_bytes;
  QEL_POISON(chunk, js_heap_chunk_bytes);
  return true;
}

void* RuntimeHeap::allocate_small(std::size_t size_class) noexcept {
  const std::size_t bytes = class_bytes(size_class);
  if (FreeBlock* block = free_lists_[size_class]) {
    QEL_UNPOISON(block, bytes);
    free_lists_[size_class] = block->next;
    ++live_blocks_;
    return block;
  }
  if (static_cast<std::size_t>(end_ - cursor_) < sizeof(BlockHeader) + bytes && !add_chunk()) {
    return nullptr;
  }
  QEL_UNPOISON(cursor_, sizeof(BlockHeader) + bytes);
  auto* header = reinterpret_cast<BlockHeader*>(cursor_);
  header->usable = bytes;
  header->large = false;
  cursor_ += sizeof(BlockHeader) + bytes;
  ++live_blocks_;
  return header + 1;
}

void* RuntimeHeap::allocate(std::size_t size) noexcept {
  if (size == 0) size = 1;
  if (size <= types::limits::js_heap_small_block_bytes) {
    if (void* block = allocate_small((size - 1) / granule)) return block;
  }
  void* block = allocate_large(size);
  if (block != nullptr) ++live_blocks_;
  return block;
}

void RuntimeHeap::release(void* block) noexcept {
  if (block == nullptr) return;
  --live_blocks_;
  BlockHeader* header = header_of(block);
  if (header->large) {
    std::free(header);
    return;
  }
  const std::size_t size_class = header->usable / granule - 1;
  auto* freed = static_cast<FreeBlock*>(block);
  freed->next = free_lists_[size_class];
  free_lists_[size_class] = freed;
  QEL_POISON(freed, header->usable);
}

void* RuntimeHeap::reallocate(void* block, std::size_t size) noexcept {
  if (block == nullptr) return allocate(size);
  const BlockHeader* header = header_of(block);
  if (size <= header->usable && (header->large || size > header->usable / 2)) return block;
  void* moved = allocate(size);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, block, size < header->usable ? size : header->usable);
  release(block);
  return moved;
}

std::size_t RuntimeHeap::usable_size(const void* block) noexcept { return header_of(block)->usable; }

std::size_t cached_heap_chunks() noexcept {
  const ChunkCache* cache = thread_chunks();
  return cache != nullptr ? cache->chunks.size() : 0;
}

}  // namespace qel::js

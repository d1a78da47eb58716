#include "core/js/runtime_heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/js/js_runtime.h"

namespace qel::js {
namespace {

using types::limits::js_heap_cached_chunk_bytes;
using types::limits::js_heap_chunk_bytes;
using types::limits::js_heap_chunk_bytes_limit;
using types::limits::js_heap_small_block_bytes;

bool aligned(const void* block) {
  return reinterpret_cast<std::uintptr_t>(block) % RuntimeHeap::granule == 0;
}

// Every size keeps what was written into it through each reallocation, on either side of the
// small-block bound, and the engine's view of the size covers what was asked.
TEST(RuntimeHeapTest, BlocksKeepTheirBytesThroughReallocation) {
  const struct {
    std::size_t first;
    std::size_t second;
  } cases[] = {{1, 16}, {16, 17}, {100, 40}, {500, 30}, {js_heap_small_block_bytes, js_heap_small_block_bytes + 1},
               {js_heap_small_block_bytes + 1, 8}, {4096, 100000}, {100000, 10}};
  RuntimeHeap heap;
  for (const auto& row : cases) {
    SCOPED_TRACE(std::to_string(row.first) + " → " + std::to_string(row.second));
    auto* block = static_cast<unsigned char*>(heap.allocate(row.first));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(aligned(block));
    EXPECT_GE(RuntimeHeap::usable_size(block), row.first);
    for (std::size_t i = 0; i < row.first; ++i) block[i] = static_cast<unsigned char>(i * 7);
    auto* moved = static_cast<unsigned char*>(heap.reallocate(block, row.second));
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(aligned(moved));
    EXPECT_GE(RuntimeHeap::usable_size(moved), row.second);
    for (std::size_t i = 0; i < std::min(row.first, row.second); ++i) {
      ASSERT_EQ(moved[i], static_cast<unsigned char>(i * 7)) << "byte " << i;
    }
    heap.release(moved);
  }
  EXPECT_EQ(heap.live_blocks(), 0u);
}

// A freed block is handed out again for its size; blocks in use never overlap.
TEST(RuntimeHeapTest, FreedBlocksAreReusedAndLiveOnesApart) {
  RuntimeHeap heap;
  std::vector<unsigned char*> blocks;
  for (std::size_t i = 0; i < 2000; ++i) {
    const std::size_t size = 1 + (i * 37) % js_heap_small_block_bytes;
    auto* block = static_cast<unsigned char*>(heap.allocate(size));
    ASSERT_NE(block, nullptr);
    std::memset(block, static_cast<int>(i & 0xff), size);
    blocks.push_back(block);
  }
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const std::size_t size = 1 + (i * 37) % js_heap_small_block_bytes;
    for (std::size_t k = 0; k < size; ++k) ASSERT_EQ(blocks[i][k], static_cast<unsigned char>(i & 0xff));
  }
  void* freed = blocks[5];
  const std::size_t size = 1 + (5 * 37) % js_heap_small_block_bytes;
  heap.release(freed);
  EXPECT_EQ(heap.allocate(size), freed);
  for (unsigned char* block : blocks) heap.release(block);
  EXPECT_EQ(heap.live_blocks(), 0u);
}

// Past its chunk bound the heap serves small blocks from malloc: it never holds more chunks
// than the limit, whatever is allocated.
TEST(RuntimeHeapTest, ChunksStayWithinTheirLimit) {
  RuntimeHeap heap;
  std::vector<void*> blocks;
  const std::size_t count = 2 * js_heap_chunk_bytes_limit / js_heap_small_block_bytes;
  for (std::size_t i = 0; i < count; ++i) {
    void* block = heap.allocate(js_heap_small_block_bytes);
    ASSERT_NE(block, nullptr);
    blocks.push_back(block);
  }
  EXPECT_LE(heap.chunk_bytes(), js_heap_chunk_bytes_limit);
  EXPECT_GT(heap.chunk_bytes(), js_heap_chunk_bytes_limit - js_heap_chunk_bytes);
  for (void* block : blocks) heap.release(block);
  EXPECT_EQ(heap.live_blocks(), 0u);
}

// A whole runtime lives on its heap and gives back every block it took; the chunks of finished
// runtimes wait on the thread for its next ones, up to the cache's bound, and a thread that ends
// frees them (the leak checker of the sanitizer build sees any left behind).
TEST(RuntimeHeapTest, RuntimesGiveBackEveryBlockAndThreadsTheirChunks) {
  std::thread([] {
    constexpr std::size_t kept = js_heap_cached_chunk_bytes / js_heap_chunk_bytes;
    for (int round = 0; round < 3; ++round) {
      RuntimeHeap heap;
      JSRuntime* runtime = JS_NewRuntime2(&RuntimeHeap::functions, &heap);
      ASSERT_NE(runtime, nullptr);
      JSContext* context = JS_NewContext(runtime);
      ASSERT_NE(context, nullptr);
      const std::string source =
          "const list = []; for (let i = 0; i < 20000; i++) list.push({ i, text: 'n' + i });"
          "list.map((e) => e.text).join(',').length";
      const JSValue result = JS_Eval(context, source.c_str(), source.size(), "<test>", JS_EVAL_TYPE_GLOBAL);
      ASSERT_FALSE(JS_IsException(result));
      int32_t length = 0;
      JS_ToInt32(context, &length, result);
      EXPECT_GT(length, 100000);
      JS_FreeValue(context, result);
      JS_FreeContext(context);
      JS_FreeRuntime(runtime);
      EXPECT_EQ(heap.live_blocks(), 0u);
      EXPECT_GT(heap.chunk_bytes(), js_heap_chunk_bytes);
    }
    EXPECT_GT(cached_heap_chunks(), 0u);
    EXPECT_LE(cached_heap_chunks(), kept);
  }).join();
}

}  // namespace
}  // namespace qel::js

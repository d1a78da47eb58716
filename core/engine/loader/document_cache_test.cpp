#include "core/engine/loader/document_cache.h"

#include <gtest/gtest.h>

#include <string>

namespace qel::engine {
namespace {

std::string document_bytes(const std::string& id) {
  return R"({"nodes":[{"id":")" + id + R"(","name":"In","type":"inputNode"}],"edges":[]})";
}

TEST(DocumentCache, SameBytesGiveTheSameDocument) {
  DocumentCache cache;
  const auto first = cache.read(document_bytes("a"));
  ASSERT_TRUE(first);
  const auto again = cache.read(std::string(document_bytes("a")));  // other storage, same bytes
  ASSERT_TRUE(again);
  EXPECT_EQ(first->get(), again->get());
  const auto other = cache.read(document_bytes("b"));
  ASSERT_TRUE(other);
  EXPECT_NE(other->get(), first->get());
  EXPECT_EQ(cache.size(), 2u);
  // Finding reads nothing: kept bytes give their document, others nothing.
  EXPECT_EQ(cache.find(document_bytes("a")).get(), first->get());
  EXPECT_EQ(cache.find(document_bytes("c")), nullptr);
  EXPECT_EQ(cache.size(), 2u);
}

TEST(DocumentCache, TextsThatAreNotDocumentsAreNotKept) {
  DocumentCache cache;
  const auto broken = cache.read("{\"nodes\":");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().display(), cache.read("{\"nodes\":").error().display());
  EXPECT_EQ(cache.size(), 0u);
}

// Past either bound the least recently used document goes; one larger than the byte bound is
// read but never kept.
TEST(DocumentCache, KeepsWithinItsBoundsLeastRecentlyUsedOut) {
  const std::size_t size = document_bytes("a").size();
  DocumentCache by_count(2, 1 << 20);
  const auto a = *by_count.read(document_bytes("a"));
  const auto b = *by_count.read(document_bytes("b"));
  EXPECT_EQ(by_count.read(document_bytes("a"))->get(), a.get());  // a is now the most recent
  const auto c = *by_count.read(document_bytes("c"));             // b goes
  EXPECT_EQ(by_count.size(), 2u);
  EXPECT_EQ(by_count.read(document_bytes("a"))->get(), a.get());
  EXPECT_NE(by_count.read(document_bytes("b"))->get(), b.get());

  DocumentCache by_bytes(100, 2 * size);
  const auto x = *by_bytes.read(document_bytes("x"));
  by_bytes.read(document_bytes("y"));
  by_bytes.read(document_bytes("z"));  // x goes
  EXPECT_EQ(by_bytes.size(), 2u);
  EXPECT_EQ(by_bytes.bytes(), 2 * size);
  EXPECT_NE(by_bytes.read(document_bytes("x"))->get(), x.get());

  DocumentCache small(100, size - 1);
  const auto big = small.read(document_bytes("a"));
  ASSERT_TRUE(big);
  EXPECT_EQ(small.size(), 0u);
  EXPECT_NE(small.read(document_bytes("a"))->get(), big->get());
}

}  // namespace
}  // namespace qel::engine

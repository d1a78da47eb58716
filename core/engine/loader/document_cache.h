#pragma once

// DocumentCache: documents read from the JSON bytes a loader answered, kept by those bytes, so
// that the same bytes give the same shared document, and with it the same plan, however often
// the loader reads them anew. Bounded in documents and bytes (limits.h), least recently used out.
// Safe to share between the threads that evaluate; the bytes are read outside the lock.

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/types/decision/decision_reader.h"
#include "core/types/limits.h"
#include "core/types/support/siphash.h"

namespace qel::engine {

class DocumentCache {
 public:
  explicit DocumentCache(std::size_t max_documents = types::limits::max_cached_loaded_documents,
                         std::size_t max_bytes = types::limits::max_cached_loaded_document_bytes);

  // The document of these bytes: the one read before from the same bytes while it is kept, or
  // read now (and kept when it fits). A text that is not a document is not kept.
  types::DecisionContentRead read(std::string_view bytes);
  // The document kept for these bytes, or null; reads nothing.
  std::shared_ptr<const types::DecisionContent> find(std::string_view bytes);

  std::size_t size() const;
  std::size_t bytes() const;

 private:
  struct Entry {
    std::string bytes;
    std::shared_ptr<const types::DecisionContent> content;
  };
  using Entries = std::list<Entry>;  // most recently used first
  // Keyed by a seed of its own: bytes crafted to collide cannot degrade lookups. Equal hashes
  // are told apart by comparing the bytes.
  struct BytesHash {
    types::HashSeed seed;
    std::size_t operator()(std::string_view bytes) const noexcept {
      return static_cast<std::size_t>(types::siphash13(seed, bytes));
    }
  };

  std::shared_ptr<const types::DecisionContent> find_locked(std::string_view bytes);
  void keep_locked(std::string bytes, std::shared_ptr<const types::DecisionContent>& content);

  const std::size_t max_documents_;
  const std::size_t max_bytes_;
  mutable std::mutex mutex_;
  Entries entries_;
  std::unordered_map<std::string_view, Entries::iterator, BytesHash> index_;
  std::size_t bytes_ = 0;
};

}  // namespace qel::engine

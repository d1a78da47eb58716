#include "core/engine/loader/document_cache.h"

#include <utility>

namespace qel::engine {

DocumentCache::DocumentCache(std::size_t max_documents, std::size_t max_bytes)
    : max_documents_(max_documents),
      max_bytes_(max_bytes),
      index_(0, BytesHash{types::next_map_seed()}) {}

types::DecisionContentRead DocumentCache::read(std::string_view bytes) {
  {
    std::scoped_lock lock(mutex_);
    if (auto found = find_locked(bytes)) return found;
  }
  types::DecisionContentRead read = types::read_decision_content_json(bytes);
  if (!read || bytes.size() > max_bytes_ || max_documents_ == 0) return read;
  std::scoped_lock lock(mutex_);
  // Another thread may have read the same bytes meanwhile: its document wins, so that both
  // evaluations share one plan.
  if (auto found = find_locked(bytes)) return found;
  keep_locked(std::string(bytes), *read);
  return read;
}

std::shared_ptr<const types::DecisionContent> DocumentCache::find(std::string_view bytes) {
  std::scoped_lock lock(mutex_);
  return find_locked(bytes);
}

std::shared_ptr<const types::DecisionContent> DocumentCache::find_locked(std::string_view bytes) {
  auto found = index_.find(bytes);
  if (found == index_.end()) return nullptr;
  entries_.splice(entries_.begin(), entries_, found->second);
  return found->second->content;
}

void DocumentCache::keep_locked(std::string bytes,
                                std::shared_ptr<const types::DecisionContent>& content) {
  while (!entries_.empty() &&
         (entries_.size() >= max_documents_ || bytes_ + bytes.size() > max_bytes_)) {
    const Entry& oldest = entries_.back();
    bytes_ -= oldest.bytes.size();
    index_.erase(std::string_view(oldest.bytes));
    entries_.pop_back();
  }
  bytes_ += bytes.size();
  entries_.push_front(Entry{std::move(bytes), content});
  index_.emplace(std::string_view(entries_.front().bytes), entries_.begin());
}

std::size_t DocumentCache::size() const {
  std::scoped_lock lock(mutex_);
  return entries_.size();
}

std::size_t DocumentCache::bytes() const {
  std::scoped_lock lock(mutex_);
  return bytes_;
}

}  // namespace qel::engine

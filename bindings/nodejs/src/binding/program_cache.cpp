#include "bindings/nodejs/src/binding/program_cache.h"

#include <utility>

#include "core/types/limits.h"

namespace qel::bindings {

std::expected<KeptProgram, expression::IsolateError> ProgramCache::program(
    std::string_view source, expression::ParseFlavour flavour) {
  Index& index = index_of(flavour);
  if (const auto found = index.find(source); found != index.end()) {
    order_.splice(order_.begin(), order_, found->second);
    return *found->second;
  }
  auto compiled = expression::compile(source, flavour);
  if (!compiled) return std::unexpected(std::move(compiled.error()));
  auto kept = std::make_shared<const expression::Program>(std::move(*compiled));
  // A source larger than the whole budget would empty the cache for nothing.
  if (source.size() > max_source_bytes_ || max_programs_ == 0) return kept;
  while (!order_.empty() &&
         (order_.size() >= max_programs_ || source_bytes_ + source.size() > max_source_bytes_)) {
    evict_oldest();
  }
  order_.push_front(kept);
  index.emplace(kept->source(), order_.begin());
  source_bytes_ += source.size();
  return kept;
}

void ProgramCache::evict_oldest() {
  const KeptProgram& oldest = order_.back();
  index_of(oldest->flavour()).erase(oldest->source());
  source_bytes_ -= oldest->source().size();
  order_.pop_back();
}

ProgramCache& thread_program_cache() {
  thread_local ProgramCache cache(types::limits::max_kept_programs,
                                  types::limits::max_kept_program_source_bytes);
  return cache;
}

namespace {

struct ThreadIsolate {
  expression::Isolate isolate;
  bool lent = false;
};

ThreadIsolate& thread_isolate() {
  thread_local ThreadIsolate warm;
  return warm;
}

}  // namespace

IsolateLease::IsolateLease(types::Variable environment) {
  ThreadIsolate& warm = thread_isolate();
  if (warm.lent) {
    own_ = std::make_unique<expression::Isolate>();
    isolate_ = own_.get();
  } else {
    warm.lent = true;
    lent_ = &warm.lent;
    isolate_ = &warm.isolate;
  }
  isolate_->set_environment(std::move(environment));
}

IsolateLease::~IsolateLease() {
  isolate_->clear_environment();
  if (lent_ != nullptr) *lent_ = false;
}

}  // namespace qel::bindings

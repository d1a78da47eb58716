#pragma once

// Kept Programs of the sources a thread has seen, so that calling the module again with a source
// it was given before neither lexes, parses nor compiles it. Each thread has its own cache (a
// Program is shareable, but the cache's bookkeeping is not), bounded by a count of Programs and
// by the bytes of their sources; the one used longest ago goes first. Only sources that compile
// are kept: a failing one is compiled again on every call and fails with the same error.
//
// `thread_isolate` is the thread's one warm Isolate, whose arena, stacks and reference map keep
// their capacity from call to call. Callers set the environment, run, and clear it again
// (IsolateLease does both), so that no context outlives the call that gave it.

#include <cstddef>
#include <expected>
#include <list>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "core/expression/isolate/isolate.h"
#include "core/expression/isolate/program.h"

namespace qel::bindings {

using KeptProgram = std::shared_ptr<const expression::Program>;

class ProgramCache {
 public:
  ProgramCache(std::size_t max_programs, std::size_t max_source_bytes)
      : max_programs_(max_programs), max_source_bytes_(max_source_bytes) {}
  ProgramCache(const ProgramCache&) = delete;
  ProgramCache& operator=(const ProgramCache&) = delete;

  // The kept Program of the source, compiled now if it is not kept; the error of compiling it
  // otherwise, exactly as a fresh run reports it.
  std::expected<KeptProgram, expression::IsolateError> program(std::string_view source,
                                                               expression::ParseFlavour flavour);

  std::size_t size() const noexcept { return order_.size(); }
  std::size_t source_bytes() const noexcept { return source_bytes_; }

 private:
  // A key views the source its own Program holds, so it stays valid as long as the entry.
  using Index = std::unordered_map<std::string_view, std::list<KeptProgram>::iterator>;

  Index& index_of(expression::ParseFlavour flavour) noexcept {
    return flavour == expression::ParseFlavour::Unary ? unary_ : standard_;
  }
  void evict_oldest();

  std::size_t max_programs_;
  std::size_t max_source_bytes_;
  std::size_t source_bytes_ = 0;
  std::list<KeptProgram> order_;  // most recently used first
  Index standard_;
  Index unary_;
};

// The calling thread's cache, bounded by the limits of the module's kept programs.
ProgramCache& thread_program_cache();

// The calling thread's warm isolate, lent to one call at a time. A call that finds it lent (a
// call made while another on the same thread is still running) gets an isolate of its own.
class IsolateLease {
 public:
  explicit IsolateLease(types::Variable environment);
  IsolateLease(const IsolateLease&) = delete;
  IsolateLease& operator=(const IsolateLease&) = delete;
  ~IsolateLease();

  expression::Isolate& operator*() noexcept { return *isolate_; }
  expression::Isolate* operator->() noexcept { return isolate_; }

 private:
  std::unique_ptr<expression::Isolate> own_;
  expression::Isolate* isolate_;
  bool* lent_ = nullptr;
};

}  // namespace qel::bindings

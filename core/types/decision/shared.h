#pragma once

// Immutable values shared between threads: every text, list and held JSON value of a decision
// document. A document is read once and then read by the engine, its graph and its node handlers
// on any thread, so the count is atomic and nothing behind the pointer ever changes.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/types/json/json_value.h"
#include "core/types/support/never_destroyed.h"

namespace qel::types {

// Never null: a default-made Shared holds the empty value of T without allocating. Copies share
// the one value; comparison compares the values, not the pointers.
template <class T>
class Shared {
 public:
  Shared() noexcept = default;
  explicit Shared(T value) : value_(std::make_shared<const T>(std::move(value))) {}

  const T& get() const noexcept { return value_ ? *value_ : empty(); }
  const T& operator*() const noexcept { return get(); }
  const T* operator->() const noexcept { return &get(); }

  friend bool operator==(const Shared& a, const Shared& b) {
    return a.value_ == b.value_ || a.get() == b.get();
  }

 private:
  static const T& empty() noexcept {
    // Never destroyed: documents are read on the runtime's threads, which may outlive exit.
    static const NeverDestroyed<T> value;
    return *value;
  }

  std::shared_ptr<const T> value_;
};

class SharedString : public Shared<std::string> {
 public:
  using Shared<std::string>::Shared;
  explicit SharedString(std::string_view text) : Shared<std::string>(std::string(text)) {}
  explicit SharedString(const char* text) : SharedString(std::string_view(text)) {}

  std::string_view view() const noexcept { return get(); }

  friend bool operator==(const SharedString& a, const SharedString& b) {
    return static_cast<const Shared<std::string>&>(a) == static_cast<const Shared<std::string>&>(b);
  }
  friend bool operator==(const SharedString& a, std::string_view b) { return a.view() == b; }
};

template <class T>
using SharedList = Shared<std::vector<T>>;

// Free-form JSON held inside a content: a custom node's configuration, a parsed schema.
using SharedJson = Shared<JsonValue>;

}  // namespace qel::types

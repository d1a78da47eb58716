#pragma once

// Immutable, reference-counted UTF-8 text: the payload of string values and of object keys.
//
// Header and bytes live in one allocation, because building a value from JSON makes one text per
// string and per key and the second allocation of a std::string would double that cost.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/types/support/rc.h"

namespace qel::types {

class SharedText final : public RcCounted {
 public:
  static Rc<SharedText> make(std::string_view text);

  std::string_view view() const noexcept { return {data(), size_}; }
  std::size_t size() const noexcept { return size_; }
  const char* data() const noexcept { return reinterpret_cast<const char*>(this + 1); }

  void destroy_shared() const noexcept;

 private:
  explicit SharedText(std::size_t size) noexcept : size_(size) {}
  ~SharedText() = default;

  std::size_t size_;
};

using SharedTextPtr = Rc<SharedText>;

inline SharedTextPtr shared_text(std::string_view text) { return SharedText::make(text); }

}  // namespace qel::types

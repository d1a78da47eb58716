/*
 * Builds a text as one raw block, header first and characters directly behind it, and takes it
 * apart in the reverse order.
 */
#include "core/types/support/shared_text.h"

#include <cstring>
#include <new>

namespace qel::types {

static_assert(alignof(SharedText) <= alignof(std::max_align_t));

Rc<SharedText> SharedText::make(std::string_view text) {
  void* block = ::operator new(sizeof(SharedText) + text.size());
  auto* header = ::new (block) SharedText(text.size());
  // An empty view may carry a null pointer, which memcpy must not receive even for zero bytes.
  if (!text.empty()) {
    std::memcpy(static_cast<char*>(block) + sizeof(SharedText), text.data(), text.size());
  }
  return Rc<SharedText>::adopt(header);
}

void SharedText::destroy_shared() const noexcept {
  this->~SharedText();
  ::operator delete(const_cast<SharedText*>(this));
}

}  // namespace qel::types

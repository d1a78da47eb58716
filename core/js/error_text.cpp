#include "core/js/error_text.h"

#include "core/types/limits.h"

namespace qel::js {

std::string bounded_error_text(std::string text) {
  constexpr std::size_t limit = types::limits::max_function_error_bytes;
  if (text.size() <= limit) return text;
  const std::size_t length = text.size();
  std::size_t cut = limit;
  // Never inside a character: continuation bytes are 10xxxxxx.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  text += "... (error text cut at " + std::to_string(cut) + " of " + std::to_string(length) +
          " bytes)";
  return text;
}

}  // namespace qel::js

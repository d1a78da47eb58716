#pragma once

// The JavaScript libraries compiled into the program as bytecode images at build time, by the
// same engine build that reads them.

#include <span>
#include <string_view>

namespace qel::js {

struct BytecodeModule {
  std::string_view name;  // the import name, also the name the image files the module under
  std::span<const unsigned char> image;
};

// "dayjs", "big.js" and "zod", in this order.
std::span<const BytecodeModule> bundled_modules() noexcept;

}  // namespace qel::js

#include "core/js/bundled_modules.h"

#include <array>
#include <cstddef>

namespace qel::js {
namespace images {
// Written by write_bytecode_image during the build.
extern const unsigned char dayjs[];
extern const std::size_t dayjs_size;
extern const unsigned char big_js[];
extern const std::size_t big_js_size;
extern const unsigned char zod[];
extern const std::size_t zod_size;
}  // namespace images

std::span<const BytecodeModule> bundled_modules() noexcept {
  static const std::array<BytecodeModule, 3> modules{{
      {"dayjs", {images::dayjs, images::dayjs_size}},
      {"big.js", {images::big_js, images::big_js_size}},
      {"zod", {images::zod, images::zod_size}},
  }};
  return modules;
}

}  // namespace qel::js

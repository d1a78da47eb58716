#include "core/engine/errors/boxed_error.h"

#include "core/types/json/json_writer.h"

namespace qel::engine {

std::string quoted_debug_text(std::string_view text) {
  std::string out;
  types::append_json_string(out, text);
  return out;
}

}  // namespace qel::engine

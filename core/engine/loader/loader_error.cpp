#include "core/engine/loader/loader_error.h"

#include "core/types/support/expected.h"

namespace qel::engine {

std::string LoaderError::display() const {
  return std::visit(support::Overloaded{
                        [](const NotFound& error) {
                          return "Loader did not find item with key " + error.key;
                        },
                        [](const Internal& error) {
                          return "Loader failed internally on key " + error.key + ": " +
                                 error.source.display() + ".";
                        },
                    },
                    variant_);
}

std::string LoaderError::debug() const {
  return std::visit(support::Overloaded{
                        [](const NotFound& error) {
                          return "NotFound(" + quoted_debug_text(error.key) + ")";
                        },
                        [](const Internal& error) {
                          return "Internal { key: " + quoted_debug_text(error.key) +
                                 ", source: " + error.source.debug() + " }";
                        },
                    },
                    variant_);
}

const BoxedError* LoaderError::cause() const noexcept {
  const auto* internal = std::get_if<Internal>(&variant_);
  return internal != nullptr ? &internal->source : nullptr;
}

}  // namespace qel::engine

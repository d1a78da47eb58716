#pragma once

// What a Loader fails with: no document under the key, or a failure while looking.

#include <string>
#include <variant>

#include "core/engine/errors/boxed_error.h"

namespace qel::engine {

class LoaderError {
 public:
  struct NotFound {
    std::string key;
  };
  struct Internal {
    std::string key;
    BoxedError source;
  };
  using Variant = std::variant<NotFound, Internal>;

  static LoaderError not_found(std::string key) { return LoaderError(NotFound{std::move(key)}); }
  static LoaderError internal(std::string key, BoxedError source) {
    return LoaderError(Internal{std::move(key), std::move(source)});
  }

  const Variant& variant() const noexcept { return variant_; }

  // "Loader did not find item with key k", or "Loader failed internally on key k: <source>.".
  std::string display() const;
  // NotFound("k"), or Internal { key: "k", source: <the source's debug text> }.
  std::string debug() const;
  // The source of Internal; none for NotFound.
  const BoxedError* cause() const noexcept;

 private:
  explicit LoaderError(Variant variant) : variant_(std::move(variant)) {}

  Variant variant_;
};

}  // namespace qel::engine

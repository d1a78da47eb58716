#pragma once

// A secret text (a key, a token, a signature): its value is reached only by asking for it by
// name, and its debug form never shows it.

#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace qel::http {

class Secret {
 public:
  Secret() = default;
  explicit Secret(std::string value) : value_(std::move(value)) {}

  std::string_view expose() const noexcept { return value_; }
  bool empty() const noexcept { return value_.empty(); }

  friend bool operator==(const Secret&, const Secret&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Secret&) { return out << "** redacted **"; }

 private:
  std::string value_;
};

}  // namespace qel::http

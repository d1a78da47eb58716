#pragma once

// RcValue: the JSON-like tree of the reference-preserving trace form. Arrays and objects belong
// to exactly one parent; only texts are shared (with the Variable they came from).

#include <memory>
#include <variant>
#include <vector>

#include "core/types/decimal/decimal.h"
#include "core/types/support/object_map.h"
#include "core/types/support/shared_text.h"

namespace qel::types {

class RcValue;
using RcArray = std::vector<RcValue>;
using RcObject = ObjectMap<RcValue>;

enum class RcValueKind : std::uint8_t { Null, Bool, Number, String, Array, Object };

class RcValue {
 public:
  RcValue() noexcept = default;  // Null
  explicit RcValue(bool value) noexcept : payload_(value) {}
  explicit RcValue(Decimal value) noexcept : payload_(value) {}
  explicit RcValue(SharedTextPtr text) noexcept : payload_(std::move(text)) {}
  explicit RcValue(RcArray elements);
  explicit RcValue(RcObject members);

  RcValue(RcValue&&) noexcept = default;
  RcValue& operator=(RcValue&&) noexcept = default;
  RcValue(const RcValue&) = delete;
  RcValue& operator=(const RcValue&) = delete;
  ~RcValue();

  RcValueKind kind() const noexcept { return static_cast<RcValueKind>(payload_.index()); }

  const bool* as_bool() const noexcept { return std::get_if<bool>(&payload_); }
  const Decimal* as_number() const noexcept { return std::get_if<Decimal>(&payload_); }
  const SharedTextPtr* as_string() const noexcept {
    return std::get_if<SharedTextPtr>(&payload_);
  }
  const RcArray* as_array() const noexcept {
    const auto* held = std::get_if<std::unique_ptr<RcArray>>(&payload_);
    return held ? held->get() : nullptr;
  }
  const RcObject* as_object() const noexcept {
    const auto* held = std::get_if<std::unique_ptr<RcObject>>(&payload_);
    return held ? held->get() : nullptr;
  }

 private:
  std::variant<std::monostate, bool, Decimal, SharedTextPtr, std::unique_ptr<RcArray>,
               std::unique_ptr<RcObject>>
      payload_;
};

}  // namespace qel::types

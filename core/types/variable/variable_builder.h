#pragma once

// The JsonReader builder that makes Variables straight from JSON text (json_reader.h states the
// contract). Each container is allocated once at its final size, from stacks of pending elements
// and members, and repeated keys and short texts are shared, within a document (records of the
// same shape repeat every key) and from one document to the next. Both keep allocation, which
// dominates reading, to about one per container and one per new text.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <iterator>
#include <string_view>
#include <utility>

#include "core/types/json/json_reader.h"
#include "core/types/json/pending_stack.h"
#include "core/types/variable/variable.h"

namespace qel::types {

// "invalid number" for a number the number text rule cannot read.
std::expected<Variable, std::string_view> variable_from_parsed_number(const ParsedNumber& number);

// How an object's members are ordered: as the text writes them, or sorted by key in the byte
// order of JsonObject, as a Variable made from a JsonValue or JsonGraph has them. Either way a
// repeated key keeps its last value.
enum class MemberOrder : std::uint8_t { AsWritten, ByKey };

// The short texts a thread has read lately, shared by every builder on the thread.
SharedTextPtr recent_shared_text(std::string_view text);

template <MemberOrder Order>
class BasicVariableBuilder {
 public:
  using Value = Variable;
  struct Array {
    std::size_t base;
  };
  struct Object {
    std::size_t base;
  };

  Value null_value() { return Variable(); }
  Value bool_value(bool value) { return Variable(value); }
  std::expected<Value, std::string_view> number_value(const ParsedNumber& number) {
    return variable_from_parsed_number(number);
  }
  Value string_value(std::string_view text) { return Variable(recent_shared_text(text)); }

  Array begin_array() { return Array{pending_elements_->size()}; }
  void push(Array&, Value&& value) { pending_elements_->push_back(std::move(value)); }
  Value finish_array(Array&& array) {
    const auto first = pending_elements_->begin() + static_cast<std::ptrdiff_t>(array.base);
    VariableArray elements(std::make_move_iterator(first),
                           std::make_move_iterator(pending_elements_->end()));
    pending_elements_->erase(first, pending_elements_->end());
    return variable_from_array(std::move(elements));
  }

  Object begin_object() { return Object{pending_members_->size()}; }
  void insert(Object&, std::string_view key, Value&& value) {
    pending_members_->emplace_back(recent_shared_text(key), std::move(value));
  }
  Value finish_object(Object&& object) {
    const auto first = pending_members_->begin() + static_cast<std::ptrdiff_t>(object.base);
    const auto last = pending_members_->end();
    if constexpr (Order == MemberOrder::ByKey) {
      const auto key_less = [](const Member& a, const Member& b) {
        return a.first->view() < b.first->view();
      };
      // Stable, so that of equal keys the last one read is inserted last and wins.
      if (!std::is_sorted(first, last, key_less)) std::stable_sort(first, last, key_less);
    }
    VariableMap members;
    members.insert_moved(first, last);
    pending_members_->erase(first, last);
    return variable_from_map(std::move(members));
  }

 private:
  using Member = std::pair<SharedTextPtr, Variable>;

  PendingStack<Variable> pending_elements_;
  PendingStack<Member> pending_members_;
};

using VariableBuilder = BasicVariableBuilder<MemberOrder::AsWritten>;

}  // namespace qel::types

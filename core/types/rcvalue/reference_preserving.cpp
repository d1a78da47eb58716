/*
 * Writes a value so that repeated containers and texts are stored once and referred to by name. A
 * Serializer handles one root: discover() records containers and texts, count_occurrences() hands
 * counts from holders to what they hold, name_shared_values() gives out slots, and write() builds
 * the result while filling them. The steps share two identity maps and must run in that order, as
 * each relies on what the earlier ones left there.
 */
#include "core/types/rcvalue/reference_preserving.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/types/rcvalue/rcvalue_conversion.h"
#include "core/types/support/expected.h"
#include "core/types/support/stack_growth.h"

namespace qel::types {
namespace {

// Real indexes count up from 0, so a negative one cannot clash with a slot.
constexpr std::int64_t not_shared = -1;

// Sticks at the largest 64-bit value instead of wrapping. A chain in which each level holds the
// next one twice reaches 2^64 after 64 levels, and a wrap to 0 would make the most repeated value
// look unshared.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max()
                                                            : a + b;
}

struct Identity {
  const void* address = nullptr;  // the container, or the first-met text with this content
  std::uint64_t count = 0;
  std::int64_t index = not_shared;
};

// Counting works on the value as if fully expanded — a container met n times counts everything
// inside it n times — but walks each container once: it records the containers in topological
// order, then hands each container's occurrence count down to what it holds. Heavily shared
// values (a context flowing through every node of a trace) therefore cost linear time.
class Serializer {
 public:
  explicit Serializer(ReferenceSettings settings) : settings_(settings) {}

  std::expected<RcValue, JsonConversionError> run(const Variable& root) {
    discover(root);
    count_occurrences(root);
    name_shared_values();
    QEL_ASSIGN_OR_RETURN(RcValue written, write(root));
    RcObject form(2);
    // Without shared values the form has "$root" alone.
    if (!shared_values_.empty()) {
      RcArray refs;
      refs.reserve(shared_values_.size());
      // The slots are moved out only now, because write() fills them and checks them until it
      // returns.
      for (RcValue& slot : shared_values_) {
        refs.push_back(std::move(slot));
      }
      form.insert(shared_text("$refs"), RcValue(std::move(refs)));
    }
    form.insert(shared_text("$root"), std::move(written));
    return RcValue(std::move(form));
  }

 private:
  // --- pass 1 -------------------------------------------------------------------------------

  Identity& intern_text(const SharedTextPtr& text) {
    // The map key is a view into the first-met text, not a copy, so that text has to stay alive as
    // long as the map. A later text with equal content finds the same entry and leaves its address
    // alone.
    auto [at, inserted] = texts_.try_emplace(text->view());
    if (inserted) {
      at->second.address = text.get();
    }
    return at->second;
  }

  // The length limit holds for value texts only; keys go straight to intern_text(). With the
  // default of 5, "abcd" is passed over and "abcde" is entered.
  void note_value_text(const Variable& value) {
    if (const SharedTextPtr* text = value.as_string();
        text != nullptr && (*text)->size() >= settings_.min_text_length) {
      intern_text(*text);
    }
  }

  // The address serves as the identity, so two arrays with equal content count as two containers.
  // Null means that the value is neither an array nor an object.
  static const void* container_of(const Variable& value) {
    if (const ArrayPtr* array = value.as_array()) {
      return array->get();
    }
    if (const ObjectPtr* object = value.as_object()) {
      return object->get();
    }
    return nullptr;
  }

  // Depth first, each container once, meeting texts in the order the expanded walk first meets
  // them (so the first-met text of each content is the same one).
  void discover(const Variable& value) {
    note_value_text(value);
    const void* container = container_of(value);
    if (container == nullptr) {
      return;
    }
    if (!containers_.try_emplace(container, Identity{container, 0, not_shared}).second) {
      return;
    }
    with_stack_growth([&] {
      if (const ArrayPtr* array = value.as_array()) {
        auto elements = (*array)->read();
        for (const Variable& element : *elements) {
          discover(element);
        }
      } else {
        auto members = (*value.as_object())->read();
        for (const auto& [key, member] : *members) {
          intern_text(key);
          discover(member);
        }
      }
    });
    topological_order_.push_back(value);  // post-order; reversed below
  }

  void count_occurrences(const Variable& root) {
    // The root has no holder to pass it a count, so its single occurrence is set by hand.
    if (const SharedTextPtr* text = root.as_string();
        text != nullptr && (*text)->size() >= settings_.min_text_length) {
      intern_text(*text).count = 1;
    }
    if (const void* container = container_of(root)) {
      containers_.at(container).count = 1;
    }
    // Reversed post-order puts each holder before what it holds, so a count is complete before it
    // is handed down. For [x, x] with x = ["hello"] the order is root, x: the root passes 1 to x
    // twice, then x passes 2 to its text.
    std::reverse(topological_order_.begin(), topological_order_.end());
    for (const Variable& holder : topological_order_) {
      const std::uint64_t times = containers_.at(container_of(holder)).count;
      auto pass_down = [&](const Variable& inner) {
        if (const void* container = container_of(inner)) {
          Identity& identity = containers_.at(container);
          identity.count = saturating_add(identity.count, times);
        } else if (const SharedTextPtr* text = inner.as_string();
                   text != nullptr && (*text)->size() >= settings_.min_text_length) {
          Identity& identity = intern_text(*text);
          identity.count = saturating_add(identity.count, times);
        }
      };
      if (const ArrayPtr* array = holder.as_array()) {
        auto elements = (*array)->read();
        for (const Variable& element : *elements) {
          pass_down(element);
        }
      } else {
        auto members = (*holder.as_object())->read();
        for (const auto& [key, member] : *members) {
          Identity& key_identity = intern_text(key);
          key_identity.count = saturating_add(key_identity.count, times);
          pass_down(member);
        }
      }
    }
  }

  // Highest count first; equal counts by identity address, highest first.
  void name_shared_values() {
    // Pointers into both maps stay valid here, since no entry is added or erased while they are in
    // use.
    std::vector<Identity*> shared;
    for (auto& [address, identity] : containers_) {
      if (identity.count >= settings_.min_occurrences) {
        shared.push_back(&identity);
      }
    }
    for (auto& [content, identity] : texts_) {
      if (identity.count >= settings_.min_occurrences) {
        shared.push_back(&identity);
      }
    }
    std::sort(shared.begin(), shared.end(), [](const Identity* a, const Identity* b) {
      if (a->count != b->count) {
        return a->count > b->count;
      }
      // std::greater orders unrelated pointers totally, which the built-in operator does not
      // promise and std::sort needs. Ties rest on addresses, so their order can differ between
      // runs.
      return std::greater<const void*>()(a->address, b->address);
    });
    // One index serves as the slot in shared_values_, the flag in filled_ and the number in the
    // name, so the three vectors must keep the same length.
    reference_names_.reserve(shared.size());
    for (std::size_t i = 0; i < shared.size(); ++i) {
      shared[i]->index = static_cast<std::int64_t>(i);
      std::string name(1, '@');
      name += std::to_string(i);
      reference_names_.push_back(shared_text(name));
    }
    shared_values_.resize(shared.size());
    filled_.assign(shared.size(), false);
  }

  // --- pass 2 -------------------------------------------------------------------------------

  static SharedTextPtr escape_reference_text(const SharedTextPtr& text) {
    const std::string_view view = text->view();
    if (!view.empty() && view.front() == '@') {
      std::string escaped;
      escaped.reserve(view.size() + 1);
      escaped += '@';
      escaped += view;
      return shared_text(escaped);
    }
    return text;
  }

  // Looks up by content with no length limit, so a short value text also gets the name that an
  // equal key has earned.
  std::int64_t text_index(const SharedTextPtr& text) const {
    const auto at = texts_.find(text->view());
    return at == texts_.end() ? not_shared : at->second.index;
  }

  // A shared text fills its slot on first use and is replaced by its reference name.
  SharedTextPtr written_text(const SharedTextPtr& text) {
    const std::int64_t index = text_index(text);
    if (index == not_shared) {
      return escape_reference_text(text);
    }
    const auto slot = static_cast<std::size_t>(index);
    if (!filled_[slot]) {
      // The slot takes the escaped text, while the name returned below is not escaped.
      shared_values_[slot] = RcValue(escape_reference_text(text));
      filled_[slot] = true;
    }
    return reference_names_[slot];
  }

  std::expected<RcValue, JsonConversionError> write(const Variable& value) {
    if (const SharedTextPtr* text = value.as_string()) {
      return RcValue(written_text(*text));
    }
    const void* container = container_of(value);
    if (container == nullptr) {
      // Dynamic values also come this way, so they are converted anew at each place and get no
      // slot.
      return rc_value_from_variable(value);
    }
    const std::int64_t index = containers_.at(container).index;
    if (index != not_shared && filled_[static_cast<std::size_t>(index)]) {
      // Everything inside was written at the first occurrence; walking it again would only
      // build a tree to drop.
      return RcValue(reference_names_[static_cast<std::size_t>(index)]);
    }
    std::expected<RcValue, JsonConversionError> built =
        with_stack_growth([&] { return write_container(value); });
    // A failed build leaves its slot unfilled, and the error travels up to run().
    if (!built || index == not_shared) {
      return built;
    }
    const auto slot = static_cast<std::size_t>(index);
    shared_values_[slot] = std::move(*built);
    filled_[slot] = true;
    // Even the first place gets the name, so the container's body stands only in its slot.
    return RcValue(reference_names_[slot]);
  }

  std::expected<RcValue, JsonConversionError> write_container(const Variable& value) {
    if (const ArrayPtr* array = value.as_array()) {
      auto elements = (*array)->read();
      RcArray written;
      written.reserve(elements->size());
      for (const Variable& element : *elements) {
        QEL_ASSIGN_OR_RETURN(RcValue inner, write(element));
        written.push_back(std::move(inner));
      }
      return RcValue(std::move(written));
    }
    auto members = (*value.as_object())->read();
    RcObject written(members->size());
    for (const auto& [key, member] : *members) {
      // Written keys stay distinct: a literal key "@0" turns into "@@0" and cannot collide with
      // the name "@0" of another key.
      SharedTextPtr written_key = written_text(key);
      QEL_ASSIGN_OR_RETURN(RcValue inner, write(member));
      written.insert(std::move(written_key), std::move(inner));
    }
    return RcValue(std::move(written));
  }

  ReferenceSettings settings_;
  std::unordered_map<std::string_view, Identity> texts_;
  std::unordered_map<const void*, Identity> containers_;
  // Holds Variables rather than addresses, because count_occurrences() has to read the contents
  // again.
  std::vector<Variable> topological_order_;
  std::vector<SharedTextPtr> reference_names_;
  std::vector<RcValue> shared_values_;
  // Tells the first use of a slot, which must write it, from later ones, which need just the name.
  std::vector<bool> filled_;
};

}  // namespace

std::expected<RcValue, JsonConversionError> reference_preserving_serialize(const Variable& value) {
  return Serializer(ReferenceSettings{}).run(value);
}

}  // namespace qel::types

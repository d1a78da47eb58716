/*
 * Turns the kept members of one node into an alternative of DecisionNodeKind in two passes. The
 * first pass settles the tag and sets everything else aside; the second hands the content to the
 * reader of that kind, so the two members may come in either order and a tag error wins over a
 * content error. The tag is known only at run time while the content type is fixed at compile
 * time; a fold over the variant's indices joins the two.
 */
#include "core/types/decision/node_content_reader.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/types/decision/content_fields.h"

namespace qel::types {

namespace {

constexpr std::string_view untagged_function_content =
    "data did not match any variant of untagged enum FunctionNodeContent";

// The position of a name in decision_node_kind_tags is also the alternative's index in
// DecisionNodeKind, so the array and the variant must keep the same order. A string is matched as
// a name only: "5" is an unknown variant, while the number 5 picks the kind at index 5.
ContentRead<std::size_t> read_kind_tag(const UntypedValue& value) {
  if (const std::string* text = value.as_string()) {
    for (std::size_t index = 0; index < decision_node_kind_tags.size(); ++index) {
      if (decision_node_kind_tags[index] == *text) {
        return index;
      }
    }
    return content_error(json_unknown_variant_message(*text, decision_node_kind_tags));
  }
  if (const JsonNumber* number = value.as_number()) {
    // Only a plain integer: no sign, fraction or exponent, and within 64 bits.
    const std::string& digits = number->text();
    std::uint64_t index = 0;
    const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    // from_chars stops at the first character it cannot use, so 1.0 and 1e0 parse as 1 but leave
    // text behind, and 18446744073709551616 sets an error code. None of them is plain, so they end
    // as a wrong type, not as an index out of range.
    const bool plain = !digits.empty() && digits[0] != '-' && parsed.ec == std::errc() &&
                       parsed.ptr == digits.data() + digits.size();
    if (plain) {
      if (index < decision_node_kind_tags.size()) {
        return static_cast<std::size_t>(index);
      }
      return content_error(json_invalid_value_message(
          untyped_found_text(value),
          "variant index 0 <= i < " + std::to_string(decision_node_kind_tags.size())));
    }
  }
  return invalid_type(value, "variant identifier");
}

template <class Content>
ContentRead<Content> read_content(UntypedValue&& value) {
  if constexpr (std::is_same_v<Content, FunctionNodeContent>) {
    return read_function_node_content(std::move(value));
  } else {
    return read_record<Content>(value);
  }
}

// The content of the kind at `tag`, or of its default when the node gave none.
template <std::size_t... Index>
ContentRead<DecisionNodeKind> read_content_of_kind(std::size_t tag, UntypedValue* value,
                                                   std::index_sequence<Index...>) {
  // Stays the answer when the node gave no content and its kind demands one, since no branch below
  // then assigns it.
  ContentRead<DecisionNodeKind> kind = missing_field("content");
  const auto read_if = [&]<std::size_t I>(std::integral_constant<std::size_t, I>) {
    using Content = std::variant_alternative_t<I, DecisionNodeKind>;
    if (tag != I) {
      return false;
    }
    if (value != nullptr) {
      auto content = read_content<Content>(std::move(*value));
      if (content) {
        kind = DecisionNodeKind(std::in_place_index<I>, std::move(*content));
      } else {
        kind = std::unexpected(std::move(content.error()));
      }
    } else if constexpr (content_may_be_absent<Content>) {
      kind = DecisionNodeKind(std::in_place_index<I>);
    }
    return true;
  };
  (read_if(std::integral_constant<std::size_t, Index>{}) || ...);
  return kind;
}

ContentRead<DecisionNodeKind> read_content_of_kind(std::size_t tag, UntypedValue* value) {
  return read_content_of_kind(tag, value,
                              std::make_index_sequence<std::variant_size_v<DecisionNodeKind>>{});
}

}  // namespace

ContentRead<DecisionNodeKind> read_decision_node_kind(std::vector<UntypedMember>&& members) {
  std::optional<std::size_t> tag;
  // Pointers into members, which must not be resized until the second loop is done.
  std::vector<UntypedMember*> set_aside;
  set_aside.reserve(members.size());
  for (UntypedMember& member : members) {
    if (member.key != "type") {
      set_aside.push_back(&member);
      continue;
    }
    if (tag) {
      return duplicate_field("type");
    }
    auto read = read_kind_tag(member.value);
    if (!read) {
      return std::unexpected(std::move(read.error()));
    }
    tag = *read;
  }
  if (!tag) {
    return missing_field("type");
  }
  std::optional<DecisionNodeKind> kind;
  for (UntypedMember* member : set_aside) {
    if (member->key != "content") {
      continue;
    }
    // The first content has been read by the time a second turns up, so an error in the first is
    // reported instead of the duplicate.
    if (kind) {
      return duplicate_field("content");
    }
    auto read = read_content_of_kind(*tag, &member->value);
    if (!read) {
      return read;
    }
    kind = std::move(*read);
  }
  if (kind) {
    return std::move(*kind);
  }
  return read_content_of_kind(*tag, nullptr);
}

ContentRead<FunctionNodeContent> read_function_node_content(UntypedValue&& value) {
  // A string can only be version 1: the object and array forms of version 2 never take one.
  if (std::string* source = value.as_string()) {
    FunctionNodeContent content;
    content.version.emplace<SharedString>(std::move(*source));
    return content;
  }
  if (value.as_members() != nullptr || value.as_elements() != nullptr) {
    // The error of this attempt is dropped: a missing source and a wrong omitNodes both end in the
    // untagged message. The value may be partly emptied by then, so nothing reads it again.
    auto version2 = read_record<FunctionContent>(value);
    if (version2) {
      FunctionNodeContent content;
      content.version.emplace<FunctionContent>(std::move(*version2));
      return content;
    }
  }
  return content_error(std::string(untagged_function_content));
}

}  // namespace qel::types

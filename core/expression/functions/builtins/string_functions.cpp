// len, contains, upper, lower, trim, startsWith, endsWith and split. Texts are compared and
// measured in bytes; only split by an empty separator and the case mappings look at characters.

#include <string>
#include <string_view>

#include "core/expression/functions/builtins/arguments.h"
#include "core/expression/functions/builtins/builtin_support.h"
#include "core/expression/functions/builtins/builtins.h"
#include "core/expression/functions/builtins/substring_search.h"
#include "core/expression/functions/builtins/unicode_text.h"

namespace qel::expression::builtins {

namespace {

using types::Variable;
using types::VariableKind;

// The membership rule of contains: scalars by value, containers and dynamic values never.
bool contains_element_equals(const Variable& element, const Variable& wanted) {
  // A difference in kind settles it, so 1 is not found as "1". It also makes the dereferences
  // below valid, since both sides then answer the same accessor.
  if (element.kind() != wanted.kind()) {
    return false;
  }
  switch (element.kind()) {
    case VariableKind::Null: return true;
    case VariableKind::Bool: return *element.as_bool() == *wanted.as_bool();
    case VariableKind::Number: return *element.as_number() == *wanted.as_number();
    case VariableKind::String: return *element.string_view() == *wanted.string_view();
    // Holds even when both sides are the very same array, so a nested list cannot be found in its
    // parent.
    case VariableKind::Array:
    case VariableKind::Object:
    case VariableKind::Dynamic: return false;
  }
  // Reached only if kind() holds a value outside the cases above. With no default label, a
  // compiler can still warn when a new kind is left out.
  return false;
}

// Passes an argument error on unchanged and otherwise builds a new text from the result. What
// transform returns lives until variable_from_str has finished, so it may be a temporary.
template <class Transform>
FunctionResult map_text(Arguments arguments, Transform transform) {
  const ArgumentResult<std::string_view> text = string_argument(arguments, 0);
  if (!text) {
    return std::unexpected(text.error());
  }
  return types::variable_from_str(transform(*text));
}

// Checks argument 0 before argument 1, so when both are wrong the first is the one reported.
template <class Test>
FunctionResult test_texts(Arguments arguments, Test test) {
  const ArgumentResult<std::string_view> text = string_argument(arguments, 0);
  if (!text) {
    return std::unexpected(text.error());
  }
  const ArgumentResult<std::string_view> part = string_argument(arguments, 1);
  if (!part) {
    return std::unexpected(part.error());
  }
  return Variable(test(*text, *part));
}

}  // namespace

// Asks just for the presence of an argument and then tries the kinds in turn, so a missing
// argument and one without a length give different errors. Further arguments are ignored.
FunctionResult len(Arguments arguments) {
  const ArgumentResult<const Variable*> value = any_argument(arguments, 0);
  if (!value) {
    return std::unexpected(value.error());
  }
  if (const std::optional<std::string_view> text = (*value)->string_view()) {
    return count_variable(text->size());
  }
  if (const types::ArrayPtr* array = (*value)->as_array()) {
    return count_variable((*array)->read()->size());
  }
  return failure("Cannot determine len of type " + std::string(types::variable_type_name(**value)));
}

// The first argument decides the path: an array accepts a wanted value of any kind, a text needs
// another text. Both arguments are fetched first, so a missing second one is reported whatever the
// first is.
FunctionResult contains(Arguments arguments) {
  const ArgumentResult<const Variable*> haystack = any_argument(arguments, 0);
  if (!haystack) {
    return std::unexpected(haystack.error());
  }
  const ArgumentResult<const Variable*> wanted = any_argument(arguments, 1);
  if (!wanted) {
    return std::unexpected(wanted.error());
  }
  if (const types::ArrayPtr* array = (*haystack)->as_array()) {
    const auto elements = (*array)->read();
    for (const Variable& element : *elements) {
      if (contains_element_equals(element, **wanted)) {
        return Variable(true);
      }
    }
    return Variable(false);
  }
  const std::optional<std::string_view> text = (*haystack)->string_view();
  const std::optional<std::string_view> part = (*wanted)->string_view();
  if (text && part) {
    // An empty part is found at position 0, so every text contains it.
    return Variable(SubstringSearch(*part).find(*text) != SubstringSearch::npos);
  }
  return failure("Cannot determine contains for type " +
                 std::string(types::variable_type_name(**haystack)) + " and " +
                 std::string(types::variable_type_name(**wanted)));
}

FunctionResult upper(Arguments arguments) { return map_text(arguments, upper_case); }

FunctionResult lower(Arguments arguments) { return map_text(arguments, lower_case); }

FunctionResult trim(Arguments arguments) {
  const ArgumentResult<std::string_view> text = string_argument(arguments, 0);
  if (!text) {
    return std::unexpected(text.error());
  }
  // A view into the argument's text, shortened at its ends alone; equal sizes therefore mean equal
  // text.
  const std::string_view trimmed = trim_white_space(*text);
  // Nothing to cut: the same shared text, neither copied nor charged again.
  if (trimmed.size() == text->size()) {
    return arguments[0];
  }
  return types::variable_from_str(trimmed);
}

FunctionResult starts_with(Arguments arguments) {
  return test_texts(arguments, [](std::string_view text, std::string_view prefix) {
    return text.starts_with(prefix);
  });
}

FunctionResult ends_with(Arguments arguments) {
  return test_texts(arguments, [](std::string_view text, std::string_view suffix) {
    return text.ends_with(suffix);
  });
}

FunctionResult split(Arguments arguments) {
  const ArgumentResult<std::string_view> text = string_argument(arguments, 0);
  if (!text) {
    return std::unexpected(text.error());
  }
  const ArgumentResult<std::string_view> separator = string_argument(arguments, 1);
  if (!separator) {
    return std::unexpected(separator.error());
  }
  types::VariableArray parts;
  // An empty separator needs its own path: the search below would find it at start each time,
  // start would not advance, and the loop would not end.
  if (separator->empty()) {
    // Every character on its own, between an empty first and an empty last part.
    parts.reserve(text->size() + 2);
    parts.push_back(types::variable_from_str(""));
    for (std::size_t at = 0; at < text->size();) {
      // The size is in bytes, so é is cut out whole as two. The byte count reserved above is an
      // upper bound on the characters.
      const std::size_t size = decode_utf8(*text, at).size;
      parts.push_back(types::variable_from_str(text->substr(at, size)));
      at += size;
    }
    parts.push_back(types::variable_from_str(""));
    return types::variable_from_array(std::move(parts));
  }
  // Built once and used for every hit, so the separator is prepared a single time.
  const SubstringSearch search(*separator);
  std::size_t start = 0;
  // In "a,,b" the hits are at 1 and 2, which gives "a" and "", and the rest "b" follows after the
  // loop.
  for (std::size_t hit = search.find(*text); hit != SubstringSearch::npos;
       hit = search.find(*text, start)) {
    parts.push_back(types::variable_from_str(text->substr(start, hit - start)));
    // Continues behind the separator, so hits do not overlap: "aaa" by "aa" hits at 0, finds
    // nothing from 2 on, and leaves "" and "a".
    start = hit + separator->size();
  }
  // There is always one part more than there are hits. After a trailing separator start equals the
  // text's size, which substr accepts and answers with an empty text.
  parts.push_back(types::variable_from_str(text->substr(start)));
  return types::variable_from_array(std::move(parts));
}

}  // namespace qel::expression::builtins

/*
 * Reads one value of a call by its index and hands it out in the wanted form, or fails with a text
 * built by argument_error. Absence is decided by the index alone and the kind only afterwards. The
 * required forms for texts, numbers, arrays and objects rest on an optional read: a mismatch
 * passes through unchanged, while an absent value becomes the "missing" failure.
 */
#include "core/expression/functions/builtins/arguments.h"

#include <charconv>
#include <string>

#include "core/expression/vm/date/vm_date.h"
#include "core/types/support/expected.h"

namespace qel::expression {

namespace {

using types::Variable;

// The suffixes of one kind: the first when the call has no argument at the index, the second
// when the argument is of another kind.
struct KindTexts {
  std::string_view missing;
  std::string_view mismatched;
};

// Each suffix starts with a space because argument_error appends it straight after the digits.
constexpr KindTexts string_texts{" position is not a valid string", " is not a string"};
constexpr KindTexts number_texts{" position is not a valid number", " is not a number"};
// "a array" and "a object" are the texts callers already match on.
constexpr KindTexts array_texts{" position is not a valid array", " is not a array"};
constexpr KindTexts object_texts{" position is not a valid object", " is not a object"};

// The optional form of a typed accessor: nothing when absent, the payload when the argument is of
// the wanted kind, else the mismatch failure.
template <class Payload, class Read>
ArgumentResult<std::optional<Payload>> optional_of_kind(Arguments arguments, std::size_t index,
                                                        const KindTexts& texts, Read read) {
  if (index >= arguments.size()) {
    return std::nullopt;
  }
  // The read callback returns a pointer to the payload inside the argument, or null for another
  // kind. The payload is copied out, which for an array or object means one more handle to the
  // same container.
  if (const auto* payload = read(arguments[index])) {
    return std::optional<Payload>(*payload);
  }
  return std::unexpected(argument_error(index, texts.mismatched));
}

// With the single argument "5", number_argument fails at index 0 with "Argument on 0 is not a
// number" and at index 1 with "Argument on 1 position is not a valid number".
template <class Payload, class Read>
ArgumentResult<Payload> required_of_kind(Arguments arguments, std::size_t index,
                                         const KindTexts& texts, Read read) {
  QEL_ASSIGN_OR_RETURN(std::optional<Payload> value,
                       optional_of_kind<Payload>(arguments, index, texts, read));
  if (!value) {
    return std::unexpected(argument_error(index, texts.missing));
  }
  // Moving out of the local optional passes a shared handle on without making another one.
  return std::move(*value);
}

}  // namespace

FunctionError argument_error(std::size_t index, std::string_view suffix) {
  // A 64-bit index has at most 20 digits, so the buffer cannot run out and the error code of
  // to_chars needs no check.
  char digits[24];
  const auto written = std::to_chars(digits, digits + sizeof digits, index);
  std::string message = "Argument on ";
  // to_chars writes no terminating zero, so the end of the digits has to come from written.ptr.
  message.append(digits, written.ptr);
  message += suffix;
  return FunctionError{std::move(message)};
}

// A Null argument succeeds here, since only the index is checked. The pointer leads into the
// call's own values and must not outlive them.
ArgumentResult<const Variable*> any_argument(Arguments arguments, std::size_t index) {
  if (index >= arguments.size()) {
    return std::unexpected(argument_error(index, " position out of bounds"));
  }
  return &arguments[index];
}

// Does not go through optional_of_kind, because string_view() yields an optional view by value
// where that template expects a pointer.
ArgumentResult<std::optional<std::string_view>> optional_string_argument(Arguments arguments,
                                                                         std::size_t index) {
  if (index >= arguments.size()) {
    return std::nullopt;
  }
  if (const std::optional<std::string_view> text = arguments[index].string_view()) {
    return text;
  }
  return std::unexpected(argument_error(index, string_texts.mismatched));
}

// Same two steps as required_of_kind, written out for the borrowed view.
ArgumentResult<std::string_view> string_argument(Arguments arguments, std::size_t index) {
  QEL_ASSIGN_OR_RETURN(std::optional<std::string_view> text,
                       optional_string_argument(arguments, index));
  if (!text) {
    return std::unexpected(argument_error(index, string_texts.missing));
  }
  return *text;
}

ArgumentResult<std::optional<types::Decimal>> optional_number_argument(Arguments arguments,
                                                                       std::size_t index) {
  return optional_of_kind<types::Decimal>(arguments, index, number_texts,
                                          [](const Variable& value) { return value.as_number(); });
}

ArgumentResult<types::Decimal> number_argument(Arguments arguments, std::size_t index) {
  return required_of_kind<types::Decimal>(arguments, index, number_texts,
                                          [](const Variable& value) { return value.as_number(); });
}

ArgumentResult<types::ArrayPtr> array_argument(Arguments arguments, std::size_t index) {
  return required_of_kind<types::ArrayPtr>(arguments, index, array_texts,
                                           [](const Variable& value) { return value.as_array(); });
}

ArgumentResult<types::ObjectPtr> object_argument(Arguments arguments, std::size_t index) {
  return required_of_kind<types::ObjectPtr>(
      arguments, index, object_texts, [](const Variable& value) { return value.as_object(); });
}

// An index past the end and a value that is not a date both fall through to the same failure, so
// the message does not tell them apart.
ArgumentResult<const VmDate*> date_argument(Arguments arguments, std::size_t index) {
  if (index < arguments.size()) {
    if (const VmDate* date = variable_as_date(arguments[index])) {
      return date;
    }
  }
  return std::unexpected(argument_error(index, " position is not a valid dynamic"));
}

}  // namespace qel::expression

#pragma once

// The errors of the virtual machine. A failing opcode reports its name and what went wrong; the
// out-of-bounds variants carry a listing of the bytecode or the stack for diagnostics, which only
// the debug text shows.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace qel::expression {

struct OpcodeErr {
  std::string opcode;
  std::string message;
  friend bool operator==(const OpcodeErr&, const OpcodeErr&) = default;
};

struct OpcodeOutOfBounds {
  std::uint64_t index;
  std::string bytecode;
  friend bool operator==(const OpcodeOutOfBounds&, const OpcodeOutOfBounds&) = default;
};

struct StackOutOfBounds {
  std::string stack;
  friend bool operator==(const StackOutOfBounds&, const StackOutOfBounds&) = default;
};

// Part of the error's vocabulary for callers that convert dates; no opcode produces it.
struct ParseDateTimeErr {
  std::string timestamp;
  friend bool operator==(const ParseDateTimeErr&, const ParseDateTimeErr&) = default;
};

// Part of the error's vocabulary; no opcode produces it.
struct NumberConversionError {
  friend bool operator==(const NumberConversionError&, const NumberConversionError&) = default;
};

using VMError = std::variant<OpcodeErr, OpcodeOutOfBounds, StackOutOfBounds, ParseDateTimeErr,
                             NumberConversionError>;

inline VMError opcode_error(std::string_view opcode, std::string_view message) {
  return OpcodeErr{std::string(opcode), std::string(message)};
}

// "Opcode {opcode}: {message}", "Opcode out of bounds", "Stack out of bounds", "Failed to parse
// date time", "Number conversion error".
std::string vm_error_text(const VMError& error);

// The variant name with its fields, OpcodeErr { opcode: "Compare", message: "Unsupported type" };
// the alternate form puts each field on a line of its own.
std::string vm_error_debug_text(const VMError& error, bool alternate = false);

}  // namespace qel::expression

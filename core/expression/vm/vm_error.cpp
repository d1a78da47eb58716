/*
 * Turns a VMError into text in two ways, by a std::visit with one lambda per alternative.
 * vm_error_text gives the short message and leaves out the listings, the index and the timestamp.
 * vm_error_debug_text collects the fields of the alternative as Field values and passes them to
 * structured, which lays them out on one line or one to a line. Since neither visit has a
 * catch-all, a new alternative in VMError needs a lambda in both.
 */
#include "core/expression/vm/vm_error.h"

#include <span>
#include <utility>

#include "core/types/json/json_writer.h"
#include "core/types/support/expected.h"

namespace qel::expression {

namespace {

using support::Overloaded;

struct Field {
  std::string_view name;
  std::string value;  // already in its debug form
};

std::string quoted(std::string_view text) {
  std::string out;
  types::append_json_string(out, text);
  return out;
}

// Field values are copied in as they stand, so text must already have gone through quoted. With no
// fields the bare name comes back, without braces.
std::string structured(std::string_view name, std::span<const Field> fields, bool alternate) {
  std::string out(name);
  if (fields.empty()) return out;
  out += alternate ? " {\n" : " { ";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (alternate) {
      out += "    ";
    } else if (i != 0) {
      out += ", ";
    }
    out += fields[i].name;
    out += ": ";
    out += fields[i].value;
    // The last field gets its comma and newline too, so the closing brace starts a line of its
    // own.
    if (alternate) out += ",\n";
  }
  out += alternate ? "}" : " }";
  return out;
}

}  // namespace

std::string vm_error_text(const VMError& error) {
  // std::visit needs the same return type from each lambda, hence the std::string around the bare
  // literals.
  return std::visit(
      Overloaded{
          [](const OpcodeErr& e) { return "Opcode " + e.opcode + ": " + e.message; },
          [](const OpcodeOutOfBounds&) { return std::string("Opcode out of bounds"); },
          [](const StackOutOfBounds&) { return std::string("Stack out of bounds"); },
          [](const ParseDateTimeErr&) { return std::string("Failed to parse date time"); },
          [](const NumberConversionError&) { return std::string("Number conversion error"); },
      },
      error);
}

std::string vm_error_debug_text(const VMError& error, bool alternate) {
  return std::visit(
      Overloaded{
          [&](const OpcodeErr& e) {
            const Field fields[] = {{"opcode", quoted(e.opcode)}, {"message", quoted(e.message)}};
            return structured("OpcodeErr", fields, alternate);
          },
          [&](const OpcodeOutOfBounds& e) {
            // The index is a number and stays without quotes, unlike the listing beside it.
            const Field fields[] = {{"index", std::to_string(e.index)},
                                    {"bytecode", quoted(e.bytecode)}};
            return structured("OpcodeOutOfBounds", fields, alternate);
          },
          [&](const StackOutOfBounds& e) {
            const Field fields[] = {{"stack", quoted(e.stack)}};
            return structured("StackOutOfBounds", fields, alternate);
          },
          [&](const ParseDateTimeErr& e) {
            const Field fields[] = {{"timestamp", quoted(e.timestamp)}};
            return structured("ParseDateTimeErr", fields, alternate);
          },
          [&](const NumberConversionError&) { return std::string("NumberConversionError"); },
      },
      error);
}

}  // namespace qel::expression

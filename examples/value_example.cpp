// Reads an order as a JSON context, prices it with exact decimals and prints the result in each
// trace form.
//
//   value_example <context.json>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "core/types/json/json_writer.h"
#include "core/types/variable/dotted_path.h"
#include "core/types/variable/trace_mode.h"
#include "core/types/variable/variable.h"
#include "core/types/variable/variable_json_reader.h"

namespace {

using namespace qel::types;

// A path that is not found and a value that is not a number give the same empty result. The
// callers replace it with a default Decimal, so neither case is reported as an error.
std::optional<Decimal> number_at(const Variable& root, std::string_view path) {
  std::optional<Variable> found = variable_dot_get(root, path);
  if (!found || !found->is_number()) {
    return std::nullopt;
  }
  // The is_number check above makes this dereference valid. The number is returned by value
  // because `found` ends with the function.
  return *found->as_number();
}

// Adds up quantity times price: lines of 2 at 5 and 3 at 4 give 10, then 10 + 12 = 22. The first
// failing operation ends the sum and its error is returned.
std::expected<Decimal, DecimalError> price_lines(const Variable& lines) {
  Decimal subtotal;
  const ArrayPtr* list = lines.as_array();
  // An order without "lines" arrives here as a default Variable, so it gets the starting subtotal
  // and no error.
  if (list == nullptr) {
    return subtotal;
  }
  // Kept in a variable so that the elements stay readable for the whole loop, which refers to them
  // without copying.
  auto elements = (*list)->read();
  for (const Variable& line : *elements) {
    const Decimal quantity = number_at(line, "quantity").value_or(Decimal());
    const Decimal price = number_at(line, "price").value_or(Decimal());
    auto amount = quantity.multiply(price);
    if (!amount) {
      return amount;
    }
    auto sum = subtotal.add(*amount);
    if (!sum) {
      return sum;
    }
    subtotal = *sum;
  }
  return subtotal;
}

// {"customer": ..., "totals": {"subtotal", "discount", "tax", "total"}}
std::expected<Variable, DecimalError> price_order(const Variable& context) {
  // Rates are fractions, and tax is taken after the discount. With a subtotal of 100, a discount
  // rate of 0.1 and a tax rate of 0.2, the discount is 10, the net 90, the tax 18 and the total
  // 108.
  const Decimal discount_rate = number_at(context, "discountRate").value_or(Decimal());
  const Decimal tax_rate = number_at(context, "taxRate").value_or(Decimal());

  auto subtotal = price_lines(variable_dot_get(context, "lines").value_or(Variable()));
  if (!subtotal) {
    // The error is wrapped again because the value type changes here from Decimal to Variable.
    return std::unexpected(subtotal.error());
  }
  auto discount = subtotal->multiply(discount_rate);
  if (!discount) {
    return std::unexpected(discount.error());
  }
  auto net = subtotal->subtract(*discount);
  if (!net) {
    return std::unexpected(net.error());
  }
  auto tax = net->multiply(tax_rate);
  if (!tax) {
    return std::unexpected(tax.error());
  }
  auto gross = net->add(*tax);
  if (!gross) {
    return std::unexpected(gross.error());
  }

  // Building starts after the last calculation that can fail, so a half-filled result is not
  // returned.
  Variable result = variable_empty_object();
  variable_dot_insert(result, "customer", variable_dot_get(context, "customer").value_or(Variable()));
  // The result has no "totals" yet, so this first dotted insert has to create it, and the next
  // three add to it.
  variable_dot_insert(result, "totals.subtotal", Variable(*subtotal));
  variable_dot_insert(result, "totals.discount", Variable(*discount));
  variable_dot_insert(result, "totals.tax", Variable(*tax));
  variable_dot_insert(result, "totals.total", Variable(*gross));
  return result;
}

std::string json_text(const JsonValue& value) {
  std::string text;
  write_json_text(value, text);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  // Exit code 2 marks wrong usage, and 1 marks a file that cannot be opened, a bad context or
  // failed arithmetic.
  if (argc != 2) {
    std::cerr << "usage: value_example <context.json>\n";
    return 2;
  }
  // Binary mode hands the bytes to the JSON reader without newline translation.
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    std::cerr << "cannot open " << argv[1] << "\n";
    return 1;
  }
  std::stringstream content;
  content << file.rdbuf();

  auto context = variable_from_json_document(content.str());
  if (!context) {
    std::cerr << "bad context: " << context.error().display() << "\n";
    return 1;
  }

  auto total = price_order(*context);
  if (!total) {
    std::cerr << "arithmetic failed: " << decimal_error_text(total.error()) << "\n";
    return 1;
  }

  // The trace of a decision repeats its context; two entries holding the same customer show what
  // the reference-preserving form saves.
  Variable trace = variable_empty_object();
  // Both values are copied in, not moved, because *total is printed again below.
  variable_dot_insert(trace, "input", *context);
  variable_dot_insert(trace, "output", *total);

  // The first three forms print the result alone. The reference forms print the whole trace, where
  // the customer appears under both input and output.
  std::cout << "display text:     " << variable_display_text(*total) << "\n";
  std::cout << "JSON value:       " << json_text(serialize_by_trace_mode(TraceMode::Default, *total))
            << "\n";
  std::cout << "string trace:     " << json_text(serialize_by_trace_mode(TraceMode::String, *total))
            << "\n";
  std::cout << "reference trace:  "
            << json_text(serialize_by_trace_mode(TraceMode::Reference, trace)) << "\n";
  std::cout << "reference string: "
            << json_text(serialize_by_trace_mode(TraceMode::ReferenceString, trace)) << "\n";
  return 0;
}

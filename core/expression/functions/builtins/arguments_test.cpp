/*
 * Checks the argument accessors in two ways. A table covers which calls succeed and the exact
 * failure texts: read_with picks an accessor by name and reduces its result to one word or the
 * message. The remaining tests look at the payloads themselves, using hand-built dynamic values
 * for dates and comparing addresses to show that texts and containers are not copied.
 */
#include "core/expression/functions/builtins/arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/expression/functions/builtins/builtin_test_support.h"
#include "core/expression/vm/date/date_test_support.h"

namespace qel::expression {
namespace {

using testing::arguments_of;
using types::Variable;

// A dynamic value that is not a date, standing in for an interval.
class OtherDynamic final : public types::DynamicVariable {
 public:
  void display(std::string& out) const override { out += "[1..2]"; }
  std::string_view type_name() const override { return "interval"; }
  types::JsonValue to_value() const override { return types::JsonValue(); }
};

// Drops the value on success, so accessors with different result types can share one table of
// texts.
template <class T>
std::string error_of(const ArgumentResult<T>& result) {
  return result ? "ok" : result.error().message;
}

// The arguments are the text of a JSON array whose outer brackets are the argument list: "[[1,
// 2]]" is one argument, an array, and "[1, 2]" is two numbers.
struct AccessorCase {
  const char* accessor;
  const char* arguments;
  std::size_t index;
  const char* expected;  // "ok", "none" (an optional that is absent) or the error message
};

std::string read_with(std::string_view accessor, Arguments arguments, std::size_t index) {
  if (accessor == "any") return error_of(any_argument(arguments, index));
  if (accessor == "string") return error_of(string_argument(arguments, index));
  if (accessor == "number") return error_of(number_argument(arguments, index));
  if (accessor == "array") return error_of(array_argument(arguments, index));
  if (accessor == "object") return error_of(object_argument(arguments, index));
  if (accessor == "date") return error_of(date_argument(arguments, index));
  if (accessor == "optional string") {
    const auto read = optional_string_argument(arguments, index);
    // Two layers are unpacked here: the outer one tells failure from success, the inner one
    // whether an argument was there. Index 1 of ["a"] gives "none", while index 1 of ["a", 5]
    // gives the message.
    return !read ? read.error().message : *read ? "ok" : "none";
  }
  if (accessor == "optional number") {
    const auto read = optional_number_argument(arguments, index);
    return !read ? read.error().message : *read ? "ok" : "none";
  }
  // ADD_FAILURE records the failure but does not leave the function, so a return value is still
  // needed after it.
  ADD_FAILURE() << "unknown accessor " << accessor;
  return "";
}

TEST(ArgumentAccessors, MessagesNameThePosition) {
  // Most accessors have a row for an index past the end and one for a wrong kind, as the two texts
  // differ. The last row reads index 10 to cover a position of two digits.
  const AccessorCase cases[] = {
      {"any", "[]", 0, "Argument on 0 position out of bounds"},
      {"any", "[null]", 0, "ok"},
      {"string", R"j(["a"])j", 0, "ok"},
      {"string", R"j(["a"])j", 1, "Argument on 1 position is not a valid string"},
      {"string", "[5]", 0, "Argument on 0 is not a string"},
      {"string", "[null]", 0, "Argument on 0 is not a string"},
      {"number", "[5]", 0, "ok"},
      {"number", R"j(["5"])j", 0, "Argument on 0 is not a number"},
      {"number", "[]", 0, "Argument on 0 position is not a valid number"},
      {"array", "[[]]", 0, "ok"},
      {"array", "[]", 0, "Argument on 0 position is not a valid array"},
      {"array", "[{}]", 0, "Argument on 0 is not a array"},
      {"object", "[{}]", 0, "ok"},
      {"object", "[]", 0, "Argument on 0 position is not a valid object"},
      {"object", "[[1, 2]]", 0, "Argument on 0 is not a object"},
      {"optional string", R"j(["a"])j", 1, "none"},
      {"optional string", R"j(["a", "b"])j", 1, "ok"},
      {"optional string", R"j(["a", 5])j", 1, "Argument on 1 is not a string"},
      {"optional string", R"j(["a", null])j", 1, "Argument on 1 is not a string"},
      {"optional number", "[1]", 1, "none"},
      {"optional number", "[1, 2]", 1, "ok"},
      {"optional number", R"j([1, "2"])j", 1, "Argument on 1 is not a number"},
      {"date", "[]", 0, "Argument on 0 position is not a valid dynamic"},
      {"date", R"j(["2024-01-01"])j", 0, "Argument on 0 position is not a valid dynamic"},
      {"string", "[0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10]", 10, "Argument on 10 is not a string"},
  };
  for (const AccessorCase& row : cases) {
    SCOPED_TRACE(std::string(row.accessor) + " " + row.arguments);
    const std::vector<Variable> arguments = arguments_of(row.arguments);
    EXPECT_EQ(read_with(row.accessor, arguments, row.index), row.expected);
  }
}

// Both values are dynamic, so the second one shows that being dynamic is not enough to be accepted
// as a date.
TEST(ArgumentAccessors, DateArgumentWantsADateInsideADynamic) {
  const std::vector<Variable> values{
      date_variable(VmDate::at(testing::instant_of("2024-01-01T00:00:00Z"), TimeZone::utc())),
      Variable(types::make_dynamic<OtherDynamic>())};
  const ArgumentResult<const VmDate*> date = date_argument(values, 0);
  // Stops the test on failure, because the next line dereferences the result.
  ASSERT_TRUE(date.has_value());
  EXPECT_EQ((*date)->display_text(), "2024-01-01T00:00:00Z");
  EXPECT_EQ(error_of(date_argument(values, 1)), "Argument on 1 position is not a valid dynamic");
}

TEST(ArgumentAccessors, HandOutTheArgumentsOwnPayloads) {
  const std::vector<Variable> values = arguments_of(R"j(["text", [1], {"a": 1}, 1.50])j");
  // Compares the addresses of the characters, so a copy with equal text would fail.
  EXPECT_EQ(string_argument(values, 0)->data(), values[0].string_view()->data());
  // The handle is a new one, but it must lead to the same container; the object below is checked
  // likewise.
  EXPECT_EQ(array_argument(values, 1)->get(), values[1].as_array()->get());
  EXPECT_EQ(object_argument(values, 2)->get(), values[2].as_object()->get());
  // A number is handed out by value, so its text is compared instead, which also shows that the
  // scale of 1.50 survives.
  EXPECT_EQ(number_argument(values, 3)->display_text(), "1.50");
  EXPECT_EQ(*any_argument(values, 3), &values[3]);
}

}  // namespace
}  // namespace qel::expression

#include "bindings/nodejs/src/binding/context_text.h"

#include <array>
#include <charconv>
#include <string_view>
#include <system_error>
#include <utility>

#include "bindings/nodejs/src/binding/number_text.h"
#include "core/types/json/json_reader.h"
#include "core/types/variable/json_conversion.h"
#include "core/types/variable/variable_builder.h"

namespace qel::bindings {
namespace {

using types::JsonGraph;
using types::JsonValue;

// Builds the graph the text describes. A repeated container is written as null at each later
// place; there the builder hands back the container opened first instead of a new null.
class GraphBuilder {
 public:
  using Value = JsonGraph::Index;
  struct Array {
    Value at;
    std::vector<Value> elements;
  };
  struct Object {
    Value at;
    std::vector<JsonGraph::Member> members;
  };

  GraphBuilder(const std::vector<ContextText::Repeat>& repeats, WholeNumbers whole) noexcept
      : repeats_(repeats), whole_(whole) {}

  JsonGraph take_graph() && { return std::move(graph_); }
  // False when a repeat named a container the text had not opened before it.
  bool consistent() const noexcept { return consistent_ && next_repeat_ == repeats_.size(); }

  Value null_value() {
    if (next_repeat_ < repeats_.size() && repeats_[next_repeat_].place == written_) {
      const std::uint64_t number = repeats_[next_repeat_++].container;
      ++written_;
      if (number < containers_.size()) return containers_[number];
      consistent_ = false;
      return graph_.add_scalar(JsonValue());
    }
    ++written_;
    return graph_.add_scalar(JsonValue());
  }
  Value bool_value(bool flag) {
    ++written_;
    return graph_.add_scalar(JsonValue(flag));
  }
  // Whole numbers within the 32-bit ranges come as integers; every other number is read back
  // into its double, so that its text is exactly what the double gives (json_number_from_double).
  std::expected<Value, std::string_view> number_value(const types::ParsedNumber& number) {
    ++written_;
    using Kind = types::ParsedNumber::Kind;
    if (number.kind == Kind::Unsigned && number.unsigned_value <= 4294967295u) {
      return graph_.add_scalar(JsonValue(types::JsonNumber::from_unsigned(number.unsigned_value)));
    }
    if (number.kind == Kind::Signed && number.signed_value >= -2147483648LL) {
      return graph_.add_scalar(JsonValue(types::JsonNumber::from_signed(number.signed_value)));
    }
    double value = 0;
    const char* const end = number.text.data() + number.text.size();
    const auto [next, ec] = std::from_chars(number.text.data(), end, value);
    if (ec != std::errc{} || next != end) return std::unexpected(std::string_view("invalid number"));
    auto json = whole_ == WholeNumbers::FloatingPoint ? floating_json_number_from_double(value)
                                                      : json_number_from_double(value);
    if (!json) return std::unexpected(std::string_view("invalid number"));
    return graph_.add_scalar(JsonValue(std::move(*json)));
  }
  Value string_value(std::string_view text) {
    ++written_;
    return graph_.add_scalar(JsonValue(std::string(text)));
  }
  Array begin_array() { return Array{open_container(), {}}; }
  void push(Array& array, Value&& value) { array.elements.push_back(value); }
  Value finish_array(Array&& array) {
    graph_.set_array(array.at, std::move(array.elements));
    return array.at;
  }
  Object begin_object() { return Object{open_container(), {}}; }
  void insert(Object& object, std::string_view key, Value&& value) {
    object.members.push_back(JsonGraph::Member{std::string(key), value});
  }
  Value finish_object(Object&& object) {
    graph_.set_object(object.at, std::move(object.members));
    return object.at;
  }

 private:
  Value open_container() {
    const Value at = graph_.add_container();
    // The root is never repeated, so it takes no number.
    if (written_ > 0) containers_.push_back(at);
    ++written_;
    return at;
  }

  const std::vector<ContextText::Repeat>& repeats_;
  WholeNumbers whole_;
  JsonGraph graph_;
  std::vector<Value> containers_;  // by number
  std::uint64_t written_ = 0;
  std::size_t next_repeat_ = 0;
  bool consistent_ = true;
};

// Variables straight from a text without repeats, as the graph would give them: members sorted
// by key. The walk writes every number as JavaScript prints it, the shortest text of its double,
// so its exact value is the one the graph's round trip through the double keeps. A number the
// exact decimal cannot hold is reported once the whole text has read, as the graph's conversion
// reports it after the reading's own errors.
class ContextBuilder : public types::BasicVariableBuilder<types::MemberOrder::ByKey> {
 public:
  bool refused_number() const noexcept { return refused_number_; }

  std::expected<Value, std::string_view> number_value(const types::ParsedNumber& number) {
    auto made = types::variable_from_parsed_number(number);
    if (made) return std::move(*made);
    refused_number_ = true;
    return null_value();
  }

 private:
  bool refused_number_ = false;
};

std::string conversion_failure(types::JsonConversionError error) {
  std::string message = "Failed to convert the context: ";
  message.append(types::json_conversion_error_text(error));
  return message;
}

}  // namespace

// "place,container,place,container,", as the walker lists the repeats.
std::vector<ContextText::Repeat> read_context_repeats(std::string_view listed) {
  std::vector<ContextText::Repeat> repeats;
  std::array<std::uint64_t, 2> pair{};
  std::size_t filled = 0;
  const char* at = listed.data();
  const char* const end = at + listed.size();
  while (at < end) {
    const auto [next, ec] = std::from_chars(at, end, pair[filled]);
    if (ec != std::errc{} || next == end || *next != ',') break;
    at = next + 1;
    if (++filled == pair.size()) {
      repeats.push_back(ContextText::Repeat{pair[0], pair[1]});
      filled = 0;
    }
  }
  return repeats;
}

std::expected<types::JsonGraph, std::string> read_context_text(const ContextText& context,
                                                               WholeNumbers whole) {
  GraphBuilder builder(context.repeats, whole);
  types::JsonReader reader(context.text);
  auto root = reader.read_document(builder);
  if (!root) return std::unexpected(root.error().display());
  if (!builder.consistent()) return std::unexpected(std::string("Repeats without their container"));
  JsonGraph graph = std::move(builder).take_graph();
  graph.set_root(*root);
  return graph;
}

std::expected<types::Variable, std::string> context_variable(const types::JsonGraph& context) {
  auto variable = types::variable_from_json_graph(context);
  if (!variable) return std::unexpected(conversion_failure(variable.error()));
  return std::move(*variable);
}

std::expected<types::Variable, std::string> context_variable(const ContextText& context) {
  // Every call without a context gives this text: it needs no reader.
  if (context.text == "null") return types::Variable();
  // Repeated containers need the graph, which makes each of them once.
  if (!context.repeats.empty()) {
    auto graph = read_context_text(context);
    if (!graph) return std::unexpected("Failed to read the context: " + graph.error());
    return context_variable(*graph);
  }
  ContextBuilder builder;
  types::JsonReader reader(context.text);
  auto root = reader.read_document(builder);
  if (!root) return std::unexpected("Failed to read the context: " + root.error().display());
  if (builder.refused_number()) {
    return std::unexpected(conversion_failure(types::JsonConversionError::InvalidNumber));
  }
  return std::move(*root);
}

}  // namespace qel::bindings

#include "bindings/nodejs/src/binding/js_to_json.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "bindings/nodejs/src/binding/context_walk.h"
#include "bindings/nodejs/src/binding/conversion_refusals.h"
#include "bindings/nodejs/src/binding/handle_scope.h"
#include "bindings/nodejs/src/binding/js_string.h"
#include "bindings/nodejs/src/binding/module_instance.h"
#include "bindings/nodejs/src/binding/number_text.h"
#include "core/types/limits.h"
#include "core/types/support/expected.h"

namespace qel::bindings {
namespace {

using types::JsonGraph;
using types::JsonValue;
using Index = JsonGraph::Index;
// Where a value stands in the graph, and how many levels of containers it holds (0 for a scalar,
// 1 for a container of scalars).
struct Placed {
  Index at;
  std::uint32_t height;
};
using Converted = std::expected<Placed, ErrorValue>;
using Step = std::expected<void, ErrorValue>;

// "typeof Function value could not be deserialized", as a document's conversion words it.
ErrorValue refused_in_document(std::string_view kind_name) {
  std::string message = "typeof ";
  message.append(kind_name);
  message += " value could not be deserialized";
  return status_error(napi_invalid_arg, std::move(message));
}

// The ways values enter here (contexts take the walk of context_text.h): as decision documents
// (the document reader's own conversion, which makes undefined null, clamps whole numbers to
// 64-bit integers and has its own messages), and as a custom handler's answer (as a context, but
// the keys are those Node-API lists, inherited enumerable ones included, and undefined is
// refused wherever it stands).
enum class Rules : std::uint8_t { Document, Answer };

// The built-ins of the calling environment, as handles valid for one conversion.
struct Builtins {
  napi_value map_constructor = nullptr;
  napi_value list_root = nullptr;
  napi_value meet_container = nullptr;
  napi_value read_values = nullptr;
  napi_value undefined = nullptr;
  napi_value own_keys = nullptr;  // the listing helpers' flag: true unless Node-API lists the keys
};

std::expected<Builtins, ErrorValue> builtins_of(napi_env env, Rules rules) {
  const ModuleInstance* instance = module_instance(env);
  if (instance == nullptr) return std::unexpected(own_error("The module is not initialised"));
  const JsBuiltins& kept = instance->builtins();
  Builtins builtins;
  QEL_TRY(check(napi_get_reference_value(env, kept.map_constructor, &builtins.map_constructor),
                "Failed to read a built-in"));
  QEL_TRY(check(napi_get_reference_value(env, kept.list_root, &builtins.list_root),
                "Failed to read a built-in"));
  QEL_TRY(check(napi_get_reference_value(env, kept.meet_container, &builtins.meet_container),
                "Failed to read a built-in"));
  QEL_TRY(check(napi_get_reference_value(env, kept.read_values, &builtins.read_values),
                "Failed to read a built-in"));
  QEL_TRY(check(napi_get_undefined(env, &builtins.undefined), "Failed to read a value"));
  QEL_TRY(check(napi_get_boolean(env, rules != Rules::Answer, &builtins.own_keys),
                "Failed to read a value"));
  return builtins;
}

// Reads a JavaScript value into a JsonGraph. Each object or array is read once: a JavaScript Map
// (the only way to key by object identity through Node-API) gives the index of every container
// met so far, so one met again at another place is shared instead of read again, and the work
// is linear in the objects the value holds, not in the tree they would spell out. A container
// met again while it is still being read is one of its own ancestors: a cycle. The root needs no
// map entry (it can only be met again as its own descendant), so a context of one plain object,
// the common case, makes no map at all.
class GraphFromJs {
 public:
  GraphFromJs(napi_env env, Rules rules) noexcept : env_(env), rules_(rules) {}

  std::expected<JsonGraph, ErrorValue> run(napi_value value) {
    napi_valuetype type = napi_undefined;
    if (Step typed = check(napi_typeof(env_, value, &type), "Failed to read a value"); !typed) {
      return std::unexpected(std::move(typed.error()));
    }
    if (type == napi_object) {
      QEL_ASSIGN_OR_RETURN(builtins_, builtins_of(env_, rules_));
      root_ = value;
    }
    Converted root = convert(value, type);
    if (!root) return std::unexpected(std::move(root.error()));
    graph_.set_root(root->at);
    return std::move(graph_);
  }

 private:
  Converted convert(napi_value value) {
    napi_valuetype type = napi_undefined;
    if (Step typed = check(napi_typeof(env_, value, &type), "Failed to read a value"); !typed) {
      return std::unexpected(std::move(typed.error()));
    }
    return convert(value, type);
  }

  Converted convert(napi_value value, napi_valuetype type) {
    switch (type) {
      case napi_null: return add(JsonValue());
      case napi_boolean: return convert_boolean(value);
      case napi_number: return convert_number(value);
      case napi_string: {
        auto text = string_text(env_, value);
        if (!text) return std::unexpected(std::move(text.error()));
        return add(JsonValue(std::move(*text)));
      }
      case napi_object: return convert_container(value);
      case napi_undefined:
        if (rules_ == Rules::Document) return add(JsonValue());
        return std::unexpected(refused_value("undefined"));
      case napi_symbol: return std::unexpected(refused_kind("a symbol", "Symbol"));
      case napi_function: return std::unexpected(refused_kind("a function", "Function"));
      case napi_external: return std::unexpected(refused_kind("an external value", "External"));
      case napi_bigint: return std::unexpected(refused_kind("a bigint", "Unknown"));
    }
    return std::unexpected(refused_kind("a value of unknown kind", "Unknown"));
  }

  ErrorValue refused_kind(std::string_view context_text, std::string_view document_name) const {
    return rules_ == Rules::Document ? refused_in_document(document_name)
                                     : refused_value(context_text);
  }

  // Every value read takes a place in the graph; the budget also ends a proxy that claims
  // billions of elements.
  Step count_value() const {
    if (graph_.size() < types::limits::max_converted_values) return {};
    return std::unexpected(refused_size());
  }

  Converted add(JsonValue scalar) {
    if (Step counted = count_value(); !counted) return std::unexpected(std::move(counted.error()));
    return Placed{graph_.add_scalar(std::move(scalar)), 0};
  }

  Converted convert_boolean(napi_value value) {
    bool flag = false;
    if (Step read = check(napi_get_value_bool(env_, value, &flag), "Failed to read a boolean");
        !read) {
      return std::unexpected(std::move(read.error()));
    }
    return add(JsonValue(flag));
  }

  Converted convert_number(napi_value value) {
    double number = 0;
    if (Step read = check(napi_get_value_double(env_, value, &number), "Failed to read a number");
        !read) {
      return std::unexpected(std::move(read.error()));
    }
    if (rules_ == Rules::Document) {
      auto json = document_number_from_double(number);
      return add(json ? JsonValue(std::move(*json)) : JsonValue());
    }
    auto json = json_number_from_double(number);
    if (!json) return std::unexpected(refused_value(number_refusal_text(json.error())));
    return add(JsonValue(std::move(*json)));
  }

  Converted convert_container(napi_value container) {
    // The depth limit keeps the native stack shallow; it is checked before anything else, as
    // the same value read as a tree would meet it.
    if (Step deep = check_depth(depth_); !deep) return std::unexpected(std::move(deep.error()));
    if (Step counted = count_value(); !counted) return std::unexpected(std::move(counted.error()));
    auto meeting = meet(container);
    if (!meeting) return std::unexpected(std::move(meeting.error()));
    if (meeting->met) return share(*meeting->met);
    const Index at = graph_.add_container();
    // The root has no number: it is never shared.
    const std::size_t number = met_.size();
    if (depth_ > 0) met_.push_back(MetContainer{at, in_progress});
    ++depth_;
    const HandleScope scope(env_);
    auto height = meeting->names == nullptr ? fill_array(container, at)
                                            : fill_object(container, meeting->names, at);
    --depth_;
    if (!height) return std::unexpected(std::move(height.error()));
    if (depth_ > 0) met_[number].height = *height;
    return Placed{at, *height};
  }

  struct Meeting {
    std::optional<std::size_t> met;  // the container's number, when it was read before
    napi_value names = nullptr;      // the keys of a new object; none for an array
  };

  // Whether the container was met before, and else whether it is an array (as JSON.stringify
  // decides: a Proxy of an array is one too; IsArray looks through proxies, napi_is_array does
  // not) or an object, with its keys. A new container below the root is recorded under the next
  // number.
  std::expected<Meeting, ErrorValue> meet(napi_value container) {
    Meeting meeting;
    napi_value answer = nullptr;
    if (depth_ == 0) {
      bool is_array = false;
      QEL_TRY(check(napi_is_array(env_, container, &is_array), "Failed to read an object"));
      if (is_array) return meeting;
      std::array<napi_value, 2> arguments{container, builtins_.own_keys};
      QEL_TRY(check(napi_call_function(env_, builtins_.undefined, builtins_.list_root,
                                       arguments.size(), arguments.data(), &answer),
                    "Failed to read the properties of an object"));
    } else {
      if (seen_ == nullptr) {
        // The first container below the root is one of its members, read while the root's
        // handle scope is the innermost one: the map lives as long as the conversion.
        QEL_TRY(check(napi_new_instance(env_, builtins_.map_constructor, 0, nullptr, &seen_),
                      "Failed to create a map"));
      }
      std::array<napi_value, 4> arguments{seen_, root_, container, builtins_.own_keys};
      QEL_TRY(check(napi_call_function(env_, builtins_.undefined, builtins_.meet_container,
                                       arguments.size(), arguments.data(), &answer),
                    "Failed to read an object"));
    }
    napi_valuetype type = napi_undefined;
    QEL_TRY(check(napi_typeof(env_, answer, &type), "Failed to read an object"));
    if (type == napi_object) {
      meeting.names = answer;
      return meeting;
    }
    double found = 0;
    QEL_TRY(check(napi_get_value_double(env_, answer, &found), "Failed to read an object"));
    if (found == -3) return std::unexpected(refused_cycle());
    if (found == -2) {
      // Node-API's own listing: enumerable string keys, inherited ones included.
      QEL_TRY(check(napi_get_property_names(env_, container, &meeting.names),
                    "Failed to read the properties of an object"));
      return meeting;
    }
    if (found >= 0 && found < static_cast<double>(met_.size())) {
      meeting.met = static_cast<std::size_t>(found);
    }
    return meeting;
  }

  // A container met again: shared when it is complete, provided that what lies below it stays
  // within the depth limit at this place too.
  Converted share(std::size_t number) const {
    const MetContainer& met = met_[number];
    if (met.height == in_progress) return std::unexpected(refused_cycle());
    if (Step deep = check_depth(depth_ + met.height - 1); !deep) {
      return std::unexpected(std::move(deep.error()));
    }
    return Placed{met.at, met.height};
  }

  std::expected<std::uint32_t, ErrorValue> array_length(napi_value array) {
    std::uint32_t length = 0;
    if (napi_get_array_length(env_, array, &length) == napi_ok) return length;
    // A proxy of an array: its "length", as JSON.stringify reads it (ToLength), within the
    // lengths an array can have.
    napi_value property = nullptr;
    napi_value number = nullptr;
    double value = 0;
    QEL_TRY(check(napi_get_named_property(env_, array, "length", &property),
                  "Failed to read an array"));
    QEL_TRY(check(napi_coerce_to_number(env_, property, &number), "Failed to read an array"));
    QEL_TRY(check(napi_get_value_double(env_, number, &value), "Failed to read an array"));
    if (!(value > 0)) return 0;  // NaN too
    return static_cast<std::uint32_t>(std::min(std::floor(value), 4294967295.0));
  }

  // Each fill gives the container's height.
  std::expected<std::uint32_t, ErrorValue> fill_array(napi_value array, Index at) {
    QEL_ASSIGN_OR_RETURN(const std::uint32_t length, array_length(array));
    std::vector<Index> elements;
    elements.reserve(std::min<std::uint32_t>(length, 1024));
    std::uint32_t height = 0;
    for (std::uint32_t index = 0; index < length; ++index) {
      napi_value element = nullptr;
      QEL_TRY(check(napi_get_element(env_, array, index, &element),
                    "Failed to read an array element"));
      QEL_ASSIGN_OR_RETURN(const Placed placed, convert(element));
      elements.push_back(placed.at);
      height = std::max(height, placed.height);
    }
    graph_.set_array(at, std::move(elements));
    return height + 1;
  }

  // `names` are the object's own enumerable string keys, in the order JSON.stringify takes them.
  std::expected<std::uint32_t, ErrorValue> fill_object(napi_value object, napi_value names,
                                                       Index at) {
    constexpr std::string_view reading_properties = "Failed to read the properties of an object";
    std::uint32_t count = 0;
    QEL_TRY(check(napi_get_array_length(env_, names, &count), reading_properties));
    std::vector<JsonGraph::Member> members;
    members.reserve(count);
    std::uint32_t height = 0;
    napi_value values = nullptr;  // the values of the keys from chunk_start to chunk_end
    std::uint32_t chunk_start = 0;
    std::uint32_t chunk_end = 0;
    for (std::uint32_t index = 0; index < count; ++index) {
      if (index == chunk_end) {
        QEL_ASSIGN_OR_RETURN(chunk_end, read_values(object, names, index, values));
        chunk_start = index;
      }
      napi_value name = nullptr;
      napi_value value = nullptr;
      napi_valuetype type = napi_undefined;
      QEL_TRY(check(napi_get_element(env_, names, index, &name), reading_properties));
      QEL_TRY(check(napi_get_element(env_, values, index - chunk_start, &value),
                    "Failed to read a property"));
      QEL_TRY(check(napi_typeof(env_, value, &type), "Failed to read a value"));
      QEL_ASSIGN_OR_RETURN(std::string key, string_text(env_, name));
      QEL_ASSIGN_OR_RETURN(const Placed placed, convert(value, type));
      members.push_back(JsonGraph::Member{std::move(key), placed.at});
      height = std::max(height, placed.height);
    }
    graph_.set_object(at, std::move(members));
    return height + 1;
  }

  // Reads the values from the key at `start` on (see JsBuiltins::read_values); gives the index
  // after the last one read, at least start + 1.
  std::expected<std::uint32_t, ErrorValue> read_values(napi_value object, napi_value names,
                                                       std::uint32_t start, napi_value& values) {
    std::array<napi_value, 3> arguments{object, names, nullptr};
    napi_value read = nullptr;
    double length = 0;
    QEL_TRY(check(napi_create_uint32(env_, start, &arguments[2]), "Failed to read a property"));
    QEL_TRY(check(napi_call_function(env_, builtins_.undefined, builtins_.read_values,
                                     arguments.size(), arguments.data(), &values),
                  "Failed to read a property"));
    QEL_TRY(check(napi_get_named_property(env_, values, "length", &read),
                  "Failed to read a property"));
    QEL_TRY(check(napi_get_value_double(env_, read, &length), "Failed to read a property"));
    // The keys come from a list the object's own traps gave; a key it no longer has still
    // reads, as undefined. Only an object that cannot be read stops short (by throwing).
    if (!(length >= 1)) return start + 1;
    return start + static_cast<std::uint32_t>(length);
  }

  Step check_depth(std::size_t containers_above) const {
    if (rules_ == Rules::Document) {
      // One level more than the document reader takes, so that it is the reader that refuses a
      // document nested too deep, in the words it uses for the same document given as text.
      if (containers_above < types::limits::json_nesting_budget) return {};
      return std::unexpected(status_error(napi_invalid_arg, "recursion limit exceeded"));
    }
    if (containers_above < types::limits::max_value_depth) return {};
    return std::unexpected(refused_depth());
  }

  // The height of a container still being read; a container read to its end has at least 1.
  static constexpr std::uint32_t in_progress = 0;

  struct MetContainer {
    Index at;
    std::uint32_t height;
  };

  napi_env env_;
  Rules rules_;
  Builtins builtins_;
  napi_value root_ = nullptr;  // when it is an object
  napi_value seen_ = nullptr;  // Map: container below the root → its index in graph_
  JsonGraph graph_;
  // The containers below the root, by the number the map holds for them.
  std::vector<MetContainer> met_;
  std::size_t depth_ = 0;  // containers being read around the current value
};

}  // namespace

std::expected<types::JsonGraph, ErrorValue> js_to_json_graph(napi_env env, napi_value value,
                                                            WholeNumbers whole) {
  QEL_ASSIGN_OR_RETURN(ContextText context, write_context_text(env, value));
  auto graph = read_context_text(context, whole);
  if (!graph) return std::unexpected(own_error("Failed to read the context: " + graph.error()));
  return std::move(*graph);
}

std::expected<types::JsonValue, ErrorValue> json_tree(const types::JsonGraph& graph) {
  std::optional<JsonValue> tree = graph.expand(types::limits::max_converted_values);
  if (!tree) {
    return std::unexpected(
        refused_size(" once the objects and arrays it repeats are copied at each place"));
  }
  return std::move(*tree);
}

std::expected<types::JsonValue, ErrorValue> js_to_json(napi_env env, napi_value value,
                                                      WholeNumbers whole) {
  auto graph = js_to_json_graph(env, value, whole);
  if (!graph) return std::unexpected(std::move(graph.error()));
  return json_tree(*graph);
}

std::expected<types::JsonValue, ErrorValue> js_answer_to_json(napi_env env, napi_value value) {
  auto graph = GraphFromJs(env, Rules::Answer).run(value);
  if (!graph) return std::unexpected(std::move(graph.error()));
  return json_tree(*graph);
}

std::expected<types::JsonValue, ErrorValue> js_document_to_json(napi_env env, napi_value value) {
  auto graph = GraphFromJs(env, Rules::Document).run(value);
  if (!graph) return std::unexpected(std::move(graph.error()));
  return json_tree(*graph);
}

std::expected<ContextText, ErrorValue> read_context_argument(napi_env env, napi_value value,
                                                             ContextArgument presence) {
  napi_valuetype type = napi_undefined;
  if (Step typed = check(napi_typeof(env, value, &type), "Failed to read an argument"); !typed) {
    return std::unexpected(std::move(typed.error()));
  }
  if (type == napi_undefined && presence == ContextArgument::Optional) {
    return ContextText{"null", {}};
  }
  return write_context_text(env, value);
}

}  // namespace qel::bindings

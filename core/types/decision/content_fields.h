#pragma once

// The field list of every record inside a node's "content", from which the content readers and
// the writer are both made (record_fields.h says how). A node kind whose content is a plain
// record needs its description here and nothing else in the readers or the writer.

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/types/decision/content_reading.h"
#include "core/types/decision/node_content.h"
#include "core/types/decision/record_fields.h"
#include "core/types/decision/table_content.h"
#include "core/types/json/json_writer.h"

namespace qel::types {

// ---- Codecs: how one field's value is read and written.

// A JSON string.
struct TextCodec {
  static ContentRead<SharedString> read(UntypedValue& value) { return take_string(value); }
  static void write(std::string& out, const SharedString& text) {
    append_json_string(out, text.view());
  }
};

// A JSON boolean.
struct BoolCodec {
  static ContentRead<bool> read(UntypedValue& value) { return take_bool(value); }
  static void write(std::string& out, bool flag) { out += flag ? "true" : "false"; }
};

// An optional text: a string that is not blank, else none for a blank string or null. Written
// as the text or null.
struct OptionalTextCodec {
  static ContentRead<std::optional<SharedString>> read(UntypedValue& value);
  static void write(std::string& out, const std::optional<SharedString>& text) {
    if (text) {
      append_json_string(out, text->view());
    } else {
      out += "null";
    }
  }
};

// The schema of an input or output node. Read: a string holds the schema as JSON text and is
// parsed here, once; text that does not parse gives no schema and no error. An object, array or
// boolean is taken as the schema itself. Null and blank text give none.
// Written: an object, array or boolean schema as itself, none as null; a schema of any other
// kind (null, a number, a string) as its JSON text inside a string, the form the reader parses,
// because written as itself it would read back as no schema or not at all.
struct SchemaCodec {
  static ContentRead<std::optional<SharedJson>> read(UntypedValue& value);
  static void write(std::string& out, const std::optional<SharedJson>& schema);
};

// Any JSON, null included, kept as it is.
struct AnyJsonCodec {
  static ContentRead<SharedJson> read(UntypedValue& value) {
    return SharedJson(untyped_into_json(std::move(value)));
  }
  static void write(std::string& out, const SharedJson& json) { write_json_text(*json, out); }
};

// An enumeration of unit variants named by `Text` (see read_unit_variant); written as the text.
template <class Enum, std::size_t Count, std::string_view (*Text)(Enum) noexcept>
struct UnitVariantCodec {
  static constexpr std::array<std::string_view, Count> names = [] {
    std::array<std::string_view, Count> texts{};
    for (std::size_t index = 0; index < Count; ++index) {
      texts[index] = Text(static_cast<Enum>(index));
    }
    return texts;
  }();

  static ContentRead<Enum> read(UntypedValue& value) {
    auto index = read_unit_variant(value, names);
    if (!index) {
      return std::unexpected(std::move(index.error()));
    }
    return static_cast<Enum>(*index);
  }
  static void write(std::string& out, Enum variant) { append_json_string(out, Text(variant)); }
};

using ExecutionModeCodec =
    UnitVariantCodec<TransformExecutionMode, 2, transform_execution_mode_text>;
using TableHitPolicyCodec =
    UnitVariantCodec<DecisionTableHitPolicy, 2, decision_table_hit_policy_text>;
using SwitchHitPolicyCodec =
    UnitVariantCodec<SwitchStatementHitPolicy, 2, switch_statement_hit_policy_text>;

// A record of its own, by its description.
template <class Record>
struct RecordCodec {
  static ContentRead<Record> read(UntypedValue& value) { return read_record<Record>(value); }
  static void write(std::string& out, const Record& record) { write_record(out, record); }
};

// A JSON array of elements read by `Element`, in document order. The room reserved up front is
// capped at `ReservedAtMost` (near 1 MiB of elements), so that what a document announces cannot
// make us reserve more than that before its elements are read.
template <class Element, std::size_t ReservedAtMost>
struct ListCodec {
  using Item = typename decltype(Element::read(std::declval<UntypedValue&>()))::value_type;

  static ContentRead<SharedList<Item>> read(UntypedValue& value) {
    UntypedValue::Elements* elements = value.as_elements();
    if (elements == nullptr) {
      return invalid_type(value, "a sequence");
    }
    std::vector<Item> list;
    list.reserve(std::min(elements->size(), ReservedAtMost));
    for (UntypedValue& element : *elements) {
      auto item = Element::read(element);
      if (!item) {
        return std::unexpected(std::move(item.error()));
      }
      list.push_back(std::move(*item));
    }
    return SharedList<Item>(std::move(list));
  }
  static void write(std::string& out, const SharedList<Item>& list) {
    out.push_back('[');
    bool first = true;
    for (const Item& item : *list) {
      if (!first) {
        out.push_back(',');
      }
      first = false;
      Element::write(out, item);
    }
    out.push_back(']');
  }
};

// A rule of a decision table: an object of cell texts under any keys, stored trimmed.
struct RuleCodec {
  static ContentRead<DecisionTableRule> read(UntypedValue& value);
  static void write(std::string& out, const DecisionTableRule& rule);
};

// ---- Field lists, in each record's declaration order.

// The forms a record is read in (see record_fields.h).
struct ObjectForm {
  static constexpr bool has_array_form = false;
  static constexpr bool flattens_transform = false;
};
struct ObjectOrArrayForm {
  static constexpr bool has_array_form = true;
  static constexpr bool flattens_transform = false;
};
// An object whose members other than the record's own are its transform attributes.
struct ObjectWithTransformForm {
  static constexpr bool has_array_form = false;
  static constexpr bool flattens_transform = true;
};

template <>
struct RecordFields<TransformAttributes> : ObjectForm {
  static constexpr std::string_view name = "struct TransformAttributes";
  static constexpr auto fields = std::tuple{
      DefaultedField<&TransformAttributes::input_field, OptionalTextCodec>{"inputField"},
      DefaultedField<&TransformAttributes::output_path, OptionalTextCodec>{"outputPath"},
      DefaultedField<&TransformAttributes::execution_mode, ExecutionModeCodec>{"executionMode"},
      DefaultedField<&TransformAttributes::pass_through, BoolCodec>{"passThrough"},
  };
};

template <>
struct RecordFields<InputNodeContent> : ObjectOrArrayForm {
  static constexpr std::string_view name = "struct InputNodeContent";
  static constexpr auto fields = std::tuple{
      DefaultedField<&InputNodeContent::schema, SchemaCodec>{"schema"},
  };
};

template <>
struct RecordFields<OutputNodeContent> : ObjectOrArrayForm {
  static constexpr std::string_view name = "struct OutputNodeContent";
  static constexpr auto fields = std::tuple{
      DefaultedField<&OutputNodeContent::schema, SchemaCodec>{"schema"},
  };
};

// Version 2 of a function node's content (FunctionNodeContent itself is untagged).
template <>
struct RecordFields<FunctionContent> : ObjectOrArrayForm {
  static constexpr std::string_view name = "struct FunctionContent";
  static constexpr auto fields = std::tuple{
      Field<&FunctionContent::source, TextCodec>{"source"},
      DefaultedField<&FunctionContent::omit_nodes, BoolCodec>{"omitNodes"},
  };
};

template <>
struct RecordFields<DecisionNodeContent> : ObjectWithTransformForm {
  static constexpr std::string_view name = "struct DecisionNodeContent";
  static constexpr auto fields = std::tuple{
      Field<&DecisionNodeContent::key, TextCodec>{"key"},
  };
};

template <>
struct RecordFields<Expression> : ObjectOrArrayForm {
  static constexpr std::string_view name = "struct Expression";
  static constexpr auto fields = std::tuple{
      Field<&Expression::id, TextCodec>{"id"},
      Field<&Expression::key, TextCodec>{"key"},
      Field<&Expression::value, TextCodec>{"value"},
  };
};

template <>
struct RecordFields<ExpressionNodeContent> : ObjectWithTransformForm {
  static constexpr std::string_view name = "struct ExpressionNodeContent";
  static constexpr auto fields = std::tuple{
      Field<&ExpressionNodeContent::expressions, ListCodec<RecordCodec<Expression>, 21845>>{
          "expressions"},
  };
};

template <>
struct RecordFields<CustomNodeContent> : ObjectOrArrayForm {
  static constexpr std::string_view name = "struct CustomNodeContent";
  static constexpr auto fields = std::tuple{
      Field<&CustomNodeContent::kind, TextCodec>{"kind"},
      Field<&CustomNodeContent::config, AnyJsonCodec>{"config"},
  };
};

template <>
struct RecordFields<DecisionTableInputField> : ObjectOrArrayForm {
  static constexpr std::string_view name = "struct DecisionTableInputField";
  static constexpr auto fields = std::tuple{
      Field<&DecisionTableInputField::id, TextCodec>{"id"},
      Field<&DecisionTableInputField::name, TextCodec>{"name"},
      DefaultedField<&DecisionTableInputField::field, OptionalTextCodec>{"field"},
  };
};

template <>
struct RecordFields<DecisionTableOutputField> : ObjectOrArrayForm {
  static constexpr std::string_view name = "struct DecisionTableOutputField";
  static constexpr auto fields = std::tuple{
      Field<&DecisionTableOutputField::id, TextCodec>{"id"},
      Field<&DecisionTableOutputField::name, TextCodec>{"name"},
      Field<&DecisionTableOutputField::field, TextCodec>{"field"},
  };
};

template <>
struct RecordFields<DecisionTableContent> : ObjectWithTransformForm {
  static constexpr std::string_view name = "struct DecisionTableContent";
  static constexpr auto fields = std::tuple{
      Field<&DecisionTableContent::rules, ListCodec<RuleCodec, 16384>>{"rules"},
      Field<&DecisionTableContent::inputs,
            ListCodec<RecordCodec<DecisionTableInputField>, 21845>>{"inputs"},
      Field<&DecisionTableContent::outputs,
            ListCodec<RecordCodec<DecisionTableOutputField>, 21845>>{"outputs"},
      Field<&DecisionTableContent::hit_policy, TableHitPolicyCodec>{"hitPolicy"},
  };
};

template <>
struct RecordFields<SwitchStatement> : ObjectOrArrayForm {
  static constexpr std::string_view name = "struct SwitchStatement";
  static constexpr auto fields = std::tuple{
      Field<&SwitchStatement::id, TextCodec>{"id"},
      Field<&SwitchStatement::condition, TextCodec>{"condition"},
  };
};

template <>
struct RecordFields<SwitchNodeContent> : ObjectOrArrayForm {
  static constexpr std::string_view name = "struct SwitchNodeContent";
  static constexpr auto fields = std::tuple{
      DefaultedField<&SwitchNodeContent::hit_policy, SwitchHitPolicyCodec>{"hitPolicy"},
      Field<&SwitchNodeContent::statements, ListCodec<RecordCodec<SwitchStatement>, 32768>>{
          "statements"},
  };
};

// Contents that a node may leave out: the node then has the content's default.
template <class Content>
inline constexpr bool content_may_be_absent = false;
template <>
inline constexpr bool content_may_be_absent<InputNodeContent> = true;
template <>
inline constexpr bool content_may_be_absent<OutputNodeContent> = true;

}  // namespace qel::types

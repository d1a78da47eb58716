/*
 * Turns the untyped values of decision-table and switch nodes into their typed contents, stopping
 * at the first error. The two entry points walk an object's members in document order and pass
 * list values to a shared list reader, which applies an element reader for rules, columns or
 * statements. Fixed keys are tracked with seen flags: a repeat is refused on sight, while an
 * absent required key is reported only after the walk. A rule's keys are free instead, and a
 * repeat overwrites. Reading moves keys and members out of the input, so a value can't be read
 * twice.
 */
#include "core/types/decision/table_content_reader.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "core/types/decision/node_content_reader.h"
#include "core/types/support/white_space.h"

namespace qel::types {

namespace {

// Room reserved up front for a list or a rule is capped near 1 MiB each, so that what a document
// announces cannot make us reserve more than that before its elements are read.
constexpr std::size_t reserved_rules = 16384;
constexpr std::size_t reserved_columns = 21845;
constexpr std::size_t reserved_cells = 32768;
constexpr std::size_t reserved_statements = 32768;

// The order must match the enumerators of both hit policy enums, because the position found here
// is cast straight to the enum: "collect" is 1, and so is Collect.
constexpr std::array<std::string_view, 2> hit_policy_names = {"first", "collect"};

// The cap limits only the first allocation, not the length: 40000 announced statements start with
// room for 32768, and the vector grows if the rest are read.
template <class T>
std::vector<T> reserved_list(std::size_t announced, std::size_t cap) {
  std::vector<T> list;
  list.reserve(std::min(announced, cap));
  return list;
}

// Reads each element of a list member with `read_one`, keeping document order.
template <class T, class ReadOne>
ContentRead<SharedList<T>> read_list(UntypedValue& value, std::size_t cap, ReadOne read_one) {
  UntypedValue::Elements* elements = value.as_elements();
  if (elements == nullptr) {
    return invalid_type(value, "a sequence");
  }
  std::vector<T> list = reserved_list<T>(elements->size(), cap);
  for (UntypedValue& element : *elements) {
    auto item = read_one(element);
    if (!item) {
      return std::unexpected(std::move(item.error()));
    }
    list.push_back(std::move(*item));
  }
  // The list is wrapped only when complete, since a shared value can't be changed afterwards. An
  // empty sequence gives an empty list, not an error.
  return SharedList<T>(std::move(list));
}

// Keys aren't checked against the table's columns, and a repeated key is no error: {"a": "1", "b":
// "2", "a": "3"} gives two cells, a with "3" and then b with "2". A cell that isn't a string
// refuses the rule.
ContentRead<DecisionTableRule> read_rule(UntypedValue& value) {
  UntypedValue::Members* members = value.as_members();
  if (members == nullptr) {
    return invalid_type(value, "a map");
  }
  DecisionTableRule rule;
  rule.reserve(std::min(members->size(), reserved_cells));
  for (UntypedMember& member : *members) {
    const std::string* cell = member.value.as_string();
    if (cell == nullptr) {
      return invalid_type(member.value, "a string");
    }
    // `cell` points into the member's value, so moving the key out beside it leaves the text
    // intact.
    rule.set_cell(SharedString(std::move(member.key)), SharedString(trim_white_space(*cell)));
  }
  return rule;
}

// The columns share their shape; only the output column's field is a required plain string.
template <class Field, bool FieldRequired>
ContentRead<Field> read_column(UntypedValue& value, std::string_view record,
                               std::string_view array_form) {
  Field column;
  // Both forms of a column read the third field through this, so the object and array paths agree
  // on what it accepts.
  const auto read_field = [&](UntypedValue& field) -> ContentRead<void> {
    if constexpr (FieldRequired) {
      auto text = take_string(field);
      if (!text) {
        return std::unexpected(std::move(text.error()));
      }
      column.field = std::move(*text);
    } else {
      auto text = read_string_or_null(std::move(field));
      if (!text) {
        return std::unexpected(std::move(text.error()));
      }
      column.field = std::move(*text);
    }
    return {};
  };
  if (UntypedValue::Members* members = value.as_members()) {
    bool seen_id = false;
    bool seen_name = false;
    bool seen_field = false;
    for (UntypedMember& member : *members) {
      if (member.key == "id" || member.key == "name") {
        const bool id = member.key == "id";
        // One branch serves both keys; `id` picks the flag here and the target member below, and
        // the two choices must stay in step.
        bool& seen = id ? seen_id : seen_name;
        if (seen) {
          return duplicate_field(member.key);
        }
        seen = true;
        auto text = take_string(member.value);
        if (!text) {
          return std::unexpected(std::move(text.error()));
        }
        (id ? column.id : column.name) = std::move(*text);
      } else if (member.key == "field") {
        if (seen_field) {
          return duplicate_field(member.key);
        }
        seen_field = true;
        auto field = read_field(member.value);
        if (!field) {
          return std::unexpected(std::move(field.error()));
        }
      }
    }
    // Absent keys are reported in the order id, name, field, whatever order the document used.
    // Members with other keys have been skipped without an error.
    if (!seen_id) {
      return missing_field("id");
    }
    if (!seen_name) {
      return missing_field("name");
    }
    // An input column may leave its field out, which keeps the optional empty.
    if (FieldRequired && !seen_field) {
      return missing_field("field");
    }
    return column;
  }
  if (UntypedValue::Elements* elements = value.as_elements()) {
    // Array positions are fixed: id, name, then field. The index in a length error is the first
    // position missing, so ["c1"] reports 1.
    SharedString* const texts[] = {&column.id, &column.name};
    for (std::size_t index = 0; index < 2; ++index) {
      if (index >= elements->size()) {
        return content_error(json_invalid_length_message(index, array_form));
      }
      auto text = take_string((*elements)[index]);
      if (!text) {
        return std::unexpected(std::move(text.error()));
      }
      *texts[index] = std::move(*text);
    }
    if (elements->size() > 2) {
      auto field = read_field((*elements)[2]);
      if (!field) {
        return std::unexpected(std::move(field.error()));
      }
    } else if (FieldRequired) {
      // ["c1", "Age"] is a complete input column, but as an output column it ends here with index
      // 2.
      return content_error(json_invalid_length_message(2, array_form));
    }
    // Surplus is checked last, so a bad value among the first three is reported ahead of the
    // excess length.
    if (elements->size() > 3) {
      return too_many_elements(elements->size(), 3);
    }
    return column;
  }
  return invalid_type(value, record);
}

ContentRead<SwitchStatement> read_statement(UntypedValue& value) {
  SwitchStatement statement;
  // Slots and names pair up by position, so a new field has to go into both arrays at the same
  // place.
  SharedString* const slots[] = {&statement.id, &statement.condition};
  constexpr std::string_view names[] = {"id", "condition"};
  if (auto read = read_string_record(value, "struct SwitchStatement", names, slots); !read) {
    return std::unexpected(std::move(read.error()));
  }
  return statement;
}

ContentRead<SharedList<SwitchStatement>> read_statements(UntypedValue& value) {
  return read_list<SwitchStatement>(value, reserved_statements, read_statement);
}

template <class Policy>
ContentRead<Policy> read_hit_policy(UntypedValue& value) {
  auto index = read_unit_variant(value, hit_policy_names);
  if (!index) {
    return std::unexpected(std::move(index.error()));
  }
  return static_cast<Policy>(*index);
}

}  // namespace

// Only the object form is accepted, and all four named members are required, the hit policy
// included, although its struct member has a default.
ContentRead<DecisionTableContent> read_decision_table_content(UntypedValue&& value) {
  UntypedValue::Members* members = value.as_members();
  if (members == nullptr) {
    return invalid_type(value, "struct DecisionTableContent");
  }
  DecisionTableContent content;
  constexpr std::string_view names[] = {"rules", "inputs", "outputs", "hitPolicy"};
  bool seen[4] = {false, false, false, false};
  std::vector<UntypedMember> set_aside;
  for (UntypedMember& member : *members) {
    const auto known = std::find(std::begin(names), std::end(names), member.key);
    if (known == std::end(names)) {
      // Unknown members can't be judged yet: they may be transform attributes, so they are kept in
      // document order until the table's own members are complete.
      set_aside.push_back(std::move(member));
      continue;
    }
    const auto which = static_cast<std::size_t>(known - std::begin(names));
    if (seen[which]) {
      return duplicate_field(names[which]);
    }
    seen[which] = true;
    ContentRead<void> read;
    // The case numbers are positions in `names`, with the hit policy as the default case;
    // reordering that array means reordering these.
    switch (which) {
      case 0:
        if (auto rules = read_list<DecisionTableRule>(member.value, reserved_rules, read_rule)) {
          content.rules = std::move(*rules);
        } else {
          read = std::unexpected(std::move(rules.error()));
        }
        break;
      case 1:
        if (auto inputs = read_list<DecisionTableInputField>(
                member.value, reserved_columns, [](UntypedValue& column) {
                  return read_column<DecisionTableInputField, false>(
                      column, "struct DecisionTableInputField",
                      "struct DecisionTableInputField with 3 elements");
                })) {
          content.inputs = std::move(*inputs);
        } else {
          read = std::unexpected(std::move(inputs.error()));
        }
        break;
      case 2:
        if (auto outputs = read_list<DecisionTableOutputField>(
                member.value, reserved_columns, [](UntypedValue& column) {
                  return read_column<DecisionTableOutputField, true>(
                      column, "struct DecisionTableOutputField",
                      "struct DecisionTableOutputField with 3 elements");
                })) {
          content.outputs = std::move(*outputs);
        } else {
          read = std::unexpected(std::move(outputs.error()));
        }
        break;
      default:
        if (auto policy = read_hit_policy<DecisionTableHitPolicy>(member.value)) {
          content.hit_policy = *policy;
        } else {
          read = std::unexpected(std::move(policy.error()));
        }
        break;
    }
    if (!read) {
      return std::unexpected(std::move(read.error()));
    }
  }
  // The first absent name in array order is reported: a document holding only "outputs" is told
  // that "rules" is missing.
  for (std::size_t which = 0; which < 4; ++which) {
    if (!seen[which]) {
      return missing_field(names[which]);
    }
  }
  // Coming after the check above, this lets a missing table member be reported ahead of a faulty
  // attribute.
  auto attributes = read_transform_attributes(std::move(set_aside));
  if (!attributes) {
    return std::unexpected(std::move(attributes.error()));
  }
  content.transform_attributes = std::move(*attributes);
  return content;
}

// Accepts an object or a two-element array of policy and statements. Unlike in a table, the policy
// may be left out of the object, which keeps First, and unknown members are dropped rather than
// read as attributes.
ContentRead<SwitchNodeContent> read_switch_node_content(UntypedValue&& value) {
  SwitchNodeContent content;
  if (UntypedValue::Members* members = value.as_members()) {
    bool seen_hit_policy = false;
    bool seen_statements = false;
    for (UntypedMember& member : *members) {
      if (member.key == "hitPolicy") {
        if (seen_hit_policy) {
          return duplicate_field(member.key);
        }
        seen_hit_policy = true;
        auto policy = read_hit_policy<SwitchStatementHitPolicy>(member.value);
        if (!policy) {
          return std::unexpected(std::move(policy.error()));
        }
        content.hit_policy = *policy;
      } else if (member.key == "statements") {
        if (seen_statements) {
          return duplicate_field(member.key);
        }
        seen_statements = true;
        auto statements = read_statements(member.value);
        if (!statements) {
          return std::unexpected(std::move(statements.error()));
        }
        content.statements = std::move(*statements);
      }
    }
    if (!seen_statements) {
      return missing_field("statements");
    }
    return content;
  }
  if (UntypedValue::Elements* elements = value.as_elements()) {
    // The policy is read before the length is checked, so a lone invalid policy is reported as
    // such, while [] and ["collect"] both fail on length with index 1.
    if (!elements->empty()) {
      auto policy = read_hit_policy<SwitchStatementHitPolicy>((*elements)[0]);
      if (!policy) {
        return std::unexpected(std::move(policy.error()));
      }
      content.hit_policy = *policy;
    }
    // The hit policy has a default, so a missing list counts as the one element read.
    if (elements->size() < 2) {
      return content_error(
          json_invalid_length_message(1, "struct SwitchNodeContent with 2 elements"));
    }
    auto statements = read_statements((*elements)[1]);
    if (!statements) {
      return std::unexpected(std::move(statements.error()));
    }
    content.statements = std::move(*statements);
    if (elements->size() > 2) {
      return too_many_elements(elements->size(), 2);
    }
    return content;
  }
  return invalid_type(value, "struct SwitchNodeContent");
}

}  // namespace qel::types

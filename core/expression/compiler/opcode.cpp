#include "core/expression/compiler/opcode.h"

#include <array>

#include "core/types/json/json_writer.h"

namespace qel::expression {

namespace {

constexpr std::array<std::string_view, opcode_kind_count> opcode_names{
#define QEL_OPCODE_NAME(name, operand, meaning) #name,
    QEL_OPCODE_TABLE(QEL_OPCODE_NAME)
#undef QEL_OPCODE_NAME
};

constexpr std::array<std::string_view, opcode_kind_count> opcode_meanings{
#define QEL_OPCODE_MEANING(name, operand, meaning) meaning,
    QEL_OPCODE_TABLE(QEL_OPCODE_MEANING)
#undef QEL_OPCODE_MEANING
};

// Variant names, which the debug text shows (the call names are the functions' display texts).
constexpr std::array<std::string_view, internal_function_count> internal_variant_names{
    "Len",       "Contains", "Flatten",    "Upper", "Lower", "Trim", "StartsWith", "EndsWith",
    "Matches",   "Extract",  "FuzzyMatch", "Split", "Abs",   "Sum",  "Avg",        "Min",
    "Max",       "Rand",     "Median",     "Mode",  "Floor", "Ceil", "Round",      "Trunc",
    "IsNumeric", "String",   "Number",     "Bool",  "Type",  "Keys", "Values",     "Date",
};

constexpr std::array<std::string_view, deprecated_function_count> deprecated_variant_names{
    "Date",        "Time",        "Duration",   "Year",          "DayOfWeek",
    "DayOfMonth",  "DayOfYear",   "WeekOfYear", "MonthOfYear",   "MonthString",
    "DateString",  "WeekdayString", "StartOf",  "EndOf",
};

constexpr std::array<std::string_view, closure_function_count> closure_variant_names{
    "All", "None", "Some", "One", "Filter", "Map", "FlatMap", "Count",
};

constexpr std::array<std::string_view, date_method_count> date_method_variant_names{
    "Add",       "Sub",        "Set",           "Format",        "StartOf",  "EndOf",
    "Diff",      "Tz",         "IsSame",        "IsBefore",      "IsAfter",  "IsSameOrBefore",
    "IsSameOrAfter", "Second", "Minute",        "Hour",          "Day",      "DayOfYear",
    "Week",      "Weekday",    "Month",         "Quarter",       "Year",     "Timestamp",
    "OffsetName", "IsValid",   "IsYesterday",   "IsToday",       "IsTomorrow", "IsLeapYear",
};

template <class Enum, std::size_t N>
std::string_view name_in(const std::array<std::string_view, N>& names, Enum value) noexcept {
  return names[static_cast<std::size_t>(value)];
}

void append_number(std::string& out, std::uint64_t value) { out += std::to_string(value); }

void append_quoted(std::string& out, std::string_view text) {
  types::append_json_string(out, text);
}

void append_function_kind(std::string& out, const FunctionKind& kind) {
  if (const auto* internal = std::get_if<InternalFunction>(&kind)) {
    out += "Internal(";
    out += name_in(internal_variant_names, *internal);
  } else if (const auto* deprecated = std::get_if<DeprecatedFunction>(&kind)) {
    out += "Deprecated(";
    out += name_in(deprecated_variant_names, *deprecated);
  } else {
    out += "Closure(";
    out += name_in(closure_variant_names, std::get<ClosureFunction>(kind));
  }
  out += ')';
}

void append_method_kind(std::string& out, const MethodKind& kind) {
  out += "DateMethod(";
  out += name_in(date_method_variant_names, std::get<DateMethod>(kind));
  out += ')';
}

void append_target(std::string& out, const FetchFastTarget& target) {
  switch (target.kind) {
    case FetchFastTarget::Kind::Root: out += "Root"; return;
    case FetchFastTarget::Kind::Begin: out += "Begin"; return;
    case FetchFastTarget::Kind::String:
      out += "String(";
      append_quoted(out, target.name);
      out += ')';
      return;
    case FetchFastTarget::Kind::Number:
      out += "Number(";
      append_number(out, target.index);
      out += ')';
      return;
  }
}

// One overload per operand type of the table: unnamed operands in parentheses, named ones as
// name: value pairs between braces.
struct OperandWriter {
  std::string& out;

  void operator()(const NoOperand&) const {}
  void operator()(bool value) const { out += value ? "(true)" : "(false)"; }
  void operator()(const TextOperand& text) const {
    out += '(';
    append_quoted(out, text.text);
    out += ')';
  }
  void operator()(const types::Decimal& number) const {
    out += '(';
    number.append_display_text(out);
    out += ')';
  }
  void operator()(const NameOperand& name) const {
    out += '(';
    append_quoted(out, name.name);
    out += ')';
  }
  void operator()(const FetchFastPath& path) const {
    out += "([";
    bool first = true;
    for (const FetchFastTarget& target : path.targets) {
      if (!first) out += ", ";
      first = false;
      append_target(out, target);
    }
    out += "])";
  }
  void operator()(const JumpOperand& jump) const {
    out += '(';
    out += jump_kind_name(jump.kind);
    out += ", ";
    append_number(out, jump.offset);
    out += ')';
  }
  void operator()(CompareKind kind) const {
    out += '(';
    out += compare_kind_name(kind);
    out += ')';
  }
  void operator()(const FunctionCallOperand& call) const {
    out += " { kind: ";
    append_function_kind(out, call.kind);
    out += ", arg_count: ";
    append_number(out, call.arg_count);
    out += " }";
  }
  void operator()(const MethodCallOperand& call) const {
    out += " { kind: ";
    append_method_kind(out, call.kind);
    out += ", arg_count: ";
    append_number(out, call.arg_count);
    out += " }";
  }
  void operator()(const AssignedObjectEndOperand& end) const {
    out += end.with_return ? " { with_return: true }" : " { with_return: false }";
  }
  void operator()(const IntervalOperand& interval) const {
    out += " { left_bracket: ";
    out += bracket_name(interval.left_bracket);
    out += ", right_bracket: ";
    out += bracket_name(interval.right_bracket);
    out += " }";
  }
};

template <OpcodeKind Kind>
void append_operand_of(std::string& out, const Opcode& opcode) {
  OperandWriter{out}(opcode.operand<Kind>());
}

}  // namespace

std::string_view opcode_kind_name(OpcodeKind kind) noexcept {
  return opcode_names[static_cast<std::size_t>(kind)];
}

std::string_view opcode_kind_meaning(OpcodeKind kind) noexcept {
  return opcode_meanings[static_cast<std::size_t>(kind)];
}

std::string_view jump_kind_name(JumpKind kind) noexcept {
  switch (kind) {
#define QEL_JUMP_KIND_NAME(kind, error_name, meaning) \
  case JumpKind::kind: return #kind;
    QEL_JUMP_KIND_TABLE(QEL_JUMP_KIND_NAME)
#undef QEL_JUMP_KIND_NAME
  }
  return "";
}

std::string_view opcode_error_name(const Opcode& opcode) noexcept {
  if (opcode.kind() != OpcodeKind::Jump) return opcode_kind_name(opcode.kind());
  switch (opcode.operand<OpcodeKind::Jump>().kind) {
#define QEL_JUMP_ERROR_NAME(kind, error_name, meaning) \
  case JumpKind::kind: return error_name;
    QEL_JUMP_KIND_TABLE(QEL_JUMP_ERROR_NAME)
#undef QEL_JUMP_ERROR_NAME
  }
  return "";
}

std::string_view compare_kind_name(CompareKind kind) noexcept {
  switch (kind) {
    case CompareKind::More: return "More";
    case CompareKind::Less: return "Less";
    case CompareKind::MoreOrEqual: return "MoreOrEqual";
    case CompareKind::LessOrEqual: return "LessOrEqual";
  }
  return "";
}

void append_opcode_debug_text(std::string& out, const Opcode& opcode) {
  out += opcode_kind_name(opcode.kind());
  switch (opcode.kind()) {
#define QEL_OPCODE_DEBUG(name, operand, meaning) \
  case OpcodeKind::name:                         \
    append_operand_of<OpcodeKind::name>(out, opcode); \
    return;
    QEL_OPCODE_TABLE(QEL_OPCODE_DEBUG)
#undef QEL_OPCODE_DEBUG
  }
}

std::string opcode_debug_text(const Opcode& opcode) {
  std::string out;
  append_opcode_debug_text(out, opcode);
  return out;
}

std::string bytecode_debug_text(std::span<const Opcode> bytecode) {
  std::string out = "[";
  for (std::size_t i = 0; i < bytecode.size(); ++i) {
    if (i != 0) out += ", ";
    append_opcode_debug_text(out, bytecode[i]);
  }
  out += ']';
  return out;
}

}  // namespace qel::expression

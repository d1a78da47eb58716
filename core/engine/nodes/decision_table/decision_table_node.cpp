#include "core/engine/nodes/decision_table/decision_table_node.h"

#include <algorithm>
#include <optional>
#include <string>

#include "core/engine/compiled/isolate_lease.h"
#include "core/engine/nodes/unshared_insert.h"
#include "core/types/support/shared_text.h"

namespace qel::engine {
namespace {

using expression::Isolate;
using types::Variable;

bool holds_true(const std::expected<Variable, expression::IsolateError>& value) {
  return value && value->as_bool() != nullptr && *value->as_bool();
}

// A column value, and the same made ready for the fast tests of many rules.
struct ColumnValue {
  explicit ColumnValue(Variable computed) : value(std::move(computed)), operand(value) {}
  ColumnValue(const ColumnValue&) = delete;
  ColumnValue& operator=(const ColumnValue&) = delete;

  Variable value;
  FastOperand operand;  // refers to `value`
};

// One run's isolate and its column values. The environment's "$" is the value of the last input
// column with a field that was tested, as each test sets it; since only the machine reads it,
// writing it is put off until the machine runs next (a cell with a fast form tests the value
// itself), so a rule that fails on a fast cell costs no write.
//
// Every machine run is charged to the evaluation's budget of table steps: a run gets the smaller
// of its own step budget and what is left, and once nothing is left the run's step-limit error
// ends the table, where a cell that spent its own budget only fails to match.
class TableRun {
 public:
  TableRun(const CompiledTable& table, Isolate& isolate, EvaluationBudget& budget)
      : table_(table),
        isolate_(isolate),
        budget_(budget),
        limits_before_(isolate.limits()),
        values_(table.field_count()) {}
  TableRun(const TableRun&) = delete;
  TableRun& operator=(const TableRun&) = delete;
  // The isolate is lent: the next borrower gets it with the budgets it had.
  ~TableRun() { isolate_.set_limits(limits_before_); }

  Isolate& isolate() noexcept { return isolate_; }

  // The machine's work for one cell or field, charged (see above).
  template <class Run>
  auto charged(Run&& run) -> decltype(run(std::declval<Isolate&>())) {
    const std::uint64_t given = std::min(limits_before_.steps, budget_.table_steps_left());
    isolate_.set_limits(expression::VmLimits{given, limits_before_.memory_units});
    const std::uint64_t before = isolate_.steps_spent();
    auto outcome = run(isolate_);
    budget_.spend_table_steps(isolate_.steps_spent() - before);
    if (!outcome && budget_.table_steps_left() == 0 && !exhausted_) {
      exhausted_ = expression::isolate_error_text(outcome.error());
    }
    return outcome;
  }
  // The step-limit error of the run that spent the evaluation's last table steps.
  const std::optional<std::string>& exhausted() const noexcept { return exhausted_; }

  // Before anything runs on the machine: "$" is what the tests so far made it.
  void settle_dollar() {
    if (pending_ == current_) return;
    // The value is kept in the reference map: this only writes "$".
    (void)charged([&](Isolate& isolate) { return table_.input_field(pending_column_)->set_reference(isolate); });
    current_ = pending_;
  }

  // The column value of a column with a field, computed (and kept in the reference map) when
  // first asked for; none when it fails to evaluate. Makes it the pending "$". Asked for by
  // nearly every cell of the scan, so the kept value is found inline.
  const ColumnValue* column_value(std::size_t column) {
    const std::size_t slot = table_.field_slot(column);
    if (!values_[slot] && !compute_column_value(column, slot)) return nullptr;
    pending_ = slot;
    pending_column_ = column;
    return &*values_[slot];
  }

 private:
  static constexpr std::size_t none = ~std::size_t{0};

  // Out of line, so that column_value stays small enough to inline into the scan.
  [[gnu::noinline]] bool compute_column_value(std::size_t column, std::size_t slot) {
    settle_dollar();
    const CompiledExpression& field = *table_.input_field(column);
    if (!charged([&](Isolate& isolate) { return field.set_reference(isolate); })) return false;
    values_[slot].emplace(
        *isolate_.get_reference((*table_.content().inputs)[column].field->view()));
    current_ = slot;
    return true;
  }

  const CompiledTable& table_;
  Isolate& isolate_;
  EvaluationBudget& budget_;
  const expression::VmLimits limits_before_;
  std::optional<std::string> exhausted_;
  std::vector<std::optional<ColumnValue>> values_;  // by field slot
  std::size_t current_ = none;  // the slot whose value "$" holds
  std::size_t pending_ = none;  // the slot whose value "$" should hold
  std::size_t pending_column_ = 0;
};

// Whether every input column of the rule passes. Empty cells pass without evaluating anything,
// not even the column's field.
bool inputs_pass(const CompiledTable& table, std::size_t rule, TableRun& run) {
  const auto cells = table.input_cells(rule);
  for (std::size_t column = 0; column < cells.size(); ++column) {
    const CompiledTable::Cell& cell = cells[column];
    // Most cells have a fast form, and so a text, a program and a field: they go first.
    if (cell.fast != nullptr) {
      const ColumnValue* value = run.column_value(column);
      if (value == nullptr) return false;
      if (const std::optional<bool> passed = cell.fast->test(value->operand)) {
        if (!*passed) return false;
        continue;
      }
    } else {
      if (cell.text == nullptr) return false;
      if (!cell.program) continue;
    }
    if (table.input_field(column) != nullptr) {
      if (run.column_value(column) == nullptr) return false;
      run.settle_dollar();
      const auto test = run.charged([&](Isolate& isolate) { return cell.program->run_unary(isolate); });
      if (!test || !*test) return false;
    } else {
      run.settle_dollar();
      if (!holds_true(run.charged([&](Isolate& isolate) { return cell.program->run(isolate); }))) {
        return false;
      }
    }
  }
  return true;
}

// The rule's output object, or none when one of its output cells is missing or fails.
std::optional<Variable> rule_output(const CompiledTable& table, std::size_t rule, TableRun& run) {
  const auto& outputs = *table.content().outputs;
  const auto cells = table.output_cells(rule);
  Variable output = types::variable_empty_object();
  for (std::size_t column = 0; column < cells.size(); ++column) {
    const CompiledTable::Cell& cell = cells[column];
    if (cell.text == nullptr) return std::nullopt;
    if (!cell.program) continue;
    run.settle_dollar();
    auto value = run.charged([&](Isolate& isolate) { return cell.program->run(isolate); });
    if (!value) return std::nullopt;
    // A value the input holds is copied before a later column writes below it.
    dot_insert_unshared(output, outputs[column].field.view(), std::move(*value));
  }
  return output;
}

DecisionTableRuleTrace rule_trace(const CompiledTable& table, std::size_t rule_index,
                                  TableRun& run) {
  run.settle_dollar();
  Isolate& isolate = run.isolate();
  const types::DecisionTableRule& rule = (*table.content().rules)[rule_index];
  DecisionTableRuleTrace trace;
  trace.index = rule_index;
  const types::SharedString* id = rule.find("_id");
  trace.rule.insert(types::shared_text("_id"), types::variable_from_str(id ? id->view() : ""));
  if (const types::SharedString* description = rule.find("_description")) {
    trace.rule.insert(types::shared_text("_description"),
                      types::variable_from_str(description->view()));
  }
  const auto& inputs = *table.content().inputs;
  const auto cells = table.input_cells(rule_index);
  for (std::size_t column = 0; column < inputs.size(); ++column) {
    const CompiledExpression* field = table.input_field(column);
    if (field == nullptr) continue;
    const std::string_view field_text = inputs[column].field->view();
    // A column whose cells were all empty so far has no kept value: it is computed now, and not
    // kept.
    std::optional<Variable> value = isolate.get_reference(field_text);
    if (!value) {
      if (auto computed = run.charged([&](Isolate& machine) { return field->run(machine); })) {
        value = std::move(*computed);
      }
    }
    if (value) trace.reference_map.insert(types::shared_text(field_text), std::move(*value));
    std::string key(field_text);
    key += '[';
    key += inputs[column].id.view();
    key += ']';
    trace.rule.insert(types::shared_text(key),
                      types::variable_from_str(cells[column].text->view()));
  }
  return trace;
}

struct RuleMatch {
  Variable output;
  std::optional<DecisionTableRuleTrace> trace;
};

// The match of a rule whose inputs pass, or none when its output fails. Kept apart from the
// scan, which for most rules only tests inputs.
[[gnu::noinline]] std::optional<RuleMatch> matched_rule(const DecisionTableContext& context,
                                                        std::size_t rule, TableRun& run) {
  const CompiledTable& table = *context.content;
  std::optional<Variable> output = rule_output(table, rule, run);
  if (!output) return std::nullopt;
  RuleMatch match{std::move(*output), std::nullopt};
  if (context.config.trace) match.trace = rule_trace(table, rule, run);
  return match;
}

NodeResult table_steps_exhausted(const DecisionTableContext& context, const TableRun& run) {
  return std::unexpected(node_error(context, *run.exhausted()));
}

NodeResult handle_first_hit(DecisionTableContext& context, TableRun& run) {
  const std::size_t rules = context.content->content().rules->size();
  for (std::size_t rule = 0; rule < rules; ++rule) {
    if (!inputs_pass(*context.content, rule, run)) {
      if (run.exhausted()) return table_steps_exhausted(context, run);
      continue;
    }
    std::optional<RuleMatch> match = matched_rule(context, rule, run);
    if (run.exhausted()) return table_steps_exhausted(context, run);
    if (!match) continue;
    std::optional<Variable> trace_data;
    if (match->trace && context.trace_data) {
      context.trace_data->traces = std::move(*match->trace);
      trace_data = decision_table_trace_to_variable(*context.trace_data);
    }
    return NodeResponse{std::move(match->output), std::move(trace_data)};
  }
  return NodeResponse{Variable(), std::nullopt};
}

NodeResult handle_collect(DecisionTableContext& context, TableRun& run) {
  const std::size_t rules = context.content->content().rules->size();
  types::VariableArray outputs;
  std::vector<DecisionTableRuleTrace> traces;
  for (std::size_t rule = 0; rule < rules; ++rule) {
    if (!inputs_pass(*context.content, rule, run)) {
      if (run.exhausted()) return table_steps_exhausted(context, run);
      continue;
    }
    std::optional<RuleMatch> match = matched_rule(context, rule, run);
    if (run.exhausted()) return table_steps_exhausted(context, run);
    if (!match) continue;
    outputs.push_back(std::move(match->output));
    if (match->trace) traces.push_back(std::move(*match->trace));
  }
  std::optional<Variable> trace_data;
  if (context.trace_data) {
    context.trace_data->traces = std::move(traces);
    trace_data = decision_table_trace_to_variable(*context.trace_data);
  }
  return NodeResponse{types::variable_from_array(std::move(outputs)), std::move(trace_data)};
}

}  // namespace

NodeResult decision_table_handle(DecisionTableContext context) {
  IsolateLease isolate;
  // The top level is the run's own: "$" is written into it, never into the input.
  isolate->set_environment(types::variable_depth_clone(context.input, 1));
  TableRun run(*context.content, *isolate, *context.extensions.budget);
  if (context.content->content().hit_policy == types::DecisionTableHitPolicy::Collect) {
    return handle_collect(context, run);
  }
  return handle_first_hit(context, run);
}

}  // namespace qel::engine

#include "core/engine/compiled/compiled_node.h"

#include "core/types/support/expected.h"

namespace qel::engine {
namespace {

using expression::ParseFlavour;

std::optional<CompiledExpression> compile_unless_empty(const types::SharedString& text,
                                                       ParseFlavour flavour) {
  if (text.view().empty()) return std::nullopt;
  return CompiledExpression(text.view(), flavour);
}

std::optional<CompiledExpression> compile_input_field(const types::TransformAttributes& attributes) {
  if (!attributes.input_field) return std::nullopt;
  return CompiledExpression(attributes.input_field->view(), ParseFlavour::Standard);
}

template <class Content>
std::shared_ptr<const Content> share(const std::shared_ptr<const types::DecisionNode>& node,
                                     const Content& content) {
  return std::shared_ptr<const Content>(node, &content);
}

}  // namespace

CompiledTable::CompiledTable(std::shared_ptr<const types::DecisionTableContent> content)
    : content_(std::move(content)),
      input_count_(content_->inputs->size()),
      row_width_(content_->inputs->size() + content_->outputs->size()) {
  const auto& inputs = *content_->inputs;
  const auto& outputs = *content_->outputs;
  fields_.reserve(inputs.size());
  field_slots_.reserve(inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const auto& column = inputs[i];
    std::size_t slot = field_count_;
    if (column.field) {
      for (std::size_t earlier = 0; earlier < i; ++earlier) {
        if (inputs[earlier].field && inputs[earlier].field->view() == column.field->view()) {
          slot = field_slots_[earlier];
          break;
        }
      }
      if (slot == field_count_) ++field_count_;
    }
    field_slots_.push_back(slot);
    fields_.push_back(column.field ? std::optional<CompiledExpression>(std::in_place,
                                                                       column.field->view(),
                                                                       ParseFlavour::Standard)
                                   : std::nullopt);
  }
  cells_.reserve(content_->rules->size() * row_width_);
  const auto compile_cell = [&](Cell& cell, ParseFlavour flavour) {
    if (cell.text == nullptr || cell.text->view().empty()) return;
    cell.program = &programs_.emplace_back(cell.text->view(), flavour);
  };
  std::vector<std::size_t> fast_cells;  // the cell of each fast test, by index
  for (const types::DecisionTableRule& rule : *content_->rules) {
    for (const auto& column : inputs) {
      Cell& cell = cells_.emplace_back();
      cell.text = rule.find(column.id.view());
      compile_cell(cell, column.field ? ParseFlavour::Unary : ParseFlavour::Standard);
      if (cell.program == nullptr || !column.field) continue;
      if (auto fast = FastTest::recognise(cell.text->view())) {
        fast_tests_.push_back(std::move(*fast));
        fast_cells.push_back(cells_.size() - 1);
      }
    }
    for (const auto& column : outputs) {
      Cell& cell = cells_.emplace_back();
      cell.text = rule.find(column.id.view());
      compile_cell(cell, ParseFlavour::Standard);
    }
  }
  // Pointed to only once complete, as the vector no longer moves its tests.
  for (std::size_t index = 0; index < fast_cells.size(); ++index) {
    cells_[fast_cells[index]].fast = &fast_tests_[index];
  }
}

CompiledNode compile_node(const std::shared_ptr<const types::DecisionNode>& node) {
  return std::visit(
      support::Overloaded{
          [&](const types::DecisionTableContent& table) {
            return CompiledNode{compile_input_field(table.transform_attributes),
                                CompiledTable(share(node, table))};
          },
          [&](const types::ExpressionNodeContent& content) {
            CompiledExpressions compiled{share(node, content), {}};
            compiled.expressions.reserve(content.expressions->size());
            for (const types::Expression& expression : *content.expressions) {
              compiled.expressions.push_back(
                  expression.key.view().empty()
                      ? std::nullopt
                      : compile_unless_empty(expression.value, ParseFlavour::Standard));
            }
            return CompiledNode{compile_input_field(content.transform_attributes),
                                std::move(compiled)};
          },
          [&](const types::SwitchNodeContent& content) {
            CompiledSwitch compiled{share(node, content), {}};
            compiled.conditions.reserve(content.statements->size());
            for (const types::SwitchStatement& statement : *content.statements) {
              compiled.conditions.push_back(
                  compile_unless_empty(statement.condition, ParseFlavour::Standard));
            }
            return CompiledNode{std::nullopt, std::move(compiled)};
          },
          [&](const types::DecisionNodeContent& content) {
            return CompiledNode{compile_input_field(content.transform_attributes),
                                CompiledDecisionNode{share(node, content)}};
          },
          [](const auto&) { return CompiledNode{}; },
      },
      node->kind);
}

}  // namespace qel::engine

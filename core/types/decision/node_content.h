#pragma once

// The contents of input, output, function, decision (sub-decision), expression and custom
// nodes, and the transform attributes that decision, decision-table and expression contents
// carry beside their own members. Records hold what the document says, read once and never
// changed; what they mean is the business of the node handlers.

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "core/types/decision/shared.h"

namespace qel::types {

enum class TransformExecutionMode : std::uint8_t { Single, Loop };

// "single" or "loop".
constexpr std::string_view transform_execution_mode_text(TransformExecutionMode mode) noexcept {
  return mode == TransformExecutionMode::Loop ? "loop" : "single";
}

struct TransformAttributes {
  // Never empty and never white space only: blank texts are read as none.
  std::optional<SharedString> input_field;
  std::optional<SharedString> output_path;
  TransformExecutionMode execution_mode = TransformExecutionMode::Single;
  bool pass_through = false;

  friend bool operator==(const TransformAttributes&, const TransformAttributes&) = default;
};

// The JSON Schema of an input or output node, parsed once when the document is read.
struct InputNodeContent {
  std::optional<SharedJson> schema;

  friend bool operator==(const InputNodeContent&, const InputNodeContent&) = default;
};

struct OutputNodeContent {
  std::optional<SharedJson> schema;

  friend bool operator==(const OutputNodeContent&, const OutputNodeContent&) = default;
};

struct FunctionContent {
  SharedString source;
  bool omit_nodes = false;

  friend bool operator==(const FunctionContent&, const FunctionContent&) = default;
};

// Version 2 (a FunctionContent) or version 1 (the bare source text of a script), in the order in
// which the reader tries them.
struct FunctionNodeContent {
  std::variant<FunctionContent, SharedString> version;

  const FunctionContent* version2() const noexcept {
    return std::get_if<FunctionContent>(&version);
  }
  const SharedString* version1() const noexcept { return std::get_if<SharedString>(&version); }

  friend bool operator==(const FunctionNodeContent&, const FunctionNodeContent&) = default;
};

struct DecisionNodeContent {
  // The key under which the loader finds the decision to evaluate.
  SharedString key;
  TransformAttributes transform_attributes;

  friend bool operator==(const DecisionNodeContent&, const DecisionNodeContent&) = default;
};

struct Expression {
  SharedString id;
  SharedString key;
  SharedString value;

  friend bool operator==(const Expression&, const Expression&) = default;
};

struct ExpressionNodeContent {
  SharedList<Expression> expressions;
  TransformAttributes transform_attributes;

  friend bool operator==(const ExpressionNodeContent&, const ExpressionNodeContent&) = default;
};

struct CustomNodeContent {
  SharedString kind;
  // Any JSON, null included.
  SharedJson config;

  friend bool operator==(const CustomNodeContent&, const CustomNodeContent&) = default;
};

}  // namespace qel::types

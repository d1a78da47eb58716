#pragma once

// The constraints behind the keywords we check ourselves (see keyword_takeover.h), and the
// builders valijson's parser makes them with.

#include <memory>
#include <string>
#include <vector>

#include <valijson/constraint_builder.hpp>
#include <valijson/constraints/concrete_constraints.hpp>
#include <valijson/validation_results.hpp>

#include "core/engine/schema/format_check.h"
#include "core/engine/schema/number_reading.h"

namespace re2 {
class RE2;
}

namespace qel::engine::schema {

// "pattern": the string must contain a match of the regular expression (it is not anchored).
class RegexPatternConstraint final : public valijson::constraints::PolyConstraint {
 public:
  explicit RegexPatternConstraint(std::shared_ptr<const re2::RE2> regex) noexcept
      : regex_(std::move(regex)) {}

  bool validate(const valijson::adapters::Adapter& target, const std::vector<std::string>& context,
                valijson::ValidationResults* results) const override;

 private:
  valijson::constraints::Constraint* cloneInto(void* place) const override;
  std::size_t sizeOf() const override { return sizeof(RegexPatternConstraint); }

  std::shared_ptr<const re2::RE2> regex_;  // shared by the copies valijson makes
};

class FormatConstraint final : public valijson::constraints::PolyConstraint {
 public:
  explicit FormatConstraint(AssertedFormat format) noexcept : format_(format) {}

  bool validate(const valijson::adapters::Adapter& target, const std::vector<std::string>& context,
                valijson::ValidationResults* results) const override;

 private:
  valijson::constraints::Constraint* cloneInto(void* place) const override;
  std::size_t sizeOf() const override { return sizeof(FormatConstraint); }

  AssertedFormat format_;
};

// "multipleOf" (multiple_of.h): a number must be an integer multiple of the divisor.
class MultipleOfConstraint final : public valijson::constraints::PolyConstraint {
 public:
  MultipleOfConstraint(DecimalParts divisor, double nearest, std::string text) noexcept
      : divisor_(std::move(divisor)), nearest_(nearest), text_(std::move(text)) {}

  bool validate(const valijson::adapters::Adapter& target, const std::vector<std::string>& context,
                valijson::ValidationResults* results) const override;

 private:
  valijson::constraints::Constraint* cloneInto(void* place) const override;
  std::size_t sizeOf() const override { return sizeof(MultipleOfConstraint); }

  DecimalParts divisor_;
  double nearest_;    // for divisors beyond the exact check
  std::string text_;  // as the schema writes it, for the message
};

// Each throws std::runtime_error for a value it cannot build from; the parser turns that into
// the compile error.
class RegexPatternBuilder final : public valijson::ConstraintBuilder {
 public:
  valijson::constraints::Constraint* make(const valijson::adapters::Adapter& value) const override;
};

class FormatBuilder final : public valijson::ConstraintBuilder {
 public:
  valijson::constraints::Constraint* make(const valijson::adapters::Adapter& value) const override;
};

class MultipleOfBuilder final : public valijson::ConstraintBuilder {
 public:
  valijson::constraints::Constraint* make(const valijson::adapters::Adapter& value) const override;
};

}  // namespace qel::engine::schema

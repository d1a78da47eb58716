#include "core/types/rcvalue/rcvalue.h"

#include "core/types/support/stack_growth.h"

namespace qel::types {

RcValue::RcValue(RcArray elements) : payload_(std::make_unique<RcArray>(std::move(elements))) {}

RcValue::RcValue(RcObject members) : payload_(std::make_unique<RcObject>(std::move(members))) {}

RcValue::~RcValue() {
  // A tree made from a deeply nested value is as deep as the value; tearing it down must not
  // overflow the stack either.
  if (kind() == RcValueKind::Array || kind() == RcValueKind::Object) {
    with_stack_growth([this] { payload_ = std::monostate{}; });
  }
}

}  // namespace qel::types

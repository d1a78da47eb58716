// Member access. A chain of accesses with literal keys on a name or on $root compiles to one
// FetchFast opcode, so no intermediate container is pushed and no key is converted at run time.

#include <cstdint>
#include <limits>
#include <optional>

#include "core/expression/compiler/compiler.h"
#include "core/types/support/expected.h"
#include "core/types/support/stack_growth.h"

namespace qel::expression {

namespace {

// The step a literal property stands for, if it has one: a name, or a non-negative number that
// fits 32 bits once its fraction is dropped.
std::optional<FetchFastTarget> literal_step(const Node* property) {
  if (const auto* name = property->as<StringNode>()) {
    return FetchFastTarget::member(name->text);
  }
  if (const auto* number = property->as<NumberNode>()) {
    const std::optional<std::uint64_t> index = number->value.to_uint64();
    if (index && *index <= std::numeric_limits<std::uint32_t>::max()) {
      return FetchFastTarget::element(static_cast<std::uint32_t>(*index));
    }
  }
  return std::nullopt;
}

}  // namespace

// The chain is walked once, from the outermost access down to its base. The first access met
// whose key is not literal (or a base that is neither a name nor $root) is where the fast path
// stops: every access above it compiles to Fetch, and everything below it is compiled afresh,
// so each access of a long chain is looked at a bounded number of times.
Compiler::Step Compiler::member_code(const Node* member) {
  std::size_t steps = 0;
  const Node* current = member;
  const Node* stop = nullptr;
  while (const auto* access = current->as<MemberNode>()) {
    if (!literal_step(access->property)) {
      stop = current;
      break;
    }
    ++steps;
    current = access->node;
  }

  std::size_t prefix = 0;
  if (stop == nullptr) {
    if (current->as<IdentifierNode>() != nullptr) {
      prefix = 2;
    } else if (current->as<RootNode>() != nullptr) {
      prefix = 1;
    } else {
      stop = current;
    }
  }
  if (stop != nullptr) {
    return member_chain_code(member, stop);
  }

  std::span<FetchFastTarget> path = arena_.make_array<FetchFastTarget>(prefix + steps);
  if (const auto* name = current->as<IdentifierNode>()) {
    path[0] = FetchFastTarget::begin();
    path[1] = FetchFastTarget::member(name->name);
  } else {
    path[0] = FetchFastTarget::root();
  }
  std::size_t at = path.size();
  for (const Node* node = member; at > prefix; node = node->as<MemberNode>()->node) {
    path[--at] = *literal_step(node->as<MemberNode>()->property);
  }
  emit(Opcode::make<OpcodeKind::FetchFast>({path}));
  return {};
}

Compiler::Step Compiler::member_chain_code(const Node* member, const Node* stop) {
  return types::with_stack_growth([&]() -> Step {
    const MemberNode& access = *member->as<MemberNode>();
    QEL_TRY(member == stop || access.node == stop ? node_code(access.node)
                                                  : member_chain_code(access.node, stop));
    QEL_TRY(node_code(access.property));
    emit(Opcode::make<OpcodeKind::Fetch>());
    return {};
  });
}

}  // namespace qel::expression

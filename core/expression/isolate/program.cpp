/*
 * Turns source text into bytecode, either borrowed or owned. compile_borrowed runs lexer, parser
 * and compiler in turn and stops at the first that fails. compile calls it on local storage, then
 * builds a Program that copies out what the bytecode refers to before that storage goes. The copy
 * takes two passes, one to measure and one to fill, because the new opcodes hold views and spans
 * into vectors that must not reallocate once the first is handed out.
 */
#include "core/expression/isolate/program.h"

#include <string_view>
#include <unordered_map>

#include "core/expression/compiler/compiler.h"
#include "core/expression/lexer/lexer.h"
#include "core/expression/parser/parse.h"
#include "core/types/support/expected.h"

namespace qel::expression {

namespace {

// Appends texts to storage reserved for all of them, each distinct text once. The storage never
// grows past its reservation, so the views handed out stay valid.
class TextPool {
 public:
  // The capacity must cover the sum of all texts appended later; a reallocation would leave
  // earlier views dangling.
  TextPool(std::vector<char>& storage, std::size_t capacity) : storage_(storage) {
    storage_.reserve(capacity);
  }

  std::string_view append(std::string_view text) {
    const std::size_t at = storage_.size();
    storage_.insert(storage_.end(), text.begin(), text.end());
    return {storage_.data() + at, text.size()};
  }

  // The key is the borrowed view, not the copy, so the caller's text must outlive the pool.
  std::string_view intern(std::string_view text) {
    const auto [entry, added] = held_.try_emplace(text);
    if (added) entry->second = append(text);
    return entry->second;
  }

 private:
  std::vector<char>& storage_;
  std::unordered_map<std::string_view, std::string_view> held_;  // borrowed text -> own copy
};

}  // namespace

std::expected<void, IsolateError> compile_borrowed(std::string_view source, ParseFlavour flavour,
                                                   std::vector<Token>& tokens, Arena& arena,
                                                   std::vector<Opcode>& bytecode) {
  // The old bytecode may point into the arena, so it is emptied along with it, before a stage can
  // fail and return.
  arena.reset();
  tokens.clear();
  bytecode.clear();
  if (auto lexed = lex_source(source, tokens); !lexed) {
    return std::unexpected(IsolateError::lexer(std::move(lexed.error())));
  }
  auto root = parse_tokens(tokens, arena, flavour);
  if (!root) {
    return std::unexpected(IsolateError::parser(std::move(root.error())));
  }
  // The tree lives in the arena, which must not be reset between parsing and this step.
  if (auto compiled = compile_tree(*root, bytecode, arena); !compiled) {
    return std::unexpected(IsolateError::compiler(std::move(compiled.error())));
  }
  return {};
}

std::expected<Program, IsolateError> compile(std::string_view source, ParseFlavour flavour) {
  std::vector<Token> tokens;
  Arena arena;
  std::vector<Opcode> bytecode;
  QEL_TRY(compile_borrowed(source, flavour, tokens, arena, bytecode));
  return Program(source, flavour, bytecode);
}

Program::Program(std::string_view source, ParseFlavour flavour, std::span<const Opcode> borrowed)
    : flavour_(flavour), source_size_(source.size()) {
  // An upper bound: a repeated name is counted each time but stored once. If the bytecode of "a +
  // a" fetches a twice, 5 + 1 + 1 = 7 bytes are reserved and 6 used.
  std::size_t text_bytes = source.size();
  std::size_t target_count = 0;
  for (const Opcode& opcode : borrowed) {
    switch (opcode.kind()) {
      case OpcodeKind::FetchEnv:
        text_bytes += opcode.operand<OpcodeKind::FetchEnv>().name.size();
        break;
      case OpcodeKind::PushString:
        text_bytes += opcode.operand<OpcodeKind::PushString>().text.size();
        break;
      case OpcodeKind::FetchFast:
        for (const FetchFastTarget& target : opcode.operand<OpcodeKind::FetchFast>().targets) {
          text_bytes += target.name.size();
          ++target_count;
        }
        break;
      default:
        break;
    }
  }

  TextPool pool(texts_, text_bytes);
  // The source goes first because source() reads from the start of the storage. It is appended,
  // not interned, so a name equal to the whole source still gets its own copy.
  pool.append(source);
  // Each FetchFast opcode keeps a span into this vector, so it must hold every path without
  // growing.
  targets_.reserve(target_count);
  bytecode_.reserve(borrowed.size());
  for (const Opcode& opcode : borrowed) {
    switch (opcode.kind()) {
      case OpcodeKind::FetchEnv:
        bytecode_.push_back(Opcode::make<OpcodeKind::FetchEnv>(
            {pool.intern(opcode.operand<OpcodeKind::FetchEnv>().name)}));
        break;
      case OpcodeKind::PushString: {
        const TextOperand& text = opcode.operand<OpcodeKind::PushString>();
        bytecode_.push_back(
            Opcode::make<OpcodeKind::PushString>({pool.intern(text.text), text.slot}));
        break;
      }
      case OpcodeKind::FetchFast: {
        const std::size_t first = targets_.size();
        // Taken by value, so that the name can be pointed at the pool while the borrowed path
        // stays untouched.
        for (FetchFastTarget target : opcode.operand<OpcodeKind::FetchFast>().targets) {
          if (target.kind == FetchFastTarget::Kind::String) target.name = pool.intern(target.name);
          targets_.push_back(target);
        }
        const std::span<const FetchFastTarget> path(targets_.data() + first,
                                                    targets_.size() - first);
        bytecode_.push_back(Opcode::make<OpcodeKind::FetchFast>({path}));
        break;
      }
      default:
        // Copied as it stands, which is right only for operands without views or spans. An opcode
        // kind that refers to text or a path needs a case in both loops.
        bytecode_.push_back(opcode);
        break;
    }
  }
}

}  // namespace qel::expression

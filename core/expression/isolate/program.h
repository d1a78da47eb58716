#pragma once

// Program: an expression compiled once, to be run any number of times.
//
// `compile` lexes, parses and compiles a source, standard or unary, and gives the Program or the
// error of the stage that failed, exactly as running the source afresh would report it. The
// Program owns everything its bytecode refers to: a copy of the source, each distinct name (of
// FetchEnv and of FetchFast steps) and each pushed text once, and the FetchFast paths. Nothing is
// borrowed from the source, the syntax tree or its arena, so a Program outlives the call that
// made it. An Isolate runs it against its environment (isolate.h); errors of running come from
// the run, with the texts of running afresh.
//
// Threads: a Program is immutable and holds plain data only (texts, exact decimals, kinds and
// offsets), never a Variable or any other reference-counted value: a pushed text becomes a
// String value inside each run, on the running thread. So one Program may be shared between
// threads (for instance through a std::shared_ptr<const Program>) and run by isolates on all of
// them at once.

#include <cstddef>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "core/expression/arena/arena.h"
#include "core/expression/compiler/opcode.h"
#include "core/expression/isolate/isolate_error.h"
#include "core/expression/lexer/token.h"
#include "core/expression/parser/parser.h"

namespace qel::expression {

class Program;

std::expected<Program, IsolateError> compile(std::string_view source, ParseFlavour flavour);

class Program {
 public:
  // Moving keeps every view valid: the storage the bytecode refers to moves along unchanged.
  Program(Program&&) noexcept = default;
  Program& operator=(Program&&) noexcept = default;
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program() = default;

  ParseFlavour flavour() const noexcept { return flavour_; }
  std::string_view source() const noexcept { return {texts_.data(), source_size_}; }
  std::span<const Opcode> bytecode() const noexcept { return bytecode_; }

 private:
  friend std::expected<Program, IsolateError> compile(std::string_view source,
                                                      ParseFlavour flavour);

  // Copies `source` and every text and path `borrowed` refers to into storage of its own.
  Program(std::string_view source, ParseFlavour flavour, std::span<const Opcode> borrowed);

  ParseFlavour flavour_;
  std::size_t source_size_;
  std::vector<char> texts_;  // the source, then each distinct text of the bytecode once
  std::vector<FetchFastTarget> targets_;  // every FetchFast path, one after another
  std::vector<Opcode> bytecode_;
};

// The compiling step shared by `compile` and the isolate's own runs of a source: lexes, parses
// and compiles into the given storage (all three emptied first). The bytecode borrows from
// `source` and `arena`, so it is valid only while both are and until the arena is reset.
std::expected<void, IsolateError> compile_borrowed(std::string_view source, ParseFlavour flavour,
                                                   std::vector<Token>& tokens, Arena& arena,
                                                   std::vector<Opcode>& bytecode);

}  // namespace qel::expression

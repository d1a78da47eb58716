#pragma once

// The instruction set: the one list of opcodes that the compiler emits and the machine runs.
//
// Each row is X(name, operand type, meaning). The enum, the names and the debug texts are all
// generated from this list, so adding an opcode is one row here plus its case in the machine.
// The order is fixed: opcodes are numbered by their row.
//
// Operand types (declared in opcode.h):
//   NoOperand                       nothing
//   bool                            a boolean
//   TextOperand                     a text (borrowed like names) and its slot in the run's texts
//   types::Decimal                  an exact decimal number
//   NameOperand                     a name borrowed from the syntax tree or held by a Program
//   FetchFastPath                   a list of FetchFastTarget
//   JumpOperand                     a JumpKind and an unsigned 32-bit offset
//   CompareKind                     the ordering test
//   FunctionCallOperand             kind (FunctionKind), arg_count (unsigned 32-bit)
//   MethodCallOperand               kind (MethodKind), arg_count (unsigned 32-bit)
//   AssignedObjectEndOperand        with_return (boolean)
//   IntervalOperand                 left_bracket, right_bracket (Bracket)

#define QEL_OPCODE_TABLE(X)                                                                       \
  X(PushNull, NoOperand, "pushes Null")                                                           \
  X(PushBool, bool, "pushes the boolean")                                                         \
  X(PushString, TextOperand, "pushes a String holding the text")                                   \
  X(PushNumber, types::Decimal, "pushes the number")                                              \
  X(Pop, NoOperand, "removes the top value")                                                      \
  X(Flatten, NoOperand, "pops an array; pushes it with nested arrays spliced in (one level)")     \
  X(Join, NoOperand, "pops a separator, then an array of Strings; pushes them joined")            \
  X(Fetch, NoOperand, "pops a key, then a container; pushes the member it selects, or Null")      \
  X(FetchRootEnv, NoOperand, "pushes the working environment as a whole")                         \
  X(FetchEnv, NameOperand, "pushes the environment's member of that name, or Null")               \
  X(FetchFast, FetchFastPath, "pushes the value the path reaches; a step that fails gives Null")  \
  X(Negate, NoOperand, "pops a number; pushes its negation")                                      \
  X(Not, NoOperand, "pops a boolean; pushes its negation")                                        \
  X(Equal, NoOperand, "pops two values; pushes whether they are equal")                           \
  X(Jump, JumpOperand, "moves the instruction pointer; conditional kinds only peek")              \
  X(In, NoOperand, "pops a container, then a needle; pushes whether the needle is in it")         \
  X(Compare, CompareKind, "pops right, then left; pushes the ordering test")                      \
  X(Add, NoOperand, "pops right, then left; pushes the sum or the concatenation")                 \
  X(Subtract, NoOperand, "pops right, then left; pushes left - right")                            \
  X(Multiply, NoOperand, "pops right, then left; pushes left * right")                            \
  X(Divide, NoOperand, "pops right, then left; pushes left / right")                              \
  X(Modulo, NoOperand, "pops right, then left; pushes the remainder of left / right")             \
  X(Exponent, NoOperand, "pops right, then left; pushes left raised to right")                    \
  X(Slice, NoOperand, "pops start, then inclusive end, then a value; pushes the sub-range")       \
  X(Array, NoOperand, "pops a count n, then n values; pushes them as an array in push order")     \
  X(Object, NoOperand, "pops a count n, then n value/key pairs; pushes an object of them")        \
  X(AssignedObjectBegin, NoOperand, "fills the assignment slot with a new empty object")          \
  X(AssignedObjectStep, NoOperand, "pops a value, then a dotted key; stores it in env and slot")  \
  X(AssignedObjectEnd, AssignedObjectEndOperand, "empties the slot; pushes it or keeps the top")  \
  X(Len, NoOperand, "pushes the length of the top value, which stays")                            \
  X(IncrementIt, NoOperand, "advances the innermost scope's position")                            \
  X(IncrementCount, NoOperand, "adds one to the innermost scope's counter")                       \
  X(GetCount, NoOperand, "pushes the innermost scope's counter")                                  \
  X(GetLen, NoOperand, "pushes the innermost scope's length")                                     \
  X(Pointer, NoOperand, "pushes the element at the innermost scope's position")                   \
  X(Begin, NoOperand, "pops an array or a number interval; opens a scope over it")                \
  X(End, NoOperand, "closes the innermost scope")                                                 \
  X(CallFunction, FunctionCallOperand, "replaces the top arg_count values by the call's result")  \
  X(CallMethod, MethodCallOperand, "replaces receiver and arg_count values by the result")        \
  X(Interval, IntervalOperand, "pops the right end, then the left end; pushes an interval")


// The kinds of Jump, X(kind, name in errors, meaning). A failing jump reports the name of its kind
// rather than "Jump", so the four conditional kinds have names of their own.
#define QEL_JUMP_KIND_TABLE(X)                                                      \
  X(Forward, "Jump", "always, forward by the offset")                               \
  X(Backward, "Jump", "always, back by the offset")                                 \
  X(IfTrue, "JumpIfTrue", "forward when the top value is true")                    \
  X(IfFalse, "JumpIfFalse", "forward when the top value is false")                 \
  X(IfNotNull, "JumpIfNull", "forward when the top value is not Null")             \
  X(IfEnd, "JumpIfEnd", "forward when the innermost scope has no element left")

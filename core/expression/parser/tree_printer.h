#pragma once

// Test helper: a syntax tree as compact text, so tests can state tree shapes in one line.
//
//   (a + b)  (-x)  (not x)        Binary and Unary
//   Paren(x)  Member(a, 'b')      Parenthesized, Member ('b' is a String node)
//   Slice(a, 1, _)                absent parts as _
//   Interval[1, 5)                with the brackets as written
//   c ? x : y  written Cond(c, x, y)
//   len(x)  map(xs, Closure((Pointer * 2)))  x->add(1, 'day')
//   [1, 2]  {'a': 1}  Template('a', x)  Assign('a' = 1; 'b' = 2; out)
//   Error<text>  Error<text>(held node)

#include <string>

#include "core/expression/parser/node.h"

namespace qel::expression {

std::string print_tree(const Node* node);

}  // namespace qel::expression

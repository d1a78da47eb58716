#pragma once

// The JavaScript the module runs once per environment when it loads, before any script of the
// user's could have changed the built-ins it takes (Map, Object.keys, JSON.stringify, ...). It
// gives the helpers that conversions call (module_instance.h, JsBuiltins, says what each does).

#include <cstdint>
#include <string_view>

namespace qel::bindings {

// What the context walker reports in the first element of its array answer. Kept in step with the
// numbers in the script below.
enum class ContextWalkAnswer : std::uint8_t {
  Shared = 0,  // [0, text, places]: the text, with containers repeated at the places listed
  Undefined = 1,
  Symbol = 2,
  Function = 3,
  BigInt = 4,
  External = 5,
  NotANumber = 6,
  PositiveInfinity = 7,
  NegativeInfinity = 8,
  Cycle = 9,
  TooDeep = 10,
  TooMany = 11,
  LoneSurrogate = 12,  // [12, index]
};

inline constexpr std::string_view builtins_script = R"js((() => {
  'use strict';
  const call = Function.prototype.call;
  const MapOfSeen = Map;
  const mapGet = call.bind(Map.prototype.get);
  const mapSet = call.bind(Map.prototype.set);
  const isArray = Array.isArray;
  const keys = Object.keys;
  const create = Object.create;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const floor = Math.floor;
  const listRoot = (container, ownKeys) => {
    if (isArray(container)) return -1;
    return ownKeys ? keys(container) : -2;
  };
  const meetContainer = (seen, root, container, ownKeys) => {
    if (container === root) return -3;
    const found = mapGet(seen, container);
    if (found !== undefined) return found;
    mapSet(seen, container, seen.size);
    if (isArray(container)) return -1;
    return ownKeys ? keys(container) : -2;
  };
  const readValues = (object, names, start) => {
    // No prototype: no setter of Object.prototype can see the values stored here.
    const values = create(null);
    let count = 0;
    for (let index = start; index < names.length; index += 1) {
      const value = object[names[index]];
      values[count] = value;
      count += 1;
      const type = typeof value;
      if (value !== null && type !== 'number' && type !== 'string' && type !== 'boolean' &&
          type !== 'undefined') {
        break;
      }
    }
    values.length = count;
    return values;
  };

  // contextWalker(maxDepth, maxValues) makes the walk of context_text.h: walk(root, isExternal)
  // gives the context as JSON text, read the way JSON.stringify reads it (the same getters and
  // proxy traps in the same order, without toJSON), and stops at the first value it refuses. A
  // container met again is written as null and its place listed: [0, text, "place,number,..."],
  // where the place counts the values written before it and the number counts the containers
  // below the root in the order they were first met. A refusal is [kind] or [kind, detail], the
  // kinds those of ContextWalkAnswer. Nothing here uses a built-in the user can replace later.
  // RegExp.prototype.exec runs the expression itself, where test would look up an `exec`
  // property that a script may have replaced.
  const exec = call.bind(RegExp.prototype.exec);
  const surrogate = /[\uD800-\uDFFF]/;
  // A text without a quote, backslash, control character or surrogate is its own JSON string
  // between quotes; finding out costs half of what JSON.stringify does.
  const unplain = /["\\\u0000-\u001F\uD800-\uDFFF]/;
  const isPlain = (text) => exec(unplain, text) === null;
  const codeAt = call.bind(String.prototype.charCodeAt);
  const loneSurrogateAt = (text) => {
    if (exec(surrogate, text) === null) return -1;
    for (let index = 0; index < text.length; index += 1) {
      const unit = codeAt(text, index);
      if (unit >= 0xDC00 && unit <= 0xDFFF) return index;
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        const next = codeAt(text, index + 1);
        if (!(next >= 0xDC00 && next <= 0xDFFF)) return index;
        index += 1;
      }
    }
    return -1;
  };
  const contextWalker = (maxDepth, maxValues) => (root, isExternal) => {
    let text = '';
    let placed = 0;  // values the graph holds (a repeated container is not one more)
    let written = 0;  // values written to the text, repeats included
    let seen = null;  // Map: container below the root to its number
    let heights = null;  // by number: levels of containers a container holds, 0 while read
    let containers = 0;
    let shared = '';
    let refusal = null;
    const refuse = (kind, detail) => {
      refusal = detail === undefined ? [kind] : [kind, detail];
      return -1;
    };
    const scalar = (json) => {
      if (placed >= maxValues) return refuse(11);
      placed += 1;
      written += 1;
      text += json;
      return 0;
    };
    // Each gives the value's height (0 for a scalar), or -1 once refused.
    const value = (item, depth) => {
      switch (typeof item) {
        case 'string': {
          if (isPlain(item)) return scalar('"' + item + '"');
          const lone = loneSurrogateAt(item);
          if (lone >= 0) return refuse(12, lone);
          return scalar(stringify(item));
        }
        case 'number':
          if (item !== item) return refuse(6);
          if (item === Infinity) return refuse(7);
          if (item === -Infinity) return refuse(8);
          return scalar('' + item);
        case 'boolean': return scalar(item ? 'true' : 'false');
        case 'object': return item === null ? scalar('null') : container(item, depth);
        case 'undefined': return refuse(1);
        case 'symbol': return refuse(2);
        case 'function': return refuse(3);
        case 'bigint': return refuse(4);
        default: return refuse(1);
      }
    };
    const container = (item, depth) => {
      if (depth >= maxDepth) return isExternal(item) ? refuse(5) : refuse(10);
      if (placed >= maxValues) return isExternal(item) ? refuse(5) : refuse(11);
      let number = -1;
      if (depth > 0) {
        if (item === root) return refuse(9);
        if (seen === null) {
          seen = new MapOfSeen();
          heights = create(null);
        }
        const met = mapGet(seen, item);
        if (met !== undefined) {
          const height = heights[met];
          if (height === 0) return refuse(9);
          if (depth + height - 1 >= maxDepth) return refuse(10);
          shared += written + ',' + met + ',';
          written += 1;
          text += 'null';
          return height;
        }
        number = containers;
        containers += 1;
        mapSet(seen, item, number);
        heights[number] = 0;
      }
      placed += 1;
      written += 1;
      const height = isArray(item) ? array(item, depth + 1) : object(item, depth + 1);
      if (height > 0 && number >= 0) heights[number] = height;
      return height;
    };
    const array = (items, depth) => {
      let length = items.length;
      if (typeof length !== 'number' || !(length >= 0 && length <= 4294967295 && floor(length) === length)) {
        // A proxy's length, as ToLength reads it, within the lengths an array can have.
        length = +length;
        length = length > 0 ? (length > 4294967295 ? 4294967295 : floor(length)) : 0;
      }
      text += '[';
      let height = 0;
      for (let index = 0; index < length; index += 1) {
        if (index > 0) text += ',';
        const inner = value(items[index], depth);
        if (inner < 0) return -1;
        if (inner > height) height = inner;
      }
      text += ']';
      return height + 1;
    };
    const object = (members, depth) => {
      const names = keys(members);
      if (names.length === 0 && isExternal(members)) return refuse(5);
      text += '{';
      let first = true;
      let height = 0;
      for (let index = 0; index < names.length; index += 1) {
        const name = names[index];
        const item = members[name];
        if (item === undefined) continue;
        let key;
        if (isPlain(name)) {
          key = '"' + name + '":';
        } else {
          const lone = loneSurrogateAt(name);
          if (lone >= 0) return refuse(12, lone);
          key = stringify(name) + ':';
        }
        text += first ? key : ',' + key;
        first = false;
        const inner = value(item, depth);
        if (inner < 0) return -1;
        if (inner > height) height = inner;
      }
      text += '}';
      return height + 1;
    };
    if (value(root, 0) < 0) return refusal;
    return shared === '' ? text : [0, text, shared];
  };
  return [Map, listRoot, meetContainer, readValues, contextWalker, parse];
})())js";

}  // namespace qel::bindings

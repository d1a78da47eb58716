'use strict';

// How JavaScript contexts become JSON values, and the bad input that must fail in order: each
// row is refused with an error (thrown by the sync form, thrown before any promise by the
// promise form), never a crash.

const test = require('node:test');
const assert = require('node:assert/strict');
const { qel } = require('./support.js');

function nested(depth, make) {
  let root = null;
  for (let level = 0; level < depth; level += 1) root = make(root);
  return root;
}

const objectsDeep = (depth) => nested(depth, (inner) => (inner === null ? {} : { a: inner }));
const arraysDeep = (depth) => nested(depth, (inner) => (inner === null ? [] : [inner]));

test('contexts convert member by member', () => {
  const cases = [
    { name: 'undefined members are dropped', context: { a: undefined, b: 1 }, expression: 'keys($root)', value: ['b'] },
    { name: 'inherited members are not read', context: Object.assign(Object.create({ inherited: 1 }), { own: 2 }), expression: 'keys($root)', value: ['own'] },
    { name: 'symbol keys are skipped', context: { [Symbol('s')]: 1, a: 2 }, expression: 'keys($root)', value: ['a'] },
    { name: 'non-enumerable members are skipped', context: Object.defineProperty({ a: 1 }, 'hidden', { value: 2 }), expression: 'keys($root)', value: ['a'] },
    { name: 'getters are read', context: { get a() { return 7; } }, expression: 'a', value: 7 },
    { name: 'numeric keys become strings', context: { 1: 'one' }, expression: '$root["1"]', value: 'one' },
    { name: 'a shared object is no cycle', context: ((shared) => ({ a: shared, b: shared }))({ x: 2 }), expression: 'a.x + b.x', value: 4 },
    ...[250, 251, 252, 253, 254, 255, 256, 1000].map((length) => ({
      name: `strings of ${length} bytes and more, cut inside a character`,
      context: { ['k'.repeat(length) + '€']: 'v'.repeat(length) + '😀' },
      expression: 'values($root)[0] + keys($root)[0]',
      value: 'v'.repeat(length) + '😀' + 'k'.repeat(length) + '€',
    })),
    { name: 'a real U+FFFD is kept', context: { a: 'x\uFFFD' }, expression: 'a', value: 'x\uFFFD' },
    { name: 'surrogate pairs are kept', context: { '😀': '😀' }, expression: '$root["😀"]', value: '😀' },
    { name: 'a date is an object of its enumerable members', context: { d: new Date(0) }, expression: 'd', value: {} },
    { name: '127 levels of objects', context: objectsDeep(127), expression: '1', value: 1 },
    { name: '127 levels of arrays', context: { a: arraysDeep(126) }, expression: '1', value: 1 },
  ];
  for (const { name, context, expression, value } of cases) {
    assert.deepEqual(qel.evaluateExpressionSync(expression, context), value, name);
  }
});

const cyclic = { a: 1 };
cyclic.self = cyclic;
const cyclicArray = [1];
cyclicArray.push([cyclicArray]);
const sparse = [];
sparse.length = 2 ** 32 - 1;

const refused = [
  { name: 'objects nested 128 deep', context: objectsDeep(128), message: 'Value nests deeper than 127 levels' },
  { name: 'objects nested 100,000 deep', context: objectsDeep(100000), message: 'Value nests deeper than 127 levels' },
  { name: 'arrays nested 100,000 deep', context: arraysDeep(100000), message: 'Value nests deeper than 127 levels' },
  { name: 'a cyclic object', context: cyclic, message: 'Value contains itself (a cyclic object or array)' },
  { name: 'a cyclic array', context: { list: cyclicArray }, message: 'Value contains itself (a cyclic object or array)' },
  { name: 'a lone high surrogate', context: { a: 'x\uD800' }, message: 'String holds a lone UTF-16 surrogate at index 1' },
  { name: 'a lone low surrogate', context: { a: '\uDC00y' }, message: 'String holds a lone UTF-16 surrogate at index 0' },
  { name: 'a lone surrogate in a key', context: { '\uD83D': 1 }, message: 'String holds a lone UTF-16 surrogate at index 0' },
  { name: 'a bigint', context: { a: 10n }, message: 'Cannot convert a bigint into a JSON value' },
  { name: 'a symbol', context: { a: Symbol('s') }, message: 'Cannot convert a symbol into a JSON value' },
  { name: 'a function', context: { a() {} }, message: 'Cannot convert a function into a JSON value' },
  { name: 'a function as context', context: () => 1, message: 'Cannot convert a function into a JSON value' },
  { name: 'an undefined array element', context: { a: [1, undefined] }, message: 'Cannot convert undefined into a JSON value' },
  { name: 'an array hole', context: { a: [1, , 3] }, message: 'Cannot convert undefined into a JSON value' },
  { name: 'a huge sparse array', context: sparse, message: 'Cannot convert undefined into a JSON value' },
  { name: 'NaN deep inside', context: { a: [{ b: NaN }] }, message: 'Cannot convert NaN into a JSON value' },
];

test('bad contexts are refused with InvalidArg by every function and form', () => {
  const calls = [
    (context) => qel.evaluateExpressionSync('1', context),
    (context) => qel.evaluateExpression('1', context),
    (context) => qel.evaluateUnaryExpressionSync('1', { $: context }),
    (context) => qel.evaluateUnaryExpression('1', { $: context }),
    (context) => qel.renderTemplateSync('{{ 1 }}', context),
    (context) => qel.renderTemplate('{{ 1 }}', context),
  ];
  for (const { name, context, message } of refused) {
    for (const call of calls) {
      assert.throws(() => call(context), { code: 'InvalidArg', message }, name);
    }
  }
});

test('lone surrogates in the expression or template text are refused', () => {
  assert.throws(() => qel.evaluateExpressionSync('"\uD800"'), {
    code: 'InvalidArg',
    message: 'String holds a lone UTF-16 surrogate at index 1',
  });
  assert.throws(() => qel.renderTemplate('{{ 1 }}\uDFFF', {}), { code: 'InvalidArg' });
});

test('exceptions raised while reading the context pass through unchanged', () => {
  const thrown = new RangeError('from a getter');
  const cases = [
    { get a() { throw thrown; } },
    new Proxy({}, { ownKeys() { throw thrown; } }),
    new Proxy({ a: 1 }, { get() { throw thrown; } }),
    [new Proxy({ a: 1 }, { getOwnPropertyDescriptor() { throw thrown; } })],
  ];
  for (const context of cases) {
    assert.throws(() => qel.evaluateExpressionSync('1', context), (error) => error === thrown);
    assert.throws(() => qel.evaluateExpression('1', context), (error) => error === thrown);
  }
});

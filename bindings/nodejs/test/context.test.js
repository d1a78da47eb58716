'use strict';

// How JavaScript contexts become JSON values, and the bad input that must fail in order: each
// row is refused with an error (thrown by the sync form, thrown before any promise by the
// promise form), never a crash.

const test = require('node:test');
const assert = require('node:assert/strict');
const { qel, fixture } = require('./support.js');

// A decision that hands its input back: contexts reach it through QelDecision.evaluate, whose
// context is read on a worker.
const passThrough = new qel.QelEngine().createDecision({
  nodes: [{ id: 'in', name: 'in', type: 'inputNode', content: {} }, { id: 'out', name: 'out', type: 'outputNode', content: {} }],
  edges: [{ id: 'e', sourceId: 'in', targetId: 'out' }],
});

function nested(depth, make) {
  let root = null;
  for (let level = 0; level < depth; level += 1) root = make(root);
  return root;
}

const objectsDeep = (depth) => nested(depth, (inner) => (inner === null ? {} : { a: inner }));
const arraysDeep = (depth) => nested(depth, (inner) => (inner === null ? [] : [inner]));

// The same expression as an expression node's: the context read for an evaluation on a worker.
function evaluatedByEngine(expression, context) {
  const decision = new qel.QelEngine().createDecision({
    nodes: [
      { id: 'in', name: 'in', type: 'inputNode', content: {} },
      { id: 'e', name: 'e', type: 'expressionNode', content: { expressions: [{ id: 'x', key: 'value', value: expression }] } },
      { id: 'out', name: 'out', type: 'outputNode', content: {} },
    ],
    edges: [{ id: 'a', sourceId: 'in', targetId: 'e' }, { id: 'b', sourceId: 'e', targetId: 'out' }],
  });
  return decision.evaluate(context).then((response) => response.result.value);
}

// Every row through both roads a context takes: the expression functions, which read it on the
// JavaScript thread, and the engine, which reads it on a worker.
test('contexts convert member by member', async () => {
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
    { name: 'a whole number beyond 2^53 is the number JavaScript prints', context: { x: 2 ** 60 }, expression: 'x == 1152921504606847000 and string(x) == "1152921504606847000" and string(-x) == "-1152921504606847000"', value: true },
    { name: 'whole numbers up to 2^53 stay exact', context: { x: 2 ** 53 - 1, y: -(2 ** 40) - 1 }, expression: 'string(x) + " " + string(y)', value: '9007199254740991 -1099511627777' },
    { name: 'beyond 10^21 the number has an exponent', context: { x: 1.5e21 }, expression: 'x == 1500000000000000000000', value: true },
    { name: 'a proxy of an array is an array', context: { items: new Proxy([1, 2, 3], {}) }, expression: 'len(items) + sum(items)', value: 9 },
    { name: 'a proxy of an array reads through its traps', context: new Proxy([1, 2], { get: (target, key) => (key === 'length' ? 3 : key === '2' ? 30 : target[key]) }), expression: '$root', value: [1, 2, 30] },
    { name: 'a proxy of a proxy of an array', context: { items: new Proxy(new Proxy(['a'], {}), {}) }, expression: 'items', value: ['a'] },
    { name: 'a proxy of an object stays an object', context: { o: new Proxy({ a: 1 }, {}) }, expression: 'o', value: { a: 1 } },
    { name: '127 levels of objects', context: objectsDeep(127), expression: '1', value: 1 },
    { name: '127 levels of arrays', context: { a: arraysDeep(126) }, expression: '1', value: 1 },
  ];
  // "$nodes" would join the keys the engine's expression sees.
  qel.overrideConfig({ nodesInContext: false });
  try {
    for (const { name, context, expression, value } of cases) {
      assert.deepEqual(qel.evaluateExpressionSync(expression, context), value, name);
      assert.deepEqual(await evaluatedByEngine(expression, context), value, `${name}, by the engine`);
    }
  } finally {
    qel.overrideConfig({ nodesInContext: true });
  }
});

const cyclic = { a: 1 };
cyclic.self = cyclic;
const cyclicArray = [1];
cyclicArray.push([cyclicArray]);
const sparse = [];
sparse.length = 2 ** 32 - 1;

// {l: x, r: x} at each level over {v: 1}: a DAG that a tree would spell out 2^levels times.
function doubling(levels) {
  let shared = { v: 1 };
  for (let level = 0; level < levels; level += 1) shared = { l: shared, r: shared };
  return shared;
}

// An object first met near the top and again 30 levels down, where it nests too deep.
const sharedTooDeep = (() => {
  const shared = objectsDeep(100);
  let far = shared;
  for (let level = 0; level < 30; level += 1) far = { a: far };
  return { near: shared, far };
})();

const refused = [
  { name: 'objects nested 128 deep', context: objectsDeep(128), message: 'Value nests deeper than 127 levels' },
  { name: 'objects nested 100,000 deep', context: objectsDeep(100000), message: 'Value nests deeper than 127 levels' },
  { name: 'arrays nested 100,000 deep', context: arraysDeep(100000), message: 'Value nests deeper than 127 levels' },
  { name: 'a shared object nesting too deep at its second place', context: sharedTooDeep, message: 'Value nests deeper than 127 levels' },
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
  { name: '-Infinity', context: { a: -Infinity }, message: 'Cannot convert -Infinity into a JSON value' },
  // JavaScript sees an external as an empty object.
  { name: 'an external value', context: { a: fixture.makeExternal() }, message: 'Cannot convert an external value into a JSON value' },
  { name: 'an external value as context', context: fixture.makeExternal(), message: 'Cannot convert an external value into a JSON value' },
];

test('bad contexts are refused with InvalidArg by every function and form', () => {
  const calls = [
    (context) => qel.evaluateExpressionSync('1', context),
    (context) => qel.evaluateExpression('1', context),
    (context) => qel.evaluateUnaryExpressionSync('1', { $: context }),
    (context) => qel.evaluateUnaryExpression('1', { $: context }),
    (context) => qel.renderTemplateSync('{{ 1 }}', context),
    (context) => qel.renderTemplate('{{ 1 }}', context),
    (context) => passThrough.evaluate(context),
    (context) => passThrough.safeEvaluate(context),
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
    assert.throws(() => passThrough.evaluate(context), (error) => error === thrown);
  }
});

// Each object is read once, however many places hold it, and stays one object in the
// evaluation: 80 levels of {l: x, r: x} would otherwise be 2^80 objects.
test('an object held at many places is read once and shared', async () => {
  const context = doubling(80);
  const template = '{{ len(keys(r.l.r)) }}';
  // (Results are small: a shared result is expanded when it goes back to JavaScript.)
  assert.deepEqual(qel.evaluateExpressionSync('keys(l.r.l.r.l.r)', context), ['l', 'r']);
  assert.equal(qel.evaluateExpressionSync('len(keys(l.r.l))', context), 2);
  assert.equal(await qel.evaluateExpression('len(keys(l.r.l))', context), 2);
  assert.equal(qel.evaluateUnaryExpressionSync('> 1', { $: 2, big: context }), true);
  assert.equal(await qel.evaluateUnaryExpression('> 1', { $: 2, big: context }), true);
  assert.equal(qel.renderTemplateSync(template, context), 2);
  assert.equal(await qel.renderTemplate(template, context), 2);
  // A getter runs once, at the first place.
  let reads = 0;
  const counted = { get n() { reads += 1; return reads; } };
  assert.deepEqual(qel.evaluateExpressionSync('[a.n, b.n, c[0].n]', { a: counted, b: counted, c: [counted] }), [1, 1, 1]);
  // Small shared values keep their whole result.
  assert.deepEqual(qel.evaluateExpressionSync('$root', doubling(2)), {
    l: { l: { v: 1 }, r: { v: 1 } }, r: { l: { v: 1 }, r: { v: 1 } },
  });
  // Read on a worker, a context keeps its shared objects too; one shared at several depths, and
  // one repeated inside arrays, come back whole.
  const list = [1, { v: 'x' }];
  const mixed = { a: list, b: [list, { list }], c: { d: { e: list } } };
  assert.deepEqual((await passThrough.evaluate(mixed)).result, JSON.parse(JSON.stringify(mixed)));
  assert.deepEqual((await passThrough.evaluate(doubling(3))).result, JSON.parse(JSON.stringify(doubling(3))));
});

test('a revoked proxy passes its TypeError through', () => {
  const { proxy, revoke } = Proxy.revocable([], {});
  revoke();
  assert.throws(() => qel.evaluateExpressionSync('1', { a: proxy }), TypeError);
});

// The conversion reads a context the way JSON.stringify does: the same traps of a proxy, in the
// same order, at the root and below it.
test('a proxy sees the traps JSON.stringify makes, in its order', () => {
  const traced = (log, target) => new Proxy(target, {
    ownKeys(t) { log.push('ownKeys'); return Reflect.ownKeys(t); },
    getOwnPropertyDescriptor(t, key) { log.push(`describe ${String(key)}`); return Reflect.getOwnPropertyDescriptor(t, key); },
    get(t, key) { log.push(`get ${String(key)}`); return Reflect.get(t, key); },
  });
  const shapes = [
    () => ({ b: 1, a: 'x', 2: true, [Symbol('s')]: 0 }),
    () => Object.defineProperty({ shown: 1 }, 'hidden', { value: 2, enumerable: false }),
  ];
  for (const shape of shapes) {
    for (const wrap of [(proxy) => proxy, (proxy) => ({ inner: proxy })]) {
      const expected = [];
      JSON.stringify(wrap(traced(expected, shape())));
      const seen = [];
      qel.evaluateExpressionSync('1', wrap(traced(seen, shape())));
      // JSON.stringify also asks for toJSON, which contexts do not call.
      assert.deepEqual(seen, expected.filter((entry) => entry !== 'get toJSON'));
    }
  }
});

test('getters run in the order JSON.stringify runs them, nested ones included', () => {
  const make = (log) => ({
    get a() { log.push('a'); return 1; },
    b: { get x() { log.push('b.x'); return 'x'; }, y: [{ get z() { log.push('b.y.z'); return null; } }] },
    get c() { log.push('c'); return { get d() { log.push('c.d'); return true; } }; },
    get e() { log.push('e'); return undefined; },
    get f() { log.push('f'); return 2; },
  });
  const expected = [];
  JSON.stringify(make(expected));
  const seen = [];
  qel.evaluateExpressionSync('1', make(seen));
  assert.deepEqual(seen, expected);
  // A getter that throws ends the reading where JSON.stringify's would end.
  const thrown = new Error('second');
  const stopping = (log) => ({
    a: { get x() { log.push('a.x'); return 1; } },
    get b() { log.push('b'); throw thrown; },
    get c() { log.push('c'); return 3; },
  });
  const stopped = [];
  assert.throws(() => qel.evaluateExpressionSync('1', stopping(stopped)), (error) => error === thrown);
  assert.deepEqual(stopped, ['a.x', 'b']);
});

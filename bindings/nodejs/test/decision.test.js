'use strict';

// QelDecision: made by createDecision from each kind of content, validated with its JSON texts,
// and never constructed by JavaScript.

const test = require('node:test');
const assert = require('node:assert/strict');
const { qel } = require('./support.js');
const { node, edges, doubling, bytes } = require('./documents.js');

const { QelEngine, QelDecision, QelDecisionContent } = qel;
const engine = new QelEngine();

test('createDecision takes a QelDecisionContent, a Buffer or an object', async (t) => {
  for (const [name, content] of [['content', new QelDecisionContent(doubling)], ['buffer', bytes(doubling)], ['object', doubling]]) {
    await t.test(name, async () => {
      const decision = engine.createDecision(content);
      assert.ok(decision instanceof QelDecision);
      assert.deepEqual((await decision.evaluate({ price: 3 })).result, { total: 6 });
    });
  }
  await t.test('anything else', () => {
    for (const content of [JSON.stringify(doubling), 5, undefined, null]) {
      assert.throws(() => engine.createDecision(content), {
        code: 'InvalidArg',
        message: 'Value is non of these types `QelDecisionContent`, `Buffer`, `Object`, ',
      });
    }
  });
  await t.test('unreadable documents', () => {
    assert.throws(() => engine.createDecision(Buffer.from('{}')), { code: 'InvalidArg', message: 'missing field `nodes` at line 1 column 2' });
    assert.throws(() => engine.createDecision({ edges: [] }), { code: 'InvalidArg' });
  });
  await t.test('a foreign this', () => {
    assert.throws(() => QelEngine.prototype.createDecision.call({}, doubling), { code: 'InvalidArg', message: /QelEngine/ });
  });
});

test('the class cannot be constructed from JavaScript', () => {
  for (const args of [[], [doubling]]) {
    assert.throws(() => new QelDecision(...args), { code: 'GenericFailure', message: 'Private constructor' });
  }
});

test('validate', async (t) => {
  const input = node('in', 'inputNode');
  const rows = [
    { name: 'a valid graph', document: doubling, message: undefined },
    { name: 'one input and no output', document: { nodes: [input], edges: [] }, message: undefined },
    { name: 'an empty graph', document: { nodes: [], edges: [] }, message: '{"type":"invalidInputCount","nodeCount":0}' },
    { name: 'two inputs', document: { nodes: [input, node('in2', 'inputNode')], edges: [] }, message: '{"type":"invalidInputCount","nodeCount":2}' },
    { name: 'both ends missing', document: { nodes: [], edges: edges(['s"1', 't']) }, message: '{"type":"missingNode","nodeId":"s\\"1"}' },
    { name: 'the target missing', document: { nodes: [input], edges: edges(['in', 't']) }, message: '{"type":"missingNode","nodeId":"t"}' },
    {
      name: 'a cycle',
      document: { nodes: [input, node('a', 'outputNode'), node('b', 'outputNode')], edges: edges(['a', 'b'], ['b', 'a']) },
      message: '{"type":"cyclicGraph"}',
    },
  ];
  for (const row of rows) {
    await t.test(row.name, () => {
      const decision = engine.createDecision(row.document);
      if (row.message === undefined) assert.equal(decision.validate(), undefined);
      else assert.throws(() => decision.validate(), { code: 'GenericFailure', message: row.message });
    });
  }
  await t.test('a foreign this', () => {
    assert.throws(() => QelDecision.prototype.validate.call(engine), { code: 'InvalidArg', message: /QelDecision/ });
  });
});

test('a decision outlives its disposed engine', async () => {
  const owner = new QelEngine({ loader: async () => bytes(doubling) });
  const decision = owner.createDecision(doubling);
  owner.dispose();
  assert.deepEqual((await decision.evaluate({ price: 5 })).result, { total: 10 });
});

// An evaluation's result travels back as JSON text; it must come out as the value the
// expression functions give for the same expression: keys in byte order, "__proto__" an own
// key, 64-bit integers from 2^63 on as digit strings, texts with every escape.
test('results come back as the expression functions give them', async () => {
  const rows = [
    { expression: '{b: 1, a: {d: 2, c: 3}, "é": 4, Z: 5}' },
    { expression: '{"__proto__": {polluted: 1}}' },
    { expression: '[9223372036854775807, 9223372036854775808, 18446744073709551615, -9223372036854775808]' },
    { expression: '[0.1, -12.5, 1.0, 10 / 3]' },
    { expression: 's', context: { s: 'quote " backslash \\ newline \n tab \t nul \u0000 del \u007f ünï 😀 \u2028' } },
    { expression: '[[[[1]]], [], {}]' },
    { expression: '[null, true, false]' },
  ];
  for (const { expression, context = {} } of rows) {
    const decision = engine.createDecision({
      nodes: [node('in', 'inputNode'), node('calc', 'expressionNode', { expressions: [{ id: 'x', key: 'v', value: expression }] }), node('out', 'outputNode')],
      edges: edges(['in', 'calc'], ['calc', 'out']),
    });
    const expected = qel.evaluateExpressionSync(expression, context);
    for (const response of [await decision.evaluate(context), (await decision.safeEvaluate(context)).data]) {
      const value = response.result.v;
      assert.deepEqual(value, expected, expression);
      if (value !== null && typeof value === 'object') {
        assert.deepEqual(Object.keys(value), Object.keys(expected), expression);
        assert.equal(Object.getPrototypeOf(value), Object.getPrototypeOf(expected), expression);
      }
    }
  }
  assert.equal({}.polluted, undefined);
});

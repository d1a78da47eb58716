'use strict';

// QelEvaluateOptions (trace modes, maxDepth) and overrideConfig, through the evaluation methods.

const test = require('node:test');
const assert = require('node:assert/strict');
const { qel } = require('./support.js');
const { doubling, nesting, bytes } = require('./documents.js');

const engine = new qel.QelEngine();
const decision = engine.createDecision(doubling);

test('trace settings', async (t) => {
  const rows = [
    { options: undefined, traced: false },
    { options: null, traced: false },
    { options: {}, traced: false },
    { options: { trace: undefined }, traced: false },
    { options: { trace: false }, traced: false },
    { options: { trace: null }, traced: false },
    { options: { trace: 'none' }, traced: false },
    { options: { trace: true }, traced: true },
    { options: { trace: 'default' }, traced: true },
    { options: { trace: 'string' }, traced: true },
    { options: { trace: 'reference' }, traced: true },
    { options: { trace: 'referenceString' }, traced: true },
  ];
  for (const row of rows) {
    await t.test(JSON.stringify(row.options) ?? 'undefined', async () => {
      const response = await decision.evaluate({ price: 2 }, row.options);
      assert.deepEqual(response.result, { total: 4 });
      assert.equal('trace' in response, row.traced);
    });
  }
});

test('refused options throw before any promise exists', async (t) => {
  const rows = [
    { options: { trace: 'Default' }, code: 'GenericFailure', message: 'invalid evaluation mode on QelEvaluateOptions.trace' },
    { options: { trace: 1 }, code: 'GenericFailure', message: 'Invalid trace setting on QelEvaluateOptions.trace' },
    { options: { trace: {} }, code: 'GenericFailure', message: 'Invalid trace setting on QelEvaluateOptions.trace' },
    { options: { maxDepth: 256 }, code: 'GenericFailure', message: 'Failed to convert u32 to u8 on QelEvaluateOptions.maxDepth' },
    { options: { maxDepth: -1 }, code: 'GenericFailure', message: 'Failed to convert u32 to u8 on QelEvaluateOptions.maxDepth' },
    { options: { maxDepth: '5' }, code: 'NumberExpected', suffix: ' on QelEvaluateOptions.maxDepth' },
    { options: { maxDepth: null }, code: 'NumberExpected', suffix: ' on QelEvaluateOptions.maxDepth' },
    // Only the first bad field is reported.
    { options: { maxDepth: 300, trace: 1 }, code: 'GenericFailure', message: 'Failed to convert u32 to u8 on QelEvaluateOptions.maxDepth' },
  ];
  for (const row of rows) {
    await t.test(JSON.stringify(row.options), () => {
      for (const call of [() => decision.evaluate({}, row.options), () => engine.safeEvaluate('k', {}, row.options)]) {
        assert.throws(call, (error) => {
          assert.equal(error.code, row.code);
          if (row.message) assert.equal(error.message, row.message);
          if (row.suffix) assert.ok(error.message.endsWith(row.suffix), error.message);
          return true;
        });
      }
    });
  }
  await t.test('a getter that throws is rethrown as it is', () => {
    const thrown = new Error('from the getter');
    const options = { get maxDepth() { throw thrown; } };
    assert.throws(() => decision.evaluate({}, options), (error) => error === thrown);
  });
});

test('maxDepth limits nested decisions', async (t) => {
  const loader = async (key) => (key === 'leaf' ? bytes(doubling) : bytes(nesting('leaf')));
  const nested = new qel.QelEngine({ loader });
  const top = nested.createDecision(nesting('middle'));
  const rows = [
    { maxDepth: undefined, ok: true },
    { maxDepth: 255, ok: true },
    { maxDepth: 3, ok: true },
    // Cut to 2: the leaf, at depth 2, fails inside the decision node that loads it.
    { maxDepth: 2.9, ok: false, type: 'NodeError' },
    { maxDepth: 0, ok: false, type: 'DepthLimitExceeded' },
  ];
  for (const row of rows) {
    await t.test(String(row.maxDepth), async () => {
      const outcome = await top.safeEvaluate({ price: 5 }, { maxDepth: row.maxDepth });
      assert.equal(outcome.success, row.ok, outcome.error?.message);
      if (row.ok) assert.deepEqual(outcome.data.result, { total: 10 });
      else assert.equal(JSON.parse(outcome.error.message).type, row.type);
    });
  }
});

test('overrideConfig', async (t) => {
  // "$nodes" in node inputs shows whether nodesInContext is on.
  const exposing = engine.createDecision({
    nodes: [
      { id: 'in', name: 'in', type: 'inputNode', content: {} },
      { id: 'calc', name: 'calc', type: 'expressionNode', content: { expressions: [{ id: 'x', key: 'seen', value: '$nodes != null' }] } },
      { id: 'out', name: 'out', type: 'outputNode', content: {} },
    ],
    edges: [{ id: 'a', sourceId: 'in', targetId: 'calc' }, { id: 'b', sourceId: 'calc', targetId: 'out' }],
  });
  const sees = async () => (await exposing.evaluate({})).result.seen;
  t.after(() => qel.overrideConfig({ nodesInContext: true, functionTimeoutMillis: 5000, httpAuth: true }));

  await t.test('returns undefined and changes only the fields given', async () => {
    assert.equal(qel.overrideConfig({}), undefined);
    assert.equal(await sees(), true);
    assert.equal(qel.overrideConfig({ httpAuth: false }), undefined);
    assert.equal(await sees(), true);
    qel.overrideConfig({ nodesInContext: false });
    assert.equal(await sees(), false);
    qel.overrideConfig({ nodesInContext: true });
    assert.equal(await sees(), true);
  });

  await t.test('a failing call writes nothing', async () => {
    assert.throws(() => qel.overrideConfig({ nodesInContext: false, functionTimeoutMillis: '100' }), (error) => {
      assert.equal(error.code, 'NumberExpected');
      assert.ok(error.message.endsWith(' on QelConfig.functionTimeoutMillis'), error.message);
      return true;
    });
    assert.equal(await sees(), true);
  });

  await t.test('refused fields', () => {
    const rows = [
      { config: { nodesInContext: 1 }, code: 'BooleanExpected', suffix: ' on QelConfig.nodesInContext' },
      { config: { httpAuth: 'yes' }, code: 'BooleanExpected', suffix: ' on QelConfig.httpAuth' },
      { config: { functionTimeoutMillis: {} }, code: 'NumberExpected', suffix: ' on QelConfig.functionTimeoutMillis' },
      // A number is taken only when it is an unsigned 32-bit integer, never wrapped or cut.
      ...[['-5', -5], ['1.5', 1.5], ['NaN', NaN], ['Infinity', Infinity], ['-Infinity', -Infinity], ['4294967296', 2 ** 32], ['-1e+21', -1e21]]
        .map(([shown, value]) => ({
          config: { functionTimeoutMillis: value },
          code: 'InvalidArg',
          message: `Cannot convert a number (${shown}) into an integer of type \`u32\` on QelConfig.functionTimeoutMillis`,
        })),
    ];
    for (const row of rows) {
      assert.throws(() => qel.overrideConfig(row.config), (error) => {
        assert.equal(error.code, row.code);
        if (row.message) assert.equal(error.message, row.message);
        else assert.ok(error.message.endsWith(row.suffix), error.message);
        return true;
      });
    }
    for (const functionTimeoutMillis of [0, -0, 4294967295, 5000]) {
      assert.equal(qel.overrideConfig({ functionTimeoutMillis }), undefined);
    }
  });

  await t.test('no argument or null rethrows the property read exception', () => {
    for (const args of [[], [null]]) {
      assert.throws(() => qel.overrideConfig(...args), TypeError);
    }
  });
});

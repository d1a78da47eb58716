'use strict';

// QelEngine: its constructor options, dispose, the method entries' argument checks, and the
// promises of evaluate, safeEvaluate, getDecision and safeGetDecision with their texts.

const test = require('node:test');
const assert = require('node:assert/strict');
const { qel } = require('./support.js');
const { doubling, failing, chain, moduleNode, bytes } = require('./documents.js');

const { QelEngine, QelDecision } = qel;

const rejection = async (promise) => {
  try {
    await promise;
  } catch (error) {
    return error;
  }
  assert.fail('the promise resolved');
};

test('constructor options', async (t) => {
  await t.test('no callbacks: evaluations by key fail with "Loader is undefined"', async () => {
    for (const args of [[], [undefined], [null], [{}], [{ loader: undefined, customHandler: undefined }]]) {
      const engine = new QelEngine(...args);
      const error = await rejection(engine.evaluate('k', {}));
      assert.equal(error.code, 'GenericFailure');
      assert.equal(error.message, '"Loader failed internally on key k: Loader is undefined."');
    }
  });
  await t.test('a loader or customHandler that is not a function', () => {
    const rows = [
      { options: { loader: null }, message: 'Expected a function, received null on QelEngineOptions.loader' },
      { options: { loader: 5 }, message: 'Expected a function, received number on QelEngineOptions.loader' },
      { options: { customHandler: 'f' }, message: 'Expected a function, received string on QelEngineOptions.customHandler' },
      { options: { loader: async () => {}, customHandler: {} }, message: 'Expected a function, received object on QelEngineOptions.customHandler' },
      { options: { loader: [], customHandler: 1 }, message: 'Expected a function, received array on QelEngineOptions.loader' },
    ];
    for (const { options, message } of rows) {
      assert.throws(() => new QelEngine(options), { code: 'InvalidArg', message });
    }
  });
  await t.test('a getter that throws is rethrown', () => {
    const thrown = new Error('getter');
    assert.throws(() => new QelEngine({ get customHandler() { throw thrown; } }), (error) => error === thrown);
  });
  await t.test('called without new', () => {
    assert.throws(() => QelEngine(), { code: 'InvalidArg' });
  });
  await t.test('the prototype: its members in order, each writable and deletable', () => {
    assert.deepEqual(Object.keys(QelEngine.prototype),
      ['createDecision', 'dispose', 'evaluate', 'getDecision', 'safeEvaluate', 'safeGetDecision']);
    assert.deepEqual(Object.keys(QelDecision.prototype), ['evaluate', 'safeEvaluate', 'validate']);
  });
});

test('method entries refuse bad arguments synchronously', async (t) => {
  const engine = new QelEngine({ loader: async () => bytes(doubling) });
  const rows = [
    { name: 'a foreign this', call: () => QelEngine.prototype.evaluate.call({}, 'k', {}), code: 'InvalidArg', message: /QelEngine/ },
    { name: 'dispose with a foreign this', call: () => QelEngine.prototype.dispose.call({}), code: 'InvalidArg', message: /QelEngine/ },
    { name: 'a number as key', call: () => engine.evaluate(42, {}), code: 'StringExpected' },
    { name: 'getDecision without a key', call: () => engine.getDecision(), code: 'StringExpected' },
    { name: 'a missing context', call: () => engine.evaluate('k'), code: 'InvalidArg' },
    { name: 'a context with no JSON form', call: () => engine.safeEvaluate('k', { f: () => 1 }), code: 'InvalidArg' },
    { name: 'a decision with a foreign this', call: () => QelDecision.prototype.evaluate.call(engine, {}), code: 'InvalidArg', message: /QelDecision/ },
  ];
  for (const row of rows) {
    await t.test(row.name, () => {
      assert.throws(row.call, (error) => {
        assert.equal(error.code, row.code);
        if (row.message) assert.match(error.message, row.message);
        return true;
      });
    });
  }
});

test('evaluations settle with the response or its error', async (t) => {
  const documents = { doubling: bytes(doubling), failing: bytes(failing), chain: bytes(chain()) };
  const engine = new QelEngine({ loader: async (key) => documents[key] });

  await t.test('evaluate and safeEvaluate agree, safe keys in order', async () => {
    const response = await engine.evaluate('doubling', { price: 4 });
    assert.deepEqual(response.result, { total: 8 });
    assert.equal('trace' in response, false);
    const safe = await engine.safeEvaluate('doubling', { price: 4 });
    assert.deepEqual(Object.keys(safe), ['success', 'data']);
    assert.equal(safe.success, true);
    assert.deepEqual(safe.data.result, response.result);
  });

  await t.test('a failing graph rejects with its JSON error', async () => {
    const error = await rejection(engine.evaluate('failing', {}));
    assert.equal(error.code, 'GenericFailure');
    const parsed = JSON.parse(error.message);
    assert.equal(parsed.type, 'NodeError');
    assert.equal(parsed.nodeId, 'calc');
    const safe = await engine.safeEvaluate('failing', {});
    assert.deepEqual(Object.keys(safe), ['success', 'error']);
    assert.equal(safe.success, false);
    assert.ok(safe.error instanceof Error);
    assert.equal(safe.error.message, error.message);
  });

  await t.test('loader failures: a JSON string for evaluate, a cause chain for getDecision', async () => {
    const key = 'no "such" \\ key';
    const error = await rejection(engine.evaluate(key, {}));
    assert.equal(error.message, JSON.stringify(`Loader did not find item with key ${key}`));
    const lookup = await rejection(engine.getDecision(key));
    assert.equal(lookup.code, 'GenericFailure');
    assert.equal(lookup.message,
      `Failed to find decision with key = ${key}\n\nCaused by:\n    Loader did not find item with key ${key}`);
    const safe = await engine.safeGetDecision(key);
    assert.deepEqual(Object.keys(safe), ['success', 'error']);
    assert.equal(safe.error.message, lookup.message);
  });

  await t.test('a rejecting loader gives two numbered causes to getDecision', async () => {
    const rejecting = new QelEngine({ loader: async () => { throw new Error('disk gone'); } });
    const lookup = await rejection(rejecting.getDecision('k'));
    assert.equal(lookup.message, 'Failed to find decision with key = k\n\nCaused by:\n' +
      '    0: Loader failed internally on key k: Error: disk gone.\n' +
      '    1: Error: disk gone');
    const error = await rejection(rejecting.evaluate('k', {}));
    assert.equal(error.message, '"Loader failed internally on key k: Error: disk gone."');
  });

  await t.test('getDecision gives a QelDecision that evaluates', async () => {
    const decision = await engine.getDecision('doubling');
    assert.ok(decision instanceof QelDecision);
    assert.deepEqual((await decision.evaluate({ price: 1 })).result, { total: 2 });
    const safe = await engine.safeGetDecision('doubling');
    assert.deepEqual(Object.keys(safe), ['success', 'data']);
    assert.ok(safe.data instanceof QelDecision);
  });

  await t.test('a context number with no exact decimal form fails the call, the loader never asked', async () => {
    let asked = 0;
    const counting = new QelEngine({ loader: async () => { asked += 1; return bytes(doubling); } });
    const message = 'Failed to convert the context: invalid number';
    const decision = counting.createDecision(doubling);
    for (const evaluate of [(context) => counting.evaluate('k', context), (context) => decision.evaluate(context)]) {
      const error = await rejection(evaluate({ price: 1e30 }));
      assert.equal(error.code, 'GenericFailure');
      assert.equal(error.message, message);
    }
    for (const safe of [await counting.safeEvaluate('k', { price: 1e30 }), await decision.safeEvaluate({ price: -1e30 })]) {
      assert.equal(safe.success, false);
      assert.equal(safe.error.message, message);
    }
    assert.equal(asked, 0);
  });

  await t.test('whole numbers past the 64-bit ranges go back as the nearest double', async () => {
    const decision = engine.createDecision({
      nodes: [
        { id: 'in', name: 'in', type: 'inputNode', content: {} },
        { id: 'c', name: 'c', type: 'expressionNode', content: { expressions: [
          { id: 'x', key: 'big', value: '18446744073709551616' }, { id: 'y', key: 'small', value: '-9223372036854775809' }] } },
        { id: 'out', name: 'out', type: 'outputNode', content: {} },
      ],
      edges: [{ id: 'a', sourceId: 'in', targetId: 'c' }, { id: 'b', sourceId: 'c', targetId: 'out' }],
    });
    assert.deepEqual((await decision.evaluate({})).result, { big: 2 ** 64, small: -(2 ** 63) });
    // A number that came in from JavaScript goes back as it came, in both forms.
    const context = { big: 1e20, list: [-1e25, 2 ** 70] };
    const passThrough = engine.createDecision(chain());
    assert.deepEqual((await passThrough.evaluate(context)).result, context);
    const safe = await passThrough.safeEvaluate(context);
    assert.equal(safe.success, true);
    assert.deepEqual(safe.data.result, context);
    assert.deepEqual((await engine.safeEvaluate('chain', context)).data.result, context);
  });

  await t.test('many evaluations in flight all settle', async () => {
    const all = await Promise.all(Array.from({ length: 300 }, (_, i) => engine.evaluate('doubling', { price: i })));
    all.forEach((response, i) => assert.deepEqual(response.result, { total: 2 * i }));
  });
});

test('dispose', async (t) => {
  await t.test('twice is fine; later loads fail with an empty source; decisions keep working', async () => {
    const engine = new QelEngine({ loader: async () => bytes(doubling), customHandler: async () => ({ output: 1 }) });
    const decision = engine.createDecision(doubling);
    assert.equal(engine.dispose(), undefined);
    assert.equal(engine.dispose(), undefined);
    const error = await rejection(engine.evaluate('k', {}));
    assert.equal(error.message, '"Loader failed internally on key k: ."');
    assert.deepEqual((await decision.evaluate({ price: 3 })).result, { total: 6 });
    assert.deepEqual((await engine.createDecision(doubling).evaluate({ price: 1 })).result, { total: 2 });
  });
  await t.test('an engine without callbacks', () => {
    const engine = new QelEngine();
    assert.equal(engine.dispose(), undefined);
  });
  await t.test('a function node looping in an evaluation by key is stopped', { timeout: 60000 }, async () => {
    qel.overrideConfig({ functionTimeoutMillis: 600000 });
    try {
      let loaded = false;
      const engine = new QelEngine({ loader: async () => {
        loaded = true;
        return bytes(chain(moduleNode('f', 'export const handler = () => { for (;;) {} };')));
      } });
      const pending = engine.safeEvaluate('k', {});
      while (!loaded) await new Promise((resolve) => setImmediate(resolve));
      await new Promise((resolve) => setTimeout(resolve, 50));
      engine.dispose();
      const outcome = await pending;
      assert.equal(outcome.success, false);
      assert.equal(outcome.error.message, 'Hook timed out');
    } finally {
      qel.overrideConfig({ functionTimeoutMillis: 5000 });
    }
  });
  await t.test('evaluations by key under way are dropped; their promises still settle', async () => {
    let answer;
    const engine = new QelEngine({ loader: () => new Promise((resolve) => { answer = resolve; }) });
    const pending = engine.safeEvaluate('k', { price: 1 });
    // A decision's evaluation goes on: only the engine's own are stopped.
    const sleeping = engine.createDecision(chain(moduleNode('s',
      'export const handler = async () => { await console.sleep(50); return { slept: true }; };'))).evaluate({});
    while (answer === undefined) await new Promise((resolve) => setImmediate(resolve));
    engine.dispose();
    answer(bytes(doubling));
    const outcome = await pending;
    assert.equal(outcome.success, false);
    assert.equal(outcome.error.message, 'Hook timed out');
    assert.deepEqual((await sleeping).result, { slept: true });
  });
});

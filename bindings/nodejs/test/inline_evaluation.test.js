'use strict';

// Where an evaluation runs, seen from outside only by when its promise settles: a decision whose
// nodes never wait is evaluated on the calling thread when nothing else is in flight, and its
// promise is already settled when the call returns; what a burst holds past a few tens of
// microseconds, evaluations issued while others wait for a worker, a decision that may wait, and
// one that has taken long go to the workers. The outcome is the same either way.

const test = require('node:test');
const assert = require('node:assert/strict');
const { qel } = require('./support.js');
const { node, chain, doubling, failing, nesting, custom, moduleNode } = require('./documents.js');

const { QelEngine } = qel;

// Whether the promise had settled by the time it was handed over: a settled promise's reaction
// is queued before the marker's.
async function settledAlready(promise) {
  const marker = Symbol('pending');
  const first = await Promise.race([promise, Promise.resolve(marker)]).catch(() => null);
  // Nothing may stay in flight: it would send the next evaluation to the workers.
  await promise.catch(() => {});
  return first !== marker;
}

// Times differ from run to run.
const timeless = (value) => JSON.parse(JSON.stringify(value, (key, each) => (key === 'performance' ? undefined : each)));
const outcome = (promise) => promise.then((value) => ({ value: timeless(value) }), (error) => ({ error: { code: error.code, message: error.message } }));

// While it waits for its worker, every evaluation issued goes to the workers too.
const waitingDecision = () => new QelEngine().createDecision(chain(moduleNode('f',
  'export const handler = async () => { await console.sleep(20); return {}; };')));

test('one at a time, a decision that cannot wait is settled at once, a long burst by the workers', async () => {
  const decision = new QelEngine().createDecision(doubling);
  for (let round = 0; round < 3; round += 1) {
    assert.equal(await settledAlready(decision.evaluate({ price: round })), true);
  }
  // A thousand evaluations take far longer than the share of a burst the calling thread takes.
  const prices = Array.from({ length: 1000 }, (_, index) => index);
  const burst = prices.map((price) => decision.evaluate({ price }));
  const settled = await Promise.all(burst.map(settledAlready));
  assert.equal(settled[0], true);
  assert.equal(settled.at(-1), false);
  const results = await Promise.all(prices.map((price) => decision.evaluate({ price })));
  assert.deepEqual(results.map((response) => response.result.total), prices.map((price) => price * 2));
});

test('the same outcome on the calling thread and on a worker', async (t) => {
  const engine = new QelEngine();
  const rows = [
    ['a result with its trace', doubling, { price: 4 }, { trace: true }],
    ['a failing expression', failing, {}, undefined],
    ['a context the decimals cannot hold', doubling, { price: 1e30 }, undefined],
  ];
  const waiting = waitingDecision();
  for (const [name, document, context, options] of rows) {
    await t.test(name, async () => {
      const decision = engine.createDecision(document);
      for (const method of ['evaluate', 'safeEvaluate']) {
        const here = decision[method](context, options);
        assert.equal(await settledAlready(here), true);
        const blocker = waiting.evaluate({});
        const worker = decision[method](context, options);
        assert.equal(await settledAlready(worker), false);
        assert.deepEqual(await outcome(here), await outcome(worker));
        await blocker;
      }
    });
  }
});

test('a decision that may wait always goes to the workers', async (t) => {
  const engine = new QelEngine({
    loader: async () => Buffer.from(JSON.stringify(doubling)),
    customHandler: async () => ({ output: { done: true } }),
  });
  const rows = [
    ['a function node', chain(moduleNode('f', 'export const handler = async (input) => input;'))],
    ['a decision node', nesting('inner')],
    ['a custom node', custom()],
  ];
  for (const [name, document] of rows) {
    await t.test(name, async () => {
      const decision = engine.createDecision(document);
      assert.equal(await settledAlready(decision.evaluate({ price: 1 })), false);
    });
  }
});

test('a decision that has taken long on the calling thread goes to the workers', async () => {
  const heavy = chain(node('calc', 'expressionNode', {
    expressions: [{ id: 'x', key: 'sum', value: 'sum(map([1..300000], # * 2))' }],
  }));
  const decision = new QelEngine().createDecision(heavy);
  // The first evaluation there is let off (it compiles the texts); two more in a row mark it.
  for (const expected of [true, true, true, false, false]) {
    assert.equal(await settledAlready(decision.evaluate({})), expected);
  }
  assert.deepEqual((await decision.evaluate({})).result, { sum: 90000300000 });
});

test('the expression functions\' promises: here one at a time, the same outcome on the runtime', async (t) => {
  const { evaluateExpression, evaluateUnaryExpression, renderTemplate } = qel;
  const rows = [
    ['an expression', () => evaluateExpression('a * 2', { a: 21 })],
    ['a unary test', () => evaluateUnaryExpression('[1..10]', { $: 7 })],
    ['a template', () => renderTemplate('x{{ a }}y', { a: 1 })],
    ['an error', () => evaluateExpression('1 +')],
    ['a context the decimals cannot hold', () => evaluateExpression('a', { a: 1e30 })],
  ];
  const waiting = waitingDecision();
  for (const [name, call] of rows) {
    await t.test(name, async () => {
      assert.equal(await settledAlready(call()), true);
      const here = await outcome(call());
      const blocker = waiting.evaluate({});
      const onRuntime = call();
      assert.equal(await settledAlready(onRuntime), false);
      assert.deepEqual(await outcome(onRuntime), here);
      await blocker;
    });
  }
  await t.test('a burst is answered wherever each runs; a source that took long goes to the runtime', async () => {
    for (let round = 0; round < 2; round += 1) {
      const burst = Array.from({ length: 50 }, (_, index) => evaluateExpression('a * 3', { a: index }));
      assert.deepEqual(await Promise.all(burst), Array.from({ length: 50 }, (_, index) => index * 3));
    }
    const heavy = 'sum(map([1..300000], # * 2))';
    for (const expected of [true, true, false, false]) {
      assert.equal(await settledAlready(evaluateExpression(heavy)), expected);
    }
    assert.equal(await settledAlready(evaluateExpression('1 + 1')), true);
  });
});

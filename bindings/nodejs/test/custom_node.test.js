'use strict';

// The custom-node bridge: what the handler receives, what its answer becomes, and how each way
// of failing reaches the evaluation's error.

const test = require('node:test');
const assert = require('node:assert/strict');
const { qel } = require('./support.js');
const { custom } = require('./documents.js');

const { QelEngine, QelEngineHandlerRequest } = qel;

async function run(customHandler, context = { a: 1 }, config = null) {
  const engine = customHandler === undefined ? new QelEngine() : new QelEngine({ customHandler });
  return engine.createDecision(custom(config)).safeEvaluate(context, { trace: true });
}

async function nodeFailure(customHandler) {
  const outcome = await run(customHandler);
  assert.equal(outcome.success, false);
  const error = JSON.parse(outcome.error.message);
  assert.equal(error.type, 'NodeError');
  assert.equal(error.nodeId, 'cu');
  return error.source;
}

test('how a custom node fails', async (t) => {
  const readFailure = /^Failed to get property with field `output` on QelEngineHandlerResponse\.output$/;
  const rows = [
    { name: 'no customHandler', handler: undefined, source: 'Custom function is undefined' },
    { name: 'an empty object', handler: async () => ({}), source: 'Missing field `output`' },
    { name: 'output undefined', handler: async () => ({ output: undefined }), source: 'Missing field `output`' },
    { name: 'a number', handler: async () => 5, source: 'Missing field `output`' },
    { name: 'undefined', handler: async () => undefined, source: readFailure },
    { name: 'null', handler: async () => null, source: readFailure },
    { name: 'a function as output', handler: async () => ({ output: () => 1 }), source: / on QelEngineHandlerResponse\.output$/ },
    { name: 'a function as traceData', handler: async () => ({ output: 1, traceData: () => 1 }), source: / on QelEngineHandlerResponse\.traceData$/ },
    { name: 'a number beyond the exact decimals', handler: async () => ({ output: 1e30 }), source: /invalid number/ },
    { name: 'undefined inside output', handler: async () => ({ output: { a: 1, b: undefined } }),
      source: 'Cannot convert undefined into a JSON value on QelEngineHandlerResponse.output' },
    { name: 'undefined as an element of output', handler: async () => ({ output: [1, undefined] }),
      source: 'Cannot convert undefined into a JSON value on QelEngineHandlerResponse.output' },
    { name: 'undefined inside traceData', handler: async () => ({ output: 1, traceData: { deep: [{ v: undefined }] } }),
      source: 'Cannot convert undefined into a JSON value on QelEngineHandlerResponse.traceData' },
    { name: 'an output that contains itself', handler: async () => { const o = { a: [] }; o.a.push(o); return { output: o }; },
      source: 'Value contains itself (a cyclic object or array) on QelEngineHandlerResponse.output' },
    { name: 'a getter inside output that throws',
      handler: async () => ({ output: { get v() { throw new TypeError('no v'); } } }),
      source: 'TypeError: no v on QelEngineHandlerResponse.output' },
    { name: 'a getter of output itself that throws',
      handler: async () => ({ get output() { throw new Error('no output'); } }),
      source: 'Failed to get property with field `output` on QelEngineHandlerResponse.output' },
    { name: 'a rejection with an Error', handler: async () => { throw new Error('m'); }, source: 'Error: m' },
    { name: 'an answer without a promise', handler: () => ({ output: 1 }), source: 'channel closed' },
    { name: 'a synchronous throw', handler: () => { throw new Error('sync'); }, source: 'channel closed' },
    { name: 'a thenable whose then throws', handler: () => ({ then() { throw new Error('then'); } }), source: 'channel closed' },
    { name: 'a rejection with a string', handler: () => Promise.reject('plain'), source: 'plain' },
    { name: 'a rejection with undefined', handler: () => Promise.reject(undefined), source: 'undefined' },
    { name: 'a rejection after a failed answer', source: 'Missing field `output`',
      handler: () => ({ then(fulfil) { fulfil({}); return { catch(reject) { reject(new Error('late')); } }; } }) },
  ];
  for (const row of rows) {
    await t.test(row.name, async () => {
      const source = await nodeFailure(row.handler);
      if (row.source instanceof RegExp) assert.match(source, row.source);
      else assert.equal(source, row.source);
    });
  }
});

test('what a custom node answers', async (t) => {
  await t.test('output and traceData reach the node output and its trace', async () => {
    const rows = [
      { answer: { output: 1, traceData: { seen: true } }, output: 1, traceData: { seen: true } },
      { answer: { output: 1 }, output: 1, traceData: null },
      { answer: { output: 1, traceData: null }, output: 1, traceData: null },
      { answer: { output: null }, output: null, traceData: null },
      { answer: { output: 0.1 }, output: 0.1, traceData: null },
      { answer: { output: { v: 7 }, ignored: 'x' }, output: { v: 7 }, traceData: null },
      // Inherited enumerable properties count; non-enumerable ones and symbols do not.
      { answer: { output: Object.create({ inherited: 1 }, { own: { value: 2, enumerable: true }, hidden: { value: 3 } }) },
        output: { own: 2, inherited: 1 }, traceData: null },
      { answer: { output: 1, traceData: Object.assign(Object.create({ base: 'b' }), { [Symbol('s')]: 1, top: 't' }) },
        output: 1, traceData: { top: 't', base: 'b' } },
      { answer: { output: [4294967295, 4294967296, -2147483648, -2147483649, 2 ** 53, -0] },
        output: [4294967295, 4294967296, -2147483648, -2147483649, 2 ** 53, 0], traceData: null },
    ];
    for (const row of rows) {
      const outcome = await run(async () => row.answer);
      assert.equal(outcome.success, true, outcome.error?.message);
      assert.deepEqual(outcome.data.trace.cu.output, row.output);
      assert.deepEqual(outcome.data.trace.cu.traceData, row.traceData);
    }
  });
  await t.test('the request carries the input and the node', async () => {
    let seen;
    const outcome = await run(async (request) => {
      seen = request;
      return { output: request.input };
    }, { a: 1, b: [true, 'x'] }, { rate: 0.5 });
    assert.equal(outcome.success, true, outcome.error?.message);
    assert.ok(seen instanceof QelEngineHandlerRequest);
    assert.deepEqual(seen.node, { id: 'cu', name: 'cu', kind: 'pricing', config: { rate: 0.5 } });
    assert.equal(seen.input.a, 1);
    assert.deepEqual(outcome.data.result.b, [true, 'x']);
  });
  await t.test('the handler is called once per custom node, each in flight at once', async () => {
    let calls = 0;
    const engine = new QelEngine({ customHandler: async (request) => { calls += 1; return { output: { m: request.input.n } }; } });
    const decision = engine.createDecision(custom());
    const results = await Promise.all(Array.from({ length: 100 }, (_, n) => decision.evaluate({ n })));
    results.forEach((response, n) => assert.deepEqual(response.result, { m: n }));
    assert.equal(calls, 100);
  });
  await t.test('only the first answer counts', async () => {
    const outcome = await run(() => ({ then(fulfil) { fulfil({ output: 1 }); fulfil({ output: 2 }); return { catch() {} }; } }));
    assert.equal(outcome.success, true, outcome.error?.message);
    assert.equal(outcome.data.trace.cu.output, 1);
  });
  await t.test('an answer that comes after dispose still reaches its node', async () => {
    let answer;
    const engine = new QelEngine({ customHandler: () => new Promise((resolve) => { answer = resolve; }) });
    const pending = engine.createDecision(custom()).safeEvaluate({});
    while (answer === undefined) await new Promise((resolve) => setImmediate(resolve));
    engine.dispose();
    answer({ output: { late: true } });
    const outcome = await pending;
    assert.equal(outcome.success, true, outcome.error?.message);
    assert.deepEqual(outcome.data.result, { late: true });
  });
  await t.test('after dispose custom nodes fail with an empty message', async () => {
    const engine = new QelEngine({ customHandler: async () => ({ output: 1 }) });
    engine.dispose();
    const outcome = await engine.createDecision(custom()).safeEvaluate({});
    assert.equal(JSON.parse(outcome.error.message).source, '');
  });
});

'use strict';

// Version-1 script nodes end to end through QelEngine: a global `handler` whose answer and log
// come back as one JSON text {output, log}, the libraries it is handed, its failures, and the
// fixed time limit that functionTimeoutMillis does not change.

const test = require('node:test');
const assert = require('node:assert/strict');
const { assertTextAsExpected, qel } = require('./support.js');
const { chain, scriptNode } = require('./documents.js');

const engine = new qel.QelEngine();

function run(script, input = { a: 1 }, options = { trace: true }) {
  return engine.createDecision(chain(scriptNode('s', script))).safeEvaluate(input, options);
}

async function nodeError(script) {
  const outcome = await run(script);
  assert.equal(outcome.success, false, 'the evaluation succeeded');
  const error = JSON.parse(outcome.error.message);
  assert.equal(error.nodeId, 's');
  // Every failure's trace is the empty log: what the script logged comes back only on success.
  assert.deepEqual(error.trace.s.traceData, { log: [] });
  return error.source;
}

test('scripts answer through {output, log}', async (t) => {
  const rows = [
    { name: 'a field plus one', script: 'function handler(input) { return { v: input.a + 1 }; }', output: { v: 2 } },
    { name: 'the libraries',
      script: "function handler(input, { dayjs, moment, Big, env }) { return { y: dayjs('2024-03-04').year(), same: moment === dayjs, sum: new Big('0.1').plus('0.2').toString(), env }; }",
      output: { y: 2024, same: true, sum: '0.3', env: {} } },
    { name: 'numbers are read from the JSON text, base-2 noise included', script: 'function handler() { return { v: 0.1 + 0.2 }; }',
      output: { v: 0.30000000000000004 } },
    { name: 'a promise has no JSON properties', script: 'async function handler() { return 1; }', output: {} },
    { name: 'a "__proto__" key of the input is an own property, not the prototype',
      script: "function handler(input) { return { own: Object.keys(input).filter((key) => key !== '$nodes').sort(), inherited: input.x ?? null, plain: Object.getPrototypeOf(input) === Object.prototype }; }",
      input: JSON.parse('{"__proto__": {"x": 1}, "b": 2}'), output: { own: ['__proto__', 'b'], inherited: null, plain: true } },
  ];
  for (const row of rows) {
    await t.test(row.name, async () => {
      const outcome = await run(row.script, row.input);
      assert.ok(outcome.success, outcome.success || outcome.error.message);
      assert.deepEqual(outcome.data.trace.s.output, row.output);
    });
  }

  await t.test('what the script logs is the trace data, only while tracing', async () => {
    const script = "function handler() { console.log('x', 2); const c = {}; c.c = c; console.log(c); console.log(undefined, () => 1); return {}; }";
    const traced = await run(script);
    const { log } = traced.data.trace.s.traceData;
    assert.deepEqual(log.map((entry) => entry.lines), [['"x"', '2'], ['"failed to parse logging line"'], [null, null]]);
    for (const entry of log) assert.ok(Number.isInteger(entry.msSinceRun) && entry.msSinceRun >= 0, `${entry.msSinceRun}`);
    const untraced = await run(script, {}, {});
    assert.ok(untraced.success);
    assert.equal('trace' in untraced.data, false);
  });
});

test('failed scripts', async (t) => {
  const rows = [
    { name: 'no answer', script: 'function handler() {}', text: 'Failed to parse function result' },
    { name: 'no handler', script: 'const x = 1;', includes: '"message":"handler is not defined"' },
    { name: 'a last line comment swallows the call of main', script: 'function handler() { return {}; } // done', text: 'null' },
    { name: 'strict mode at the top level', script: 'undeclared = 1; function handler() { return {}; }',
      includes: '"message":"undeclared is not defined"' },
    { name: 'a thrown string', script: "function handler() { throw 'boom'; }", text: '"boom"' },
    { name: 'a thrown Error: its message and description', script: "function handler() { throw new TypeError('bad'); }",
      includes: '"message":"bad"' },
  ];
  for (const row of rows) {
    await t.test(row.name, async () => {
      const text = await nodeError(row.script);
      assertTextAsExpected(text, row);
    });
  }
});

test('the fixed 500 ms limit', async (t) => {
  t.after(() => qel.overrideConfig({ functionTimeoutMillis: 5000 }));
  for (const functionTimeoutMillis of [60000, 1]) {
    await t.test(`applies whatever functionTimeoutMillis says (${functionTimeoutMillis})`, async () => {
      qel.overrideConfig({ functionTimeoutMillis });
      const started = process.hrtime.bigint();
      const text = await nodeError('function handler() { for (;;) {} }');
      assert.ok(text.includes('"message":"interrupted"'), text);
      assert.ok(process.hrtime.bigint() - started >= 500_000_000n, 'interrupted before the limit');
      // A quick script is never cut short by the node setting.
      const quick = await run('function handler(input) { let n = 0; for (let i = 0; i < 1e5; i += 1) n += i; return { n }; }');
      assert.deepEqual(quick.data.trace.s.output, { n: 4999950000 });
    });
  }
});

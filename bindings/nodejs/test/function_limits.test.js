'use strict';

// What bounds a version-2 function node: functionTimeoutMillis, the memory limit, the stack
// limit and a wait nothing can end. Each fails the node with its error; the process, and the
// engine, go on evaluating.

const test = require('node:test');
const assert = require('node:assert/strict');
const { qel } = require('./support.js');
const { chain, moduleNode } = require('./documents.js');

const engine = new qel.QelEngine();
const defaultTimeoutMillis = 5000;

async function nodeErrorText(source) {
  const outcome = await engine.createDecision(chain(moduleNode('f', source))).safeEvaluate({});
  assert.equal(outcome.success, false, 'the evaluation succeeded');
  const error = JSON.parse(outcome.error.message);
  assert.equal(error.nodeId, 'f');
  return error.source;
}

// After a limit was hit, the engine still evaluates function nodes.
async function stillEvaluates() {
  const decision = engine.createDecision(chain(moduleNode('f', 'export const handler = (input) => ({ v: input.v + 1 });')));
  assert.deepEqual((await decision.evaluate({ v: 1 })).result, { v: 2 });
}

test('functionTimeoutMillis interrupts running code', async (t) => {
  qel.overrideConfig({ functionTimeoutMillis: 50 });
  t.after(() => qel.overrideConfig({ functionTimeoutMillis: defaultTimeoutMillis }));
  const rows = [
    { name: 'a loop in the handler', source: 'export const handler = () => { for (;;) {} };' },
    { name: 'a loop after an await', source: 'export const handler = async () => { await null; for (;;) {} };' },
    { name: 'a loop at the module top level', source: 'for (;;) {} export const handler = () => 1;' },
    { name: 'a loop that catches what it can', source: 'export const handler = () => { for (;;) { try { for (;;) {} } catch {} } };' },
    // The wait itself is not interrupted, but it ends with the limit rather than the timer.
    { name: 'a sleep far beyond the limit', source: 'export const handler = async () => { await console.sleep(1e12); return 1; };' },
    { name: 'a top-level sleep far beyond the limit', source: 'await console.sleep(1e12); export const handler = () => 1;' },
    { name: 'a regular expression that backtracks', source: "export const handler = () => /^(a+)+$/.test('a'.repeat(40) + 'b');" },
    { name: 'a backtracking pattern in zod',
      source: "import { z } from 'zod'; export const handler = () => z.string().regex(/^(a+)+$/).safeParse('a'.repeat(40) + 'b');" },
  ];
  for (const row of rows) {
    await t.test(row.name, async () => {
      const text = await nodeErrorText(row.source);
      assert.ok(text.startsWith('Error: interrupted'), text);
    });
  }
  await t.test('the next evaluation runs', stillEvaluates);

  await t.test('a limit of 0 interrupts the module', async () => {
    qel.overrideConfig({ functionTimeoutMillis: 0 });
    const text = await nodeErrorText('export const handler = () => ({ a: 1 });');
    assert.ok(text.startsWith('Error: interrupted'), text);
  });

  await t.test('a limit set later reaches the next node', async () => {
    qel.overrideConfig({ functionTimeoutMillis: 60000 });
    const source = 'export const handler = async () => { await console.sleep(100); return { slept: true }; };';
    const outcome = await engine.createDecision(chain(moduleNode('f', source))).evaluate({});
    assert.deepEqual(outcome.result, { slept: true });
  });
});

test('resource limits end the node, not the process', async (t) => {
  // Long enough for the slowest build to reach the limit under test rather than the time limit.
  qel.overrideConfig({ functionTimeoutMillis: 120000 });
  t.after(() => qel.overrideConfig({ functionTimeoutMillis: defaultTimeoutMillis }));
  const rows = [
    { name: 'a memory bomb', source: 'export const handler = () => { const a = []; for (;;) a.push(new Array(1e5).fill(1.5)); };',
      check: (text) => text.includes('out of memory') },
    { name: 'a memory bomb of small objects', source: 'export const handler = () => { let list = null; for (;;) list = { next: list }; };',
      check: (text) => text.startsWith('Error: out of memory') },
    { name: 'a string doubling without end', source: "export const handler = () => { let s = 'x'; for (;;) s += s; };",
      check: (text) => text.startsWith('Error: ') },
    { name: 'deep recursion', source: 'const f = (n) => f(n + 1) + 1; export const handler = () => f(0);',
      check: (text) => text.startsWith('Error: Maximum call stack size exceeded') },
    { name: 'deep recursion through async calls', source: 'const f = async (n) => (await f(n + 1)) + 1; export const handler = () => f(0);',
      check: (text) => text.startsWith('Error: Maximum call stack size exceeded') },
  ];
  for (const row of rows) {
    await t.test(row.name, async () => {
      const text = await nodeErrorText(row.source);
      assert.ok(row.check(text), text);
      await stillEvaluates();
    });
  }
});

test('what a node logs and throws is bounded', async (t) => {
  await t.test('a thrown text is cut', async () => {
    const text = await nodeErrorText("export const handler = () => { throw 'x'.repeat(50 * 2 ** 20); };");
    assert.ok(text.length < 70000, `${text.length}`);
    assert.match(text, /^Exception generated by quickjs: String\("x+\.\.\. \(error text cut at 65536 of 52428810 bytes\)\n$/);
  });
  await t.test('a traced log past its bounds ends with the cut entry', async () => {
    const source = "export const handler = () => { const s = 'x'.repeat(10 * 2 ** 20); for (let i = 0; i < 10; i++) console.log(s); return 1; };";
    const outcome = await engine.createDecision(chain(moduleNode('f', source))).evaluate({}, { trace: true });
    const { log } = outcome.trace.f.traceData;
    assert.equal(log.length, 1);
    assert.match(log[0].lines[0], /^"console log cut: /);
  });
});

test('a wait that nothing can end fails the node', async (t) => {
  const rows = [
    { name: 'a returned promise that never settles', source: 'export const handler = () => new Promise(() => {});' },
    { name: 'an awaited promise that never settles', source: 'export const handler = async () => { await new Promise(() => {}); return 1; };' },
    { name: 'a top-level await that never settles', source: 'await new Promise(() => {}); export const handler = () => 1;' },
    { name: 'a top-level await on a promise the module keeps',
      source: 'export const pending = new Promise(() => {}); await pending; export const handler = () => 1;' },
  ];
  for (const row of rows) {
    await t.test(row.name, async () => {
      assert.equal(await nodeErrorText(row.source), 'Error blocking on a promise resulted in a dead lock');
    });
  }
  await t.test('the next evaluation runs', stillEvaluates);
});

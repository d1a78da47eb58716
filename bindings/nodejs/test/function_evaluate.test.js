'use strict';

// Function code evaluating other decisions: `evaluate` of the module "qel" and the global
// `__evaluate`, through the engine's JavaScript loader and custom handler, with the texts of
// their rejections and synchronous throws; and sub-decisions reached through decision nodes.

const test = require('node:test');
const assert = require('node:assert/strict');
const { assertTextAsExpected, qel } = require('./support.js');
const { chain, moduleNode, node, custom, bytes } = require('./documents.js');

const decisions = {
  double: chain(moduleNode('f', 'export const handler = (input) => ({ twice: input.n * 2, depth: config.iteration });')),
  failing: chain(moduleNode('f', "export const handler = () => { throw new Error('inner'); };")),
  self: chain(moduleNode('f', "export const handler = () => __evaluate('self', {});")),
  broken: { nodes: [], edges: [{ id: 'e', sourceId: 'a', targetId: 'b' }] },
  marker: chain(moduleNode('f', 'export const handler = () => ({ marker: typeof globalThis.marker, depth: config.iteration });')),
  priced: custom({ rate: 2 }),
};

const loaded = [];
const engine = new qel.QelEngine({
  loader: async (key) => {
    loaded.push(key);
    return key in decisions ? bytes(decisions[key]) : undefined;
  },
  customHandler: async (request) => ({ output: { kind: request.node.kind, rate: request.getFieldRaw('rate') } }),
});

// The output of a node whose handler body is `body` (an async function body).
async function handled(body, anEngine = engine) {
  const source = `import { evaluate } from 'qel'; export const handler = async () => { ${body} };`;
  const outcome = await anEngine.createDecision(chain(moduleNode('top', source))).safeEvaluate({});
  assert.ok(outcome.success, outcome.success || outcome.error.message);
  return outcome.data.result;
}

// What a call made in function code rejects or throws with.
const failure = (call, anEngine) => handled(`try { await ${call}; return { v: 'resolved' }; } catch (e) { return { v: e.message }; }`, anEngine);

test('evaluating a decision by key', async (t) => {
  await t.test('evaluate and __evaluate resolve with the result object', async () => {
    loaded.length = 0;
    const result = await handled(`
      const r = await evaluate('double', { n: 21 });
      const g = await __evaluate('double', { n: 0.5 });
      return { keys: Object.keys(r).sort(), result: r.result, other: g.result, performance: typeof r.performance };`);
    assert.deepEqual(result, { keys: ['performance', 'result'], result: { twice: 42, depth: 1 }, other: { twice: 1, depth: 1 }, performance: 'string' });
    assert.deepEqual(loaded, ['double', 'double']);
  });

  await t.test('a trace only for options whose trace is true', async () => {
    const result = await handled(`
      const traced = await evaluate('double', { n: 1 }, { trace: true });
      const entry = traced.trace.f;
      return {
        nodes: Object.keys(traced.trace).sort(),
        entry: [entry.id, entry.name, entry.input, entry.output, typeof entry.order, typeof entry.performance, entry.traceData],
        others: [await evaluate('double', { n: 1 }, { trace: 'yes' }), await evaluate('double', { n: 1 }), await evaluate('double', { n: 1 }, [])].map((r) => 'trace' in r),
      };`);
    assert.deepEqual(result, {
      nodes: ['f', 'in', 'out'],
      entry: ['f', 'f', { n: 1 }, { twice: 2, depth: 1 }, 'number', 'string', { log: [] }],
      others: [false, false, false],
    });
  });

  await t.test('the nested decision runs in a runtime of its own', async () => {
    const result = await handled("globalThis.marker = 1; return (await evaluate('marker', {})).result;");
    assert.deepEqual(result, { marker: 'undefined', depth: 1 });
  });

  await t.test("the nested decision's custom nodes reach the engine's customHandler", async () => {
    const result = await handled("return (await evaluate('priced', {})).result;");
    assert.deepEqual(result, { kind: 'pricing', rate: 2 });
  });

  await t.test('a decision node shares the runtime, one iteration deeper', async () => {
    const outcome = await engine.createDecision(chain(
      moduleNode('first', 'export const handler = () => { globalThis.marker = 1; return {}; };'),
      node('d', 'decisionNode', { key: 'marker' }),
    )).evaluate({});
    assert.deepEqual(outcome.result, { marker: 'number', depth: 1 });
  });
});

test('rejections', async (t) => {
  const rows = [
    { name: 'a key the loader does not find', call: "evaluate('missing', {})", text: 'Loader did not find item with key missing' },
    { name: 'a graph that cannot be built', call: "__evaluate('broken', {})", text: 'Missing node' },
    { name: "the nested decision's node error", call: "evaluate('failing', {})", prefix: 'Error: inner\n' },
    { name: 'the depth limit', call: "evaluate('self', {})", prefix: 'Error: Error: Error: Error: Depth limit exceeded' },
    { name: 'a config that cannot lift the depth limit', call: "(globalThis.config = { iteration: 0, maxDepth: 200 }, evaluate('self', {}))",
      prefix: 'Error: Error: Error: Error: Depth limit exceeded' },
    { name: 'an iteration of 255', call: "(globalThis.config = { iteration: 255, maxDepth: 255 }, evaluate('double', {}))", text: 'Depth limit exceeded' },
    { name: 'an iteration above 255', call: "(globalThis.config = { iteration: 300, maxDepth: 5 }, evaluate('double', {}))",
      text: "Error converting from js 'i32' into type 'u8': Overflow" },
    { name: 'a negative depth limit', call: "(globalThis.config = { iteration: 0, maxDepth: -1 }, evaluate('double', {}))",
      text: "Error converting from js 'i32' into type 'u8': Underflow" },
    { name: 'an iteration of another kind', call: "(globalThis.config = { iteration: 'x', maxDepth: 5 }, evaluate('double', {}))",
      text: "Error converting from js 'string' into type 'i32'" },
    { name: 'no config at all', call: "(delete globalThis.config, evaluate('double', {}))",
      text: "Error converting from js 'undefined' into type 'object'" },
  ];
  for (const row of rows) {
    await t.test(row.name, async () => {
      const { v } = await failure(row.call);
      assertTextAsExpected(v, row);
    });
  }

  await t.test("loader failures carry the loader bridge's texts", async () => {
    const engines = [
      { engine: new qel.QelEngine(), text: 'Loader failed internally on key k: Loader is undefined.' },
      { engine: new qel.QelEngine({ loader: async () => { throw new Error('disk gone'); } }),
        text: 'Loader failed internally on key k: Error: disk gone.' },
      { engine: new qel.QelEngine({ loader: async () => Buffer.from('{}') }),
        text: 'Loader failed internally on key k: missing field `nodes` at line 1 column 2.' },
    ];
    for (const row of engines) {
      assert.deepEqual(await failure("evaluate('k', {})", row.engine), { v: row.text });
    }
  });
});

test('arguments refused at the call, before any promise', async () => {
  const calls = [
    { call: "evaluate('double')", message: 'Error calling function with 1 argument(s) while 2 where expected' },
    { call: "__evaluate('double')", message: 'Error calling function with 1 argument(s) while 2 where expected' },
    { call: "evaluate('double', {}, 5)", message: "Error converting from js 'int' into type 'object'" },
    { call: "evaluate('double', {}, undefined)", message: "Error converting from js 'undefined' into type 'object'" },
    { call: "__evaluate('double', {}, null)", message: "Error converting from js 'null' into type 'object'" },
    { call: "evaluate(7, {})", message: "Error converting from js 'int' into type 'string'" },
    { call: "evaluate('double', NaN)", message: 'failed to convert to number.' },
    { call: "evaluate('double', { n: NaN })", message: 'Exception generated by QuickJS' },
    { call: "(delete globalThis.__evaluate, evaluate('double', {}))", message: "Error converting from js 'undefined' into type 'function'" },
  ];
  const body = `return [${calls.map(({ call }) => `(() => { try { ${call}; return 'no throw'; } catch (e) { return e.message; } })()`).join(', ')}];`;
  assert.deepEqual(await handled(body), calls.map(({ message }) => message));
  // Arrays and functions are objects, so they pass as options.
  assert.deepEqual(await handled("return [(await evaluate('double', { n: 1 }, [])).result, (await evaluate('double', { n: 2 }, () => 1)).result];"),
    [{ twice: 2, depth: 1 }, { twice: 4, depth: 1 }]);
});

'use strict';

// Version-2 function nodes end to end through QelEngine: the handler's answer, the libraries and
// the module "qel" it imports, its console in the trace, the config global, and the texts of a
// failed handler call with the error line that ends the trace.

const test = require('node:test');
const assert = require('node:assert/strict');
const { assertTextAsExpected, qel } = require('./support.js');
const { chain, moduleNode } = require('./documents.js');

const engine = new qel.QelEngine();

// One evaluation of in → f → out, traced unless the options say otherwise.
function run(source, input = {}, options = { trace: true }, content = {}) {
  return engine.createDecision(chain(moduleNode('f', source, content))).safeEvaluate(input, options);
}

// The node's output, read from its trace entry (the output node would merge a scalar away).
async function answer(source, input) {
  const outcome = await run(source, input);
  assert.ok(outcome.success, outcome.success || outcome.error.message);
  return outcome.data.trace.f.output;
}

async function nodeError(source, input, options) {
  const outcome = await run(source, input, options);
  assert.equal(outcome.success, false, 'the evaluation succeeded');
  const error = JSON.parse(outcome.error.message);
  assert.equal(error.type, 'NodeError');
  assert.equal(error.nodeId, 'f');
  return error;
}

test('handlers answer, synchronously or not', async (t) => {
  const rows = [
    { name: 'the input back, converted both ways', source: 'export const handler = (input) => input;',
      input: { a: 1, b: [true, null, 'x'], c: { d: 1.5, e: -0 } }, output: { a: 1, b: [true, null, 'x'], c: { d: 1.5, e: 0 } } },
    { name: 'the second argument is 5', source: 'export const handler = (input, n) => n;', output: 5 },
    { name: 'a computed object', source: 'export const handler = (input) => ({ total: input.a + input.b });',
      input: { a: 1, b: 2 }, output: { total: 3 } },
    { name: 'floating-point results lose their base-2 noise', source: 'export const handler = () => [0.1 + 0.2, 1 / 3];',
      output: [0.3, 0.3333333333333333] },
    { name: 'an async handler that sleeps', source: 'export const handler = async (input) => { await console.sleep(5); return input.a * 2; };',
      input: { a: 21 }, output: 42 },
    { name: 'a returned promise settled by a timer',
      source: "export const handler = () => new Promise((resolve) => { console.sleep(1).then(() => resolve('late')); });",
      output: 'late' },
    { name: 'top-level await before the handler', source: "await console.sleep(1); export const handler = () => 'ready';",
      output: 'ready' },
    { name: 'functions, dates and BigInts',
      source: 'export const handler = () => ({ arrow: () => 1, plain: function () {}, date: new Date(0), big: 2n ** 64n + 5n, none: undefined });',
      output: { arrow: '[Function]', plain: '[Constructor]', date: {}, big: 5, none: null } },
    { name: 'an Error as an answer is its message and description',
      source: "export const handler = () => { const e = new TypeError('bad'); e.stack = 'here'; return e; };",
      output: { message: 'bad', description: 'Error: bad\nhere' } },
  ];
  for (const row of rows) {
    await t.test(row.name, async () => {
      assert.deepEqual(await answer(row.source, row.input), row.output);
    });
  }

  await t.test('omitNodes hides "$nodes" from the handler', async () => {
    const source = "export const handler = (input) => ({ seen: '$nodes' in input });";
    for (const omitNodes of [true, false]) {
      const outcome = await run(source, {}, { trace: true }, { omitNodes });
      assert.deepEqual(outcome.data.trace.f.output, { seen: !omitNodes });
    }
  });
});

test('imports: the bundled libraries and the module "qel"', async (t) => {
  const rows = [
    { name: 'dayjs', source: "import dayjs from 'dayjs'; export const handler = (input) => dayjs(input.day).add(1, 'day').format('YYYY-MM-DD');",
      input: { day: '2024-02-28' }, output: '2024-02-29' },
    { name: 'dayjs reached relatively from the node module',
      source: "import dayjs from './dayjs'; export const handler = () => dayjs('2024-01-02').year();", output: 2024 },
    { name: 'big.js, default and named',
      source: "import Big, { Big as Named } from 'big.js'; export const handler = () => [new Big('0.1').plus('0.2').toString(), Big === Named];",
      output: ['0.3', true] },
    { name: 'zod',
      source: "import { z } from 'zod'; const Order = z.object({ qty: z.number().int().positive() }); " +
        'export const handler = (input) => [Order.safeParse(input).success, Order.safeParse({ qty: -1 }).success];',
      input: { qty: 2 }, output: [true, false] },
    { name: 'zod as default import', source: "import z from 'zod'; export const handler = () => z.string().parse('s');", output: 's' },
    { name: 'evaluateExpression',
      source: "import { evaluateExpression } from 'qel'; export const handler = () => { const v = evaluateExpression('a * 2', { a: 0.1 }); return [evaluateExpression('1 + 2', {}), v, v === 0.2]; };",
      output: [3, 0.2, true] },
    { name: 'evaluateUnaryExpression',
      source: "import { evaluateUnaryExpression } from 'qel'; export const handler = () => [evaluateUnaryExpression('> 5', { $: 10 }), evaluateUnaryExpression('> 5', { $: 1 })];",
      output: [true, false] },
    { name: 'the default export holds the named functions',
      source: "import qel, { evaluate, evaluateExpression } from 'qel'; export const handler = () => " +
        '[Object.keys(qel), qel.evaluate === evaluate, qel.evaluateExpression === evaluateExpression, evaluate.length];',
      output: [['evaluateExpression', 'evaluateUnaryExpression', 'evaluate'], true, true, 2] },
  ];
  for (const row of rows) {
    await t.test(row.name, async () => {
      assert.deepEqual(await answer(row.source, row.input), row.output);
    });
  }

  await t.test('expression functions throw their texts', async () => {
    const calls = [
      { call: "evaluateExpression('1')", message: 'Error calling function with 1 argument(s) while 2 where expected' },
      { call: "evaluateUnaryExpression('> 5', {})", message: 'Missing context reference' },
      { call: "evaluateExpression(5, {})", message: "Error converting from js 'int' into type 'string'" },
      // The display text, not the JSON form that evaluateExpressionSync throws.
      { call: "evaluateExpression('1 +', {})", message: 'Parser error: Unexpected end of unary expression at (3, 3)' },
    ];
    const source = "import { evaluateExpression, evaluateUnaryExpression } from 'qel'; export const handler = () => [" +
      calls.map(({ call }) => `(() => { try { ${call}; return null; } catch (e) { return e.message; } })()`).join(', ') + '];';
    assert.deepEqual(await answer(source), calls.map(({ message }) => message));
  });
});

test('console output is the trace data, only while tracing', async (t) => {
  await t.test('each log call is an entry of JSON texts', async () => {
    const outcome = await run("export const handler = () => { console.log('a', 1, { b: [true, null] }, undefined); console.log(); return 1; };");
    const { log } = outcome.data.trace.f.traceData;
    assert.deepEqual(log.map((entry) => entry.lines), [['"a"', '1', '{"b":[true,null]}', ''], []]);
    assert.deepEqual(Object.keys(log[0]).sort(), ['lines', 'msSinceRun']);
    for (const entry of log) assert.ok(Number.isInteger(entry.msSinceRun) && entry.msSinceRun >= 0, `${entry.msSinceRun}`);
    assert.ok(log[1].msSinceRun >= log[0].msSinceRun);
  });

  await t.test('what the module top level logs is part of the call', async () => {
    const outcome = await run("console.log('top'); export const handler = () => { console.log('call'); return 1; };");
    assert.deepEqual(outcome.data.trace.f.traceData.log.map((entry) => entry.lines), [['"top"'], ['"call"']]);
  });

  await t.test('a handler that logs nothing has an empty log', async () => {
    const outcome = await run('export const handler = () => 1;');
    assert.deepEqual(outcome.data.trace.f.traceData, { log: [] });
  });

  await t.test('untraced, nothing is recorded, not even what would fail to convert', async () => {
    const outcome = await run('export const handler = () => { const c = {}; c.c = c; console.log(c, 1n); return { trace: config.trace }; };', {}, {});
    assert.ok(outcome.success, outcome.success || outcome.error.message);
    assert.deepEqual(outcome.data.result, { trace: false });
    assert.equal('trace' in outcome.data, false);
  });

  await t.test('a failure appends its error line after what was logged', async () => {
    const error = await nodeError("export const handler = () => { console.log(1); console.log('two'); throw 'a\\nb'; };");
    const lines = error.trace.f.traceData.log.map((entry) => entry.lines);
    assert.deepEqual(lines, [['1'], ['"two"'], [JSON.stringify(error.source)]]);
    assert.ok(error.source.startsWith('Exception generated by quickjs: String('), error.source);
  });

  await t.test('an untraced failure carries no trace', async () => {
    const error = await nodeError("export const handler = () => { console.log(1); throw new Error('m'); };", {}, {});
    assert.equal('trace' in error, false);
    assert.ok(error.source.startsWith('Error: m\n'), error.source);
  });
});

test('the config global', async (t) => {
  await t.test('read-only, not enumerable, from the evaluation', async () => {
    const source = 'export const handler = () => { let threw = false; try { config.trace = 1; } catch { threw = true; } ' +
      'return [config.iteration, config.maxDepth, config.trace, Object.keys(config), JSON.stringify(config), threw]; };';
    assert.deepEqual(await answer(source), [0, 5, true, [], '{}', true]);
    const outcome = await run(source, {}, { maxDepth: 3 });
    assert.deepEqual(outcome.data.result, [0, 3, false, [], '{}', true]);
  });

  await t.test('code that replaces it changes what the console reads', async () => {
    const rows = [
      { change: 'globalThis.config = { trace: false }', lines: [] },
      { change: 'delete globalThis.config', message: "Error converting from js 'undefined' into type 'object'" },
      { change: "globalThis.config = { trace: 'yes' }", message: "Error converting from js 'string' into type 'bool'" },
    ];
    for (const row of rows) {
      const outcome = await run(`export const handler = () => { ${row.change}; try { console.log(1); return 'logged'; } catch (e) { return e.message; } };`);
      assert.ok(outcome.success, outcome.success || outcome.error.message);
      assert.equal(outcome.data.trace.f.output, row.message ?? 'logged', row.change);
      if (row.lines) assert.deepEqual(outcome.data.trace.f.traceData.log, row.lines);
    }
  });
});

test('failed handler calls', async (t) => {
  const rows = [
    { name: 'no handler export', source: 'export default function () {}',
      text: "Error converting from js 'undefined' into type 'function'" },
    { name: 'a handler that is no function', source: 'export const handler = 42;',
      text: "Error converting from js 'int' into type 'function'" },
    { name: 'a thrown Error subclass shows only its message', source: "export const handler = () => { throw new RangeError('r'); };",
      prefix: 'Error: r\n' },
    { name: 'a rejection with an Error', source: "export const handler = async () => { await null; throw new TypeError('m'); };",
      prefix: 'Error: m\n' },
    { name: 'a thrown string', source: "export const handler = () => { throw 'x'; };",
      text: 'Exception generated by quickjs: String("x")\n' },
    { name: 'a rejection with a number', source: 'export const handler = () => Promise.reject(42);',
      prefix: 'Exception generated by quickjs: Int(42', suffix: '\n' },
    { name: 'a syntax error', source: 'export const handler = (',
      text: "Error: unexpected token in expression: ''\n    at node:f:1:23\n" },
    { name: 'the top level throws', source: "throw new Error('top'); export const handler = () => 1;", prefix: 'Error: top\n' },
    { name: 'an unknown import', source: "import x from 'nope'; export const handler = () => x;",
      prefix: "Error: Error resolving module 'nope' from 'node:f'\n" },
    { name: 'a native module reached relatively', source: "import x from './qel'; export const handler = () => x;",
      prefix: "Error: Error resolving module './qel' from 'node:f'\n" },
    { name: 'a bundle reached above the node module', source: "import x from '../dayjs'; export const handler = () => x;",
      prefix: "Error: Error resolving module '../dayjs' from 'node:f'\n" },
    { name: 'the console replaced', source: 'export const handler = () => { globalThis.console = {}; return 1; };',
      text: 'Exception generated by QuickJS' },
    // Errors made natively have an empty stack, hence the line feed.
    { name: 'NaN as the answer', source: 'export const handler = () => NaN;', text: 'Error: failed to convert to number.\n' },
    { name: 'Infinity inside the answer', source: 'export const handler = () => ({ v: [Infinity] });',
      text: 'Error: Exception generated by QuickJS\n' },
    { name: 'a lone surrogate', source: "export const handler = () => '\\ud800';", text: 'Error: failed to convert to string\n' },
    { name: 'a cyclic answer', source: 'export const handler = () => { const a = {}; a.a = a; return a; };',
      prefix: 'Error: failed to convert a value that contains itself' },
    // The conversion's failure is what the node reports, not the trap's exception.
    { name: 'a proxy whose trap throws', source: "export const handler = () => new Proxy({}, { ownKeys() { throw new Error('trap'); } });",
      text: 'Error: Exception generated by QuickJS\n' },
    { name: 'a NUL character in the source', source: 'export const handler = () => 1;\0',
      text: 'String contained internal null bytes: nul byte found in provided data at position: 31' },
  ];
  for (const row of rows) {
    await t.test(row.name, async () => {
      const error = await nodeError(row.source);
      assertTextAsExpected(error.source, row);
      assert.deepEqual(error.trace.f.traceData.log.at(-1).lines, [JSON.stringify(error.source)]);
    });
  }
});

test('the nodes of one evaluation share a runtime', async () => {
  const decision = engine.createDecision(chain(
    moduleNode('a', 'export const handler = () => { globalThis.seen = 41; return {}; };'),
    moduleNode('b', "import { handler as first } from 'node:a'; export const handler = () => ({ v: globalThis.seen + 1, first: first() });"),
  ));
  assert.deepEqual((await decision.evaluate({})).result, { v: 42, first: {} });
  // A new evaluation starts with a runtime of its own.
  assert.deepEqual(await answer('export const handler = () => typeof globalThis.seen;'), 'undefined');
});

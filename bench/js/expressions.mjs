// Cost of one call of the qel module's synchronous functions, next to a hand-written JavaScript
// function doing the same work (the baseline of each ratio) and to other JavaScript expression
// and template libraries. Every library parses its source on every call, as qel does, except
// where noted. Run by hand: node bench/js/expressions.mjs (QEL_NODE_ADDON picks the build).

import { createRequire } from 'node:module';
import { evaluate as celEvaluate } from '@marcbachmann/cel-js';
import jexl from 'jexl';
import mustache from 'mustache';

const require = createRequire(import.meta.url);
const qel = require('../../bindings/nodejs/index.js');

const minimumMs = Number(process.env.BENCH_MS ?? 1000);

// Runs `work` in batches until minimumMs has passed; returns nanoseconds per call.
function measure(work) {
  for (let i = 0; i < 2000; i += 1) work();  // warm-up: let the JIT settle
  let calls = 0;
  let batch = 256;
  const start = process.hrtime.bigint();
  let elapsed = 0n;
  while (elapsed < BigInt(minimumMs) * 1_000_000n) {
    for (let i = 0; i < batch; i += 1) work();
    calls += batch;
    batch = Math.min(batch * 2, 65536);
    elapsed = process.hrtime.bigint() - start;
  }
  return Number(elapsed) / calls;
}

// Keeps results alive so that no engine can drop the work.
let sink = 0;
const keep = (value) => {
  sink += value ? 1 : 0;
};

const context = { a: 5, b: 9, name: 'x' };
const view = { name: 'Ann', age: 42, city: 'Lyon' };

const workloads = [
  {
    name: 'expression  a * b + 10 > 50 and name == "x"',
    baseline: () => keep(context.a * context.b + 10 > 50 && context.name === 'x'),
    contenders: {
      qel: () => keep(qel.evaluateExpressionSync('a * b + 10 > 50 and name == "x"', context)),
      jexl: () => keep(jexl.evalSync('a * b + 10 > 50 && name == "x"', context)),
      // CEL keeps ints and doubles apart; the literals are doubles to match JavaScript numbers.
      'cel-js': () => keep(celEvaluate('a * b + 10.0 > 50.0 && name == "x"', context)),
    },
  },
  {
    name: 'unary test  [1..10] of $ = 5',
    baseline: () => keep(((value) => value >= 1 && value <= 10)(5)),
    contenders: {
      qel: () => keep(qel.evaluateUnaryExpressionSync('[1..10]', { $: 5 })),
      jexl: () => keep(jexl.evalSync('$ >= 1 && $ <= 10', { $: 5 })),
      'cel-js': () => keep(celEvaluate('v >= 1.0 && v <= 10.0', { v: 5 })),
    },
  },
  {
    name: 'template  three placeholders',
    baseline: () =>
      keep(`Hello ${view.name}, you are ${view.age} years old and live in ${view.city}.`),
    contenders: {
      qel: () =>
        keep(qel.renderTemplateSync(
          'Hello {{ name }}, you are {{ age }} years old and live in {{ city }}.', view)),
      // mustache caches the parsed template after the first call.
      'mustache (cached parse)': () =>
        keep(mustache.render(
          'Hello {{ name }}, you are {{ age }} years old and live in {{ city }}.', view)),
    },
  },
];

console.log(`node ${process.version}, at least ${minimumMs} ms per row\n`);
console.log(`${'workload / engine'.padEnd(46)}${'ns/op'.padStart(10)}${'× JS fn'.padStart(10)}`);
for (const { name, baseline, contenders } of workloads) {
  const base = measure(baseline);
  console.log(name);
  console.log(`  ${'hand-written JS function'.padEnd(44)}${base.toFixed(1).padStart(10)}${'1'.padStart(10)}`);
  for (const [engine, work] of Object.entries(contenders)) {
    const ns = measure(work);
    console.log(`  ${engine.padEnd(44)}${ns.toFixed(1).padStart(10)}${(ns / base).toFixed(0).padStart(10)}`);
  }
}
if (sink < 0) console.log(sink);

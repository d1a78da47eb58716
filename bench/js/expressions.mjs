// Cost of one call of the qel module's functions beside other JavaScript expression and template
// libraries, in the same process and run. Each peer appears in both of its modes where it has
// them: "compiled once" keeps the compiled form and calls it; "parse per call" hands the source
// over on every call, as qel's functions do (qel keeps compiled sources itself). Rows run in
// interleaved rounds and each figure is the best round, so that a loaded machine moves the
// ratios less. Run by hand: node bench/js/expressions.mjs (QEL_NODE_ADDON picks the build;
// BENCH_MS the time per figure per round, BENCH_ROUNDS the rounds).

import { createRequire } from 'node:module';
import { evaluate as celEvaluate, parse as celParse } from '@marcbachmann/cel-js';
import jexl from 'jexl';
import mustache from 'mustache';
import handlebars from 'handlebars';
import { compileExpression as filtrexCompile } from 'filtrex';
import jsonata from 'jsonata';

const require = createRequire(import.meta.url);
const qel = require('../../bindings/nodejs/index.js');

const minimumMs = Number(process.env.BENCH_MS ?? 300);
const rounds = Number(process.env.BENCH_ROUNDS ?? 3);

// Keeps results alive so that no engine can drop the work.
let sink = 0;
const keep = (value) => {
  sink += value ? 1 : 0;
};

// Runs `work` in growing batches until minimumMs has passed; nanoseconds per call.
function measure(work) {
  for (let i = 0; i < 200; i += 1) work();  // warm-up: let the JIT settle
  let calls = 0;
  let batch = 16;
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

// The same for work that gives a promise, one call awaited at a time.
async function measureAsync(work) {
  for (let i = 0; i < 50; i += 1) await work();
  let calls = 0;
  const start = process.hrtime.bigint();
  let elapsed = 0n;
  while (elapsed < BigInt(minimumMs) * 1_000_000n) {
    for (let i = 0; i < 64; i += 1) await work();
    calls += 64;
    elapsed = process.hrtime.bigint() - start;
  }
  return Number(elapsed) / calls;
}

// Nanoseconds per promise when `count` are issued at once and all awaited.
async function measureInFlight(issue, count) {
  await Promise.all(Array.from({ length: 100 }, issue));
  let calls = 0;
  const start = process.hrtime.bigint();
  let elapsed = 0n;
  while (elapsed < BigInt(minimumMs) * 1_000_000n) {
    const promises = new Array(count);
    for (let i = 0; i < count; i += 1) promises[i] = issue();
    await Promise.all(promises);
    calls += count;
    elapsed = process.hrtime.bigint() - start;
  }
  return Number(elapsed) / calls;
}

// Nanoseconds on the JavaScript thread to issue one promise (not counting its settling).
function measureIssue(issue, count) {
  const promises = new Array(count);
  const start = process.hrtime.bigint();
  for (let i = 0; i < count; i += 1) promises[i] = issue();
  const ns = Number(process.hrtime.bigint() - start) / count;
  return Promise.all(promises).then(() => ns);
}

const context = { a: 5, b: 9, name: 'x' };
const view = { name: 'Ann', age: 42, city: 'Lyon' };
const templateText = 'Hello {{ name }}, you are {{ age }} years old and live in {{ city }}.';
const items = { items: Array.from({ length: 1000 }, (_, i) => ({ id: i, price: i % 17 })) };
const keyedObject = (size) => Object.fromEntries(Array.from({ length: size }, (_, i) => [`k${i}`, i]));
const numberArray = (size) => ({ list: Array.from({ length: size }, (_, i) => i * 1.5) });
const wideContext = keyedObject(1000);

// CEL keeps ints and doubles apart; the literals are doubles to match JavaScript numbers.
const celExpression = 'a * b + 10.0 > 50.0 && name == "x"';
const celCompiled = celParse(celExpression);
const celUnary = celParse('v >= 1.0 && v <= 10.0');
const celKey = celParse('k0');
const celSum = celParse('items.map(i, i.price).size()');
const jexlCompiled = jexl.compile('a * b + 10 > 50 && name == "x"');
const filtrexUnary = filtrexCompile('v >= 1 and v <= 10');
const handlebarsTemplate = handlebars.compile(
  'Hello {{ name }}, you are {{ age }} years old and live in {{ city }}.');
const jsonataSum = jsonata('$sum(items.price)');

const rows = [
  {
    name: 'evaluateExpressionSync(\'a * b + 10 > 50 and name == "x"\', {a, b, name})',
    contenders: {
      qel: () => keep(qel.evaluateExpressionSync('a * b + 10 > 50 and name == "x"', context)),
      'cel-js compiled once': () => keep(celCompiled(context)),
      'cel-js parse per call': () => keep(celEvaluate(celExpression, context)),
      'jexl compiled once': () => keep(jexlCompiled.evalSync(context)),
      'jexl parse per call': () => keep(jexl.evalSync('a * b + 10 > 50 && name == "x"', context)),
    },
  },
  {
    name: "evaluateUnaryExpressionSync('[1..10]', {$: 7})",
    contenders: {
      qel: () => keep(qel.evaluateUnaryExpressionSync('[1..10]', { $: 7 })),
      'cel-js compiled once': () => keep(celUnary({ v: 7 })),
      'filtrex compiled once': () => keep(filtrexUnary({ v: 7 })),
      'filtrex parse per call': () => keep(filtrexCompile('v >= 1 and v <= 10')({ v: 7 })),
    },
  },
  {
    name: 'renderTemplateSync of three placeholders',
    contenders: {
      qel: () => keep(qel.renderTemplateSync(templateText, view)),
      'mustache (parse cached)': () => keep(mustache.render(templateText, view)),
      'handlebars compiled once': () => keep(handlebarsTemplate(view)),
      'handlebars parse per call': () => keep(handlebars.compile(templateText)(view)),
    },
  },
  {
    name: "evaluateExpressionSync('1') with no context",
    contenders: {
      qel: () => keep(qel.evaluateExpressionSync('1')),
      'cel-js compiled once': () => keep(celParse('1.0')),
    },
  },
  {
    name: 'context of 1,000 number keys, expression `k0`',
    contenders: {
      qel: () => keep(qel.evaluateExpressionSync('k0', wideContext)),
      'JSON.stringify of it': () => keep(JSON.stringify(wideContext)),
      'cel-js compiled once': () => keep(celKey(wideContext)),
    },
  },
  {
    name: 'sum(map(items, #.price)), 1,000 items',
    contenders: {
      qel: () => keep(qel.evaluateExpressionSync('sum(map(items, #.price))', items)),
      'JSON.stringify of the context': () => keep(JSON.stringify(items)),
      'cel-js compiled once (map and size)': () => keep(celSum(items)),
    },
    asyncContenders: {
      'jsonata compiled once (async)': () => jsonataSum.evaluate(items),
    },
  },
];

// Context conversion against JSON.stringify of the same object, by size.
const conversionRows = [];
for (const size of [1, 10, 100, 1000, 10000, 100000]) conversionRows.push([`${size} number keys`, keyedObject(size)]);
for (const size of [10, 100, 1000, 10000]) conversionRows.push([`array of ${size} numbers`, numberArray(size)]);

const best = new Map();
const record = (key, ns) => best.set(key, Math.min(best.get(key) ?? Infinity, ns));

for (let round = 0; round < rounds; round += 1) {
  for (const row of rows) {
    for (const [engine, work] of Object.entries(row.contenders)) record(`${row.name}|${engine}`, measure(work));
    for (const [engine, work] of Object.entries(row.asyncContenders ?? {})) {
      record(`${row.name}|${engine}`, await measureAsync(work));
    }
  }
  for (const [name, value] of conversionRows) {
    record(`conv|${name}|qel`, measure(() => keep(qel.evaluateExpressionSync('1', value))));
    record(`conv|${name}|stringify`, measure(() => keep(JSON.stringify(value))));
  }
  record('promise|sync', measure(() => keep(qel.evaluateExpressionSync('a * b + 10 > 50 and name == "x"', context))));
  record('promise|issue', await measureIssue(() => qel.evaluateExpression('a * b + 10 > 50 and name == "x"', context), 10000));
  record('promise|one', await measureAsync(() => qel.evaluateExpression('a * b + 10 > 50 and name == "x"', context)));
  record('promise|10000', await measureInFlight(() => qel.evaluateExpression('a * b + 10 > 50 and name == "x"', context), 10000));
}

const format = (ns) => (ns >= 100_000 ? `${(ns / 1e6).toFixed(3)} ms` : `${(ns / 1000).toFixed(3)} µs`);
console.log(`node ${process.version}, best of ${rounds} rounds of at least ${minimumMs} ms per figure\n`);
for (const row of rows) {
  console.log(row.name);
  const names = [...Object.keys(row.contenders), ...Object.keys(row.asyncContenders ?? {})];
  const qelNs = best.get(`${row.name}|qel`);
  for (const engine of names) {
    const ns = best.get(`${row.name}|${engine}`);
    const ratio = engine === 'qel' ? '' : `  qel is ${(qelNs / ns).toFixed(2)}× this`;
    console.log(`  ${engine.padEnd(40)}${format(ns).padStart(12)}${ratio}`);
  }
}
console.log('\ncontext conversion (evaluateExpressionSync(\'1\', context)) vs JSON.stringify(context)');
for (const [name] of conversionRows) {
  const qelNs = best.get(`conv|${name}|qel`);
  const stringifyNs = best.get(`conv|${name}|stringify`);
  console.log(`  ${name.padEnd(24)}qel ${format(qelNs).padStart(12)}   JSON.stringify ${format(stringifyNs).padStart(12)}   ${(qelNs / stringifyNs).toFixed(2)}×`);
}
const syncNs = best.get('promise|sync');
const inFlightNs = best.get('promise|10000');
console.log('\nevaluateExpression promises (the expression of the first row)');
console.log(`  issuing one, on the JavaScript thread      ${format(best.get('promise|issue')).padStart(12)}`);
console.log(`  one at a time, issued and awaited          ${format(best.get('promise|one')).padStart(12)}`);
console.log(`  10,000 in flight                           ${Math.round(1e9 / inFlightNs).toLocaleString('en').padStart(12)} /s`);
console.log(`  the same calls made synchronously          ${Math.round(1e9 / syncNs).toLocaleString('en').padStart(12)} /s`);
if (sink < 0) console.log(sink);

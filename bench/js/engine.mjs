// The headline decision table (200 rules × 3 input columns, as bench/decision_table_bench.cpp
// builds it) through QelDecision.evaluate and QelEngine.evaluate(key), first and collect, beside the same rules in
// @marcbachmann/cel-js (one program compiled per rule, the hit policy as a JavaScript loop) and
// in json-rules-engine (one rule per row, in table order: for the first hit each row has a
// priority of its own and the first success stops the run; for collect all rows share one
// priority and the hits are put in table order), in the same run; then evaluations in flight
// (1 to 256 at once) against one at a time, and the process's memory over a long run. Run by
// hand: node bench/js/engine.mjs (QEL_NODE_ADDON picks the build; BENCH_MS the time per figure;
// BENCH_LONG=1000000 the long run's evaluations).

import os from 'node:os';
import { createRequire } from 'node:module';
import { parse as celParse } from '@marcbachmann/cel-js';
import { Engine as RulesEngine } from 'json-rules-engine';

const require = createRequire(import.meta.url);
const { QelEngine, QelDecisionContent } = require('../../bindings/nodejs/index.js');

const minimumMs = Number(process.env.BENCH_MS ?? 2000);
const longRun = Number(process.env.BENCH_LONG ?? 0);
const ruleCount = 200;
const tiers = ['gold', 'silver', 'bronze'];

const rules = Array.from({ length: ruleCount - 1 }, (_, i) => ({
  low: 50 * i, high: 50 * i + 49, tier: tiers[i % 3], threshold: (i % 7) * 10, output: i,
}));

function tableDocument(hitPolicy) {
  const cells = rules.map((rule) => ({
    _id: `r${rule.output}`, a: `[${rule.low}..${rule.high}]`, t: `'${rule.tier}'`,
    s: `>= ${rule.threshold}`, o: String(rule.output),
  }));
  cells.push({ _id: 'rest', a: '', t: '', s: '', o: '-1' });
  return {
    nodes: [
      { id: 'in', name: 'In', type: 'inputNode', content: {} },
      { id: 't', name: 'Table', type: 'decisionTableNode', content: {
        hitPolicy,
        inputs: [{ id: 'a', name: 'Amount', field: 'amount' }, { id: 't', name: 'Tier', field: 'tier' },
          { id: 's', name: 'Score', field: 'score' }],
        outputs: [{ id: 'o', name: 'Result', field: 'result' }],
        rules: cells,
      } },
      { id: 'out', name: 'Out', type: 'outputNode', content: {} },
    ],
    edges: [{ id: 'e1', sourceId: 'in', targetId: 't' }, { id: 'e2', sourceId: 't', targetId: 'out' }],
  };
}

let state = 0x9e3779b9;
const next = () => {
  state ^= state << 13; state >>>= 0;
  state ^= state >>> 17;
  state ^= state << 5; state >>>= 0;
  return state;
};
const inputs = Array.from({ length: 1024 }, () => ({
  amount: next() % (50 * ruleCount), tier: tiers[next() % 3], score: next() % 100,
}));

const celRules = rules.map((rule) => ({
  program: celParse(`amount >= ${rule.low} && amount <= ${rule.high} && tier == '${rule.tier}' && score >= ${rule.threshold}`),
  output: rule.output,
}));
function celTable(input, collect) {
  const context = { amount: BigInt(input.amount), tier: input.tier, score: BigInt(input.score) };
  const matched = [];
  for (const rule of celRules) {
    if (rule.program(context)) {
      if (!collect) return { result: rule.output };
      matched.push({ result: rule.output });
    }
  }
  if (!collect) return { result: -1 };
  matched.push({ result: -1 });
  return matched;
}

function rulesEngineTable(collect) {
  const engine = new RulesEngine([], { allowUndefinedFacts: true });
  rules.forEach((rule, index) => engine.addRule({
    priority: collect ? 1 : ruleCount - index,
    conditions: { all: [
      { fact: 'amount', operator: 'greaterThanInclusive', value: rule.low },
      { fact: 'amount', operator: 'lessThanInclusive', value: rule.high },
      { fact: 'tier', operator: 'equal', value: rule.tier },
      { fact: 'score', operator: 'greaterThanInclusive', value: rule.threshold },
    ] },
    event: { type: 'hit', params: { result: rule.output, row: index } },
    onSuccess: collect ? undefined : () => engine.stop(),
  }));
  return async (input) => {
    const { events } = await engine.run({ ...input });
    if (!collect) return { result: events.length > 0 ? events[0].params.result : -1 };
    const matched = events.map((event) => event.params).sort((a, b) => a.row - b.row)
      .map(({ result }) => ({ result }));
    matched.push({ result: -1 });
    return matched;
  };
}

// Runs `batch(i)` (a promise of `width` evaluations) until minimumMs has passed; ns per evaluation.
async function measure(width, batch) {
  for (let i = 0; i < 200; i += 1) await batch(i);
  let done = 0;
  const start = process.hrtime.bigint();
  let elapsed = 0n;
  for (let i = 0; elapsed < BigInt(minimumMs) * 1_000_000n; i += 1) {
    await batch(i);
    done += width;
    elapsed = process.hrtime.bigint() - start;
  }
  return Number(elapsed) / done;
}

const inFlight = (evaluate, width) => (i) =>
  Promise.all(Array.from({ length: width }, (_, k) => evaluate(inputs[(i * width + k) % inputs.length])));

const engine = new QelEngine();
const row = (label, ns, baseline) =>
  console.log(`${label.padEnd(48)} ${(ns / 1000).toFixed(2).padStart(9)} µs${baseline ? `  cel-js / this: ${(baseline / ns).toFixed(2)}` : ''}`);

console.log(`load average ${os.loadavg().map((load) => load.toFixed(1)).join(' ')}; ${os.cpus()[0]?.model ?? ''}`);
for (const policy of ['first', 'collect']) {
  const decision = engine.createDecision(tableDocument(policy));
  const qelOne = (input) => decision.evaluate(input);
  // The API most callers use: by key, through a loader answering the kept content.
  const content = new QelDecisionContent(tableDocument(policy));
  const keyed = new QelEngine({ loader: async () => content });
  const keyedOne = (input) => keyed.evaluate('table', input);
  const celOne = async (input) => celTable(input, policy === 'collect');
  const rulesOne = rulesEngineTable(policy === 'collect');
  // The three agree on every input before anything is timed.
  for (const input of inputs.slice(0, 64)) {
    const expected = JSON.stringify(celTable(input, policy === 'collect'));
    const fromQel = (await qelOne(input)).result;
    const fromKey = (await keyedOne(input)).result;
    const fromRules = await rulesOne(input);
    const qelText = JSON.stringify(policy === 'collect' ? fromQel : { result: fromQel.result });
    const keyText = JSON.stringify(policy === 'collect' ? fromKey : { result: fromKey.result });
    if (qelText !== expected || keyText !== expected || JSON.stringify(fromRules) !== expected) {
      throw new Error(`the engines disagree on ${JSON.stringify(input)}: ${expected}, ${qelText}, ${JSON.stringify(fromRules)}`);
    }
  }
  for (const width of [1, 64]) {
    const cel = await measure(width, inFlight(celOne, width));
    const rulesEngine = await measure(width, inFlight(rulesOne, width));
    const qel = await measure(width, inFlight(qelOne, width));
    const byKey = await measure(width, inFlight(keyedOne, width));
    row(`${policy}, ${width} in flight: cel-js`, cel);
    row(`${policy}, ${width} in flight: json-rules-engine`, rulesEngine, cel);
    row(`${policy}, ${width} in flight: qel`, qel, cel);
    row(`${policy}, ${width} in flight: qel by key`, byKey, cel);
  }
}

// Every path to one document: each is timed one at a time against the kept decision.
{
  const document = tableDocument('first');
  const content = new QelDecisionContent(document);
  const bytes = Buffer.from(JSON.stringify(document));
  const caller = {
    nodes: [
      { id: 'in', name: 'In', type: 'inputNode', content: {} },
      { id: 'd', name: 'Table', type: 'decisionNode', content: { key: 'table' } },
      { id: 'out', name: 'Out', type: 'outputNode', content: {} },
    ],
    edges: [{ id: 'e1', sourceId: 'in', targetId: 'd' }, { id: 'e2', sourceId: 'd', targetId: 'out' }],
  };
  const byContent = new QelEngine({ loader: async () => content });
  const byBuffer = new QelEngine({ loader: async () => Buffer.from(bytes) });
  const kept = byContent.createDecision(content);
  const nested = byContent.createDecision(caller);
  const paths = [
    ['QelDecision.evaluate', (input) => kept.evaluate(input)],
    ['QelEngine.evaluate(key), same content', (input) => byContent.evaluate('table', input)],
    ['QelEngine.evaluate(key), fresh Buffer', (input) => byBuffer.evaluate('table', input)],
    ['through a decision node', (input) => nested.evaluate(input)],
  ];
  for (const input of inputs.slice(0, 16)) {
    const expected = JSON.stringify((await kept.evaluate(input)).result);
    for (const [label, evaluate] of paths) {
      const got = JSON.stringify((await evaluate(input)).result);
      if (got !== expected) throw new Error(`${label} disagrees on ${JSON.stringify(input)}: ${got}, ${expected}`);
    }
  }
  console.log('\none document, every path (first, one at a time):');
  let direct = 0;
  for (const [label, evaluate] of paths) {
    const ns = await measure(1, inFlight(evaluate, 1));
    if (direct === 0) direct = ns;
    console.log(`${label.padEnd(48)} ${(ns / 1000).toFixed(2).padStart(9)} µs  ${(ns / direct).toFixed(2)}× QelDecision.evaluate`);
  }
}

console.log(`\nevaluations in flight, ${os.availableParallelism?.() ?? os.cpus().length} processors (first):`);
const decision = engine.createDecision(tableDocument('first'));
const single = await measure(1, inFlight((input) => decision.evaluate(input), 1));
for (const width of [1, 4, 16, 64, 256]) {
  const ns = await measure(width, inFlight((input) => decision.evaluate(input), width));
  console.log(`${String(width).padStart(4)} at once: ${(ns / 1000).toFixed(2).padStart(8)} µs each, ${(single / ns).toFixed(2)}× one at a time`);
}

if (longRun > 0) {
  const before = process.memoryUsage().rss;
  for (let done = 0; done < longRun; done += 256) await inFlight((input) => decision.evaluate(input), 256)(done);
  global.gc?.();
  const after = process.memoryUsage().rss;
  console.log(`\n${longRun} evaluations: resident memory ${(before / 2 ** 20).toFixed(1)} → ${(after / 2 ** 20).toFixed(1)} MiB`);
}

// Version-2 function nodes through QelDecision.evaluate: a plain handler, one importing dayjs and
// one importing zod, beside the same sum in an expression node (the peer: a decision that runs no
// JavaScript), one at a time and 4,000 in flight. Each row gives the wall time per evaluation and
// the processor time the whole process spent per evaluation (process.cpuUsage: every thread, the
// workers included). Run by hand: node bench/js/function_nodes.mjs (QEL_NODE_ADDON picks the
// build; BENCH_MS the time per figure).

import os from 'node:os';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { QelEngine } = require('../../bindings/nodejs/index.js');

const minimumMs = Number(process.env.BENCH_MS ?? 2000);
const widths = [1, 4000];

const chain = (node) => ({
  nodes: [{ id: 'in', name: 'In', type: 'inputNode', content: {} }, node,
    { id: 'out', name: 'Out', type: 'outputNode', content: {} }],
  edges: [{ id: 'e1', sourceId: 'in', targetId: node.id }, { id: 'e2', sourceId: node.id, targetId: 'out' }],
});
const functionNode = (source) => ({ id: 'f', name: 'F', type: 'functionNode', content: { source } });

const kinds = [
  ['expression node (peer)', { id: 'x', name: 'X', type: 'expressionNode',
    content: { expressions: [{ id: 'e', key: 'total', value: 'a + b' }] } }, { total: 3 }],
  ['plain function node', functionNode('export const handler = (input) => ({ total: input.a + input.b });'),
    { total: 3 }],
  ['function node importing dayjs', functionNode(
    "import dayjs from 'dayjs'; export const handler = (input) => ({ total: dayjs(0).add(input.a + input.b, 'day').date() });"),
    { total: 4 }],
  ['function node importing zod', functionNode(
    "import { z } from 'zod'; const sum = z.object({ a: z.number(), b: z.number() }); export const handler = (input) => { const { a, b } = sum.parse(input); return { total: a + b }; };"),
    { total: 3 }],
];

// Runs `width` evaluations at once until minimumMs has passed; wall and processor ns per evaluation.
async function measure(width, evaluate) {
  const batch = () => Promise.all(Array.from({ length: width }, () => evaluate({ a: 1, b: 2 })));
  for (let i = 0; i < Math.max(2, 400 / width); i += 1) await batch();
  let done = 0;
  const cpuStart = process.cpuUsage();
  const start = process.hrtime.bigint();
  let elapsed = 0n;
  while (elapsed < BigInt(minimumMs) * 1_000_000n) {
    await batch();
    done += width;
    elapsed = process.hrtime.bigint() - start;
  }
  const cpu = process.cpuUsage(cpuStart);
  return { wall: Number(elapsed) / done, cpu: ((cpu.user + cpu.system) * 1000) / done };
}

const engine = new QelEngine();
const micros = (ns) => `${(ns / 1000).toFixed(2).padStart(9)} µs`;
console.log(`load average ${os.loadavg().map((load) => load.toFixed(1)).join(' ')}; ` +
  `${os.availableParallelism?.() ?? os.cpus().length} processors; ${os.cpus()[0]?.model ?? ''}`);
for (const width of widths) {
  console.log(`\n${width} in flight: wall per evaluation, processor time per evaluation`);
  let peer;
  for (const [label, node, expected] of kinds) {
    const decision = engine.createDecision(chain(node));
    const { result } = await decision.evaluate({ a: 1, b: 2 });
    if (JSON.stringify(result) !== JSON.stringify(expected)) {
      throw new Error(`${label} answers ${JSON.stringify(result)}, not ${JSON.stringify(expected)}`);
    }
    const figure = await measure(width, (input) => decision.evaluate(input));
    peer ??= figure;
    const ratio = figure === peer ? '' : `  ${(figure.wall / peer.wall).toFixed(1)}× / ${(figure.cpu / peer.cpu).toFixed(1)}× the peer`;
    console.log(`${label.padEnd(32)} ${micros(figure.wall)} ${micros(figure.cpu)} processor${ratio}`);
  }
}
console.log(`\nresident memory after the runs: ${(process.memoryUsage().rss / 2 ** 20).toFixed(1)} MiB`);

// A function node: a JavaScript module that exports `handler`. It gets the node's input and
// answers the node's output (or a promise of it); `console.log` goes to the trace, `config`
// describes the evaluation, and dayjs, big.js, zod and the module "qel" can be imported.
const assert = require('node:assert/strict');
const { QelEngine } = require('qel');

const source = `
import dayjs from 'dayjs';
import Big from 'big.js';
import { z } from 'zod';
import { evaluateExpression } from 'qel';

const Invoice = z.object({ issued: z.string(), amounts: z.array(z.string()) });

export const handler = async (input) => {
  const invoice = Invoice.parse(input);
  const total = invoice.amounts.reduce((sum, amount) => sum.plus(amount), new Big(0));
  console.log('amounts', invoice.amounts.length, { traced: config.trace });
  await console.sleep(5);
  return {
    total: total.toFixed(2),
    due: dayjs(invoice.issued).add(30, 'day').format('YYYY-MM-DD'),
    late: evaluateExpression('d(due) < d(today)', { due: '2024-02-01', today: '2024-03-01' }),
  };
};
`;

const engine = new QelEngine();
const decision = engine.createDecision({
  nodes: [
    { id: 'in', name: 'in', type: 'inputNode' },
    { id: 'invoice', name: 'invoice', type: 'functionNode', content: { source } },
    { id: 'out', name: 'out', type: 'outputNode' },
  ],
  edges: [{ id: 'e1', sourceId: 'in', targetId: 'invoice' }, { id: 'e2', sourceId: 'invoice', targetId: 'out' }],
});

async function main() {
  const invoice = { issued: '2024-01-31', amounts: ['0.10', '0.20', '19.99'] };
  const { result, trace } = await decision.evaluate(invoice, { trace: true });
  assert.deepEqual(result, { total: '20.29', due: '2024-03-01', late: true });
  // Each log call is one entry: every argument as its JSON text, and the milliseconds since the run began.
  const [entry] = trace.invoice.traceData.log;
  assert.deepEqual(entry.lines, ['"amounts"', '3', '{"traced":true}']);
  assert.equal(typeof entry.msSinceRun, 'number');

  // A thrown error fails the node: its text is "Error: " with the message and the stack.
  const failing = engine.createDecision({
    nodes: [{ id: 'in', name: 'in', type: 'inputNode' }, { id: 'f', name: 'f', type: 'functionNode', content: { source: 'export const handler = () => { throw new Error("no rate"); };' } }],
    edges: [{ id: 'e1', sourceId: 'in', targetId: 'f' }],
  });
  const failure = await failing.safeEvaluate({});
  const { type, nodeId, source: text } = JSON.parse(failure.error.message);
  assert.deepEqual([type, nodeId], ['NodeError', 'f']);
  assert.match(text, /^Error: no rate\n/);
  console.log('function node: ok');
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});

// @ts-check
'use strict';

// A decision whose function node runs JavaScript with the libraries the engine bundles: dayjs
// for the delivery date, big.js for exact money, zod to check the order. Checked by the
// TypeScript compiler like usage.js, and run against the packed package by scripts/check-package,
// which fails unless the quote below comes back.

const assert = require('node:assert/strict');
const { QelEngine } = require('qel');

const quote = `
import dayjs from 'dayjs';
import Big from 'big.js';
import { z } from 'zod';

const Order = z.object({ placed: z.string(), lines: z.array(z.object({ price: z.string(), quantity: z.number().int() })) });

export const handler = (input) => {
  const order = Order.parse(input);
  const total = order.lines.reduce((sum, line) => sum.plus(new Big(line.price).times(line.quantity)), new Big(0));
  console.log('lines', order.lines.length);
  return { total: total.toFixed(2), delivery: dayjs(order.placed).add(3, 'day').format('YYYY-MM-DD') };
};
`;

const engine = new QelEngine();
const decision = engine.createDecision({
  nodes: [
    { id: 'in', name: 'in', type: 'inputNode', content: {} },
    { id: 'quote', name: 'quote', type: 'functionNode', content: { source: quote } },
    { id: 'out', name: 'out', type: 'outputNode', content: {} },
  ],
  edges: [{ id: 'a', sourceId: 'in', targetId: 'quote' }, { id: 'b', sourceId: 'quote', targetId: 'out' }],
});

async function main() {
  const order = { placed: '2024-02-27', lines: [{ price: '19.99', quantity: 3 }, { price: '0.10', quantity: 7 }] };
  const response = await decision.evaluate(order, { trace: true });
  assert.deepEqual(response.result, { total: '60.67', delivery: '2024-03-01' });
  // What the code logged: each argument's JSON text.
  const traceData = /** @type {{ log: { lines: string[] }[] }} */ (response.trace?.quote.traceData);
  assert.deepEqual(traceData.log.map((entry) => entry.lines), [['"lines"', '2']]);
  console.log(JSON.stringify(response.result));
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});

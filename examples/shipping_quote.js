'use strict';

// Evaluates a shipping quote: the decision is loaded by key through a loader that reads
// examples/decisions/, and runs an input node, a decision table (the customer's discount), an
// expression node (the totals), a switch (free or paid shipping) and an output node. Each quote
// is printed with its trace: which nodes ran, in which order, with what output.

const fs = require('node:fs');
const path = require('node:path');
const { QelEngine } = require('../bindings/nodejs/index.js');

const decisions = path.join(__dirname, 'decisions');

const engine = new QelEngine({
  // Undefined (not found) for a key outside the folder or a file that is not there.
  loader: async (key) => {
    const file = path.join(decisions, key);
    if (path.dirname(file) !== decisions) return undefined;
    return fs.promises.readFile(file).catch(() => undefined);
  },
});

const orders = [
  {
    customer: { name: 'Ada', tier: 'gold', spentThisYear: 1200 },
    lines: [{ sku: 'BOOK-001', price: 19.99, quantity: 3 }, { sku: 'PEN-0042', price: 0.35, quantity: 10 }],
  },
  {
    customer: { name: 'Bob', tier: 'bronze', spentThisYear: 80 },
    lines: [{ sku: 'INK-0007', price: 7.1, quantity: 2 }],
  },
];

// What a step added to its input: the fields whose value it set or changed.
function describe(step) {
  if (step.input === null) return 'the order';
  if (step.output === null) return 'the quote';
  const changed = Object.entries(step.output)
    .filter(([key, value]) => JSON.stringify(step.input[key]) !== JSON.stringify(value));
  return changed.length === 0 ? '(passes the input on)' : JSON.stringify(Object.fromEntries(changed));
}

async function main() {
  for (const order of orders) {
    const { result, trace, performance } = await engine.evaluate('shipping-quote.json', order, { trace: true });
    console.log(`${order.customer.name}: subtotal ${result.subtotal}, discount ${result.discount}, ` +
      `shipping ${result.shipping}, due ${result.due} (${performance})`);
    const steps = Object.values(trace).sort((a, b) => a.order - b.order);
    for (const step of steps) {
      console.log(`  ${step.order} ${step.name.padEnd(16)} ${describe(step)}`);
    }
  }
  const missing = await engine.safeEvaluate('no-such-decision.json', {});
  console.log(`unknown key: ${missing.error.message}`);
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});

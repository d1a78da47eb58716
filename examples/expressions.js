'use strict';

// Evaluates expressions, a unary test and a template with the qel module, synchronously and as
// promises, and prints each with its result. Numbers are exact decimals: 0.1 + 0.2 is 0.3.

const qel = require('../bindings/nodejs/index.js');

const order = {
  customer: { name: 'Ann', tier: 'gold' },
  items: [
    { sku: 'A-1', price: 19.99, quantity: 3 },
    { sku: 'B-7', price: 5.25, quantity: 4 },
  ],
};

function show(label, value) {
  console.log(`${label.padEnd(58)} => ${JSON.stringify(value)}`);
}

async function main() {
  const expressions = [
    '0.1 + 0.2',
    'sum(map(items, #.price * #.quantity))',
    'customer.tier == "gold" and len(items) > 1',
    'map(filter(items, #.quantity > 3), #.sku)',
  ];
  for (const expression of expressions) show(expression, qel.evaluateExpressionSync(expression, order));

  show('unary test [1..10] of $ = 7', qel.evaluateUnaryExpressionSync('[1..10]', { $: 7 }));
  show('unary test > 100 of $ = 7', await qel.evaluateUnaryExpression('> 100', { $: 7 }));

  const template = 'Dear {{ customer.name }}, your total is {{ sum(map(items, #.price * #.quantity)) }}.';
  show('template', await qel.renderTemplate(template, order));

  try {
    qel.evaluateExpressionSync('1 +');
  } catch (error) {
    show(`error of "1 +" (${error.code})`, JSON.parse(error.message));
  }
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});

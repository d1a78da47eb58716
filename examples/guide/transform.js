// Transform attributes: a decision node runs a further decision once per order line
// (executionMode "loop" over inputField), puts the list of answers under outputPath, and an
// expression node reads them through $nodes, by node name, keeping its input (passThrough).
const assert = require('node:assert/strict');
const { QelDecisionContent, QelEngine } = require('qel');

const lineDecision = new QelDecisionContent({
  nodes: [
    { id: 'in', name: 'line', type: 'inputNode' },
    { id: 'amount', name: 'amount', type: 'expressionNode', content: { expressions: [{ id: 'a', key: 'amount', value: 'price * quantity' }] } },
    { id: 'out', name: 'out', type: 'outputNode' },
  ],
  edges: [{ id: 'e1', sourceId: 'in', targetId: 'amount' }, { id: 'e2', sourceId: 'amount', targetId: 'out' }],
});

const engine = new QelEngine({ loader: async (key) => (key === 'line' ? lineDecision : undefined) });

const order = engine.createDecision({
  nodes: [
    { id: 'in', name: 'order', type: 'inputNode' },
    {
      id: 'lines', name: 'lines', type: 'decisionNode',
      content: { key: 'line', inputField: 'lines', executionMode: 'loop', outputPath: 'priced' },
    },
    {
      id: 'total', name: 'total', type: 'expressionNode',
      content: {
        expressions: [
          { id: 't1', key: 'total', value: 'sum(map(priced, #.amount))' },
          // $ is what this node's expressions have made so far; $nodes holds earlier outputs by name.
          { id: 't2', key: 'withVat', value: '$.total * (1 + $nodes.order.vat)' },
        ],
        passThrough: true,
      },
    },
    { id: 'out', name: 'out', type: 'outputNode' },
  ],
  edges: [
    { id: 'e1', sourceId: 'in', targetId: 'lines' },
    { id: 'e2', sourceId: 'lines', targetId: 'total' },
    { id: 'e3', sourceId: 'total', targetId: 'out' },
  ],
});

async function main() {
  const { result } = await order.evaluate({ vat: 0.2, lines: [{ price: 10, quantity: 3 }, { price: 2.5, quantity: 4 }] });
  assert.deepEqual(result, { priced: [{ amount: 30 }, { amount: 10 }], total: 40, withVat: 48 });
  console.log('transform:', result);
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});

// Hit policies of a decision table: "first" answers the first rule that matches, "collect" the
// list of all that match, in rule order.
const assert = require('node:assert/strict');
const { QelEngine } = require('qel');

const engine = new QelEngine();
const discounts = (hitPolicy) => engine.createDecision({
  nodes: [
    { id: 'in', name: 'in', type: 'inputNode' },
    {
      id: 'table', name: 'discounts', type: 'decisionTableNode',
      content: {
        hitPolicy,
        inputs: [
          { id: 'tier', name: 'Tier', field: 'customer.tier' },
          { id: 'total', name: 'Total', field: 'total' },
        ],
        outputs: [{ id: 'rate', name: 'Rate', field: 'discount.rate' }, { id: 'why', name: 'Why', field: 'discount.why' }],
        rules: [
          // Input cells are unary tests of the column's value; "" matches anything. Output
          // cells are expressions. A text is quoted inside the cell: "'gold'" or "\"gold\"".
          { _id: 'gold', tier: "'gold'", total: '', rate: '0.10', why: "'gold tier'" },
          { _id: 'large', tier: '', total: '>= 500', rate: '0.05', why: "'order of ' + string(total)" },
        ],
      },
    },
    { id: 'out', name: 'out', type: 'outputNode' },
  ],
  edges: [{ id: 'e1', sourceId: 'in', targetId: 'table' }, { id: 'e2', sourceId: 'table', targetId: 'out' }],
});

async function main() {
  const order = { customer: { tier: 'gold' }, total: 800 };
  const first = await discounts('first').evaluate(order);
  assert.deepEqual(first.result, { discount: { rate: 0.1, why: 'gold tier' } });

  // collect: the node's output is an array of the matching rules' outputs; an array output
  // becomes the result as a whole.
  const all = await discounts('collect').evaluate(order);
  assert.deepEqual(all.result, [{ discount: { rate: 0.1, why: 'gold tier' } }, { discount: { rate: 0.05, why: 'order of 800' } }]);

  // No rule matches: "first" outputs null (the result is then {}), "collect" an empty array.
  const none = { customer: { tier: 'bronze' }, total: 20 };
  assert.deepEqual((await discounts('first').evaluate(none)).result, {});
  assert.deepEqual((await discounts('collect').evaluate(none)).result, []);
  console.log('hit policies: ok');
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});

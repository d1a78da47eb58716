// A switch routes the evaluation: each edge that leaves it names, in sourceHandle, the statement
// whose branch it carries. The chosen branch here ends in a custom node, which the engine's
// customHandler answers.
const assert = require('node:assert/strict');
const { QelEngine } = require('qel');

const engine = new QelEngine({
  customHandler: async (request) => {
    // request.node: { id, name, kind, config }; request.input: the node's input.
    assert.equal(request.node.kind, 'courier');
    // getField reads the config at a dotted path; a text is rendered as a template on the input.
    return { output: { carrier: request.getField('carrier'), label: request.getField('label') } };
  },
});

const decision = engine.createDecision({
  nodes: [
    { id: 'in', name: 'parcel', type: 'inputNode' },
    {
      id: 'route', name: 'route', type: 'switchNode',
      content: {
        hitPolicy: 'first',
        statements: [
          { id: 'heavy', condition: 'weight > 20' },
          { id: 'other', condition: '' }, // the empty condition always holds
        ],
      },
    },
    { id: 'freight', name: 'freight', type: 'customNode', content: { kind: 'courier', config: { carrier: 'freight', label: 'Pallet {{ weight }} kg' } } },
    { id: 'post', name: 'post', type: 'expressionNode', content: { expressions: [{ id: 'p', key: 'carrier', value: "'post'" }] } },
    { id: 'out', name: 'out', type: 'outputNode' },
  ],
  edges: [
    { id: 'e1', sourceId: 'in', targetId: 'route' },
    { id: 'e2', sourceId: 'route', targetId: 'freight', sourceHandle: 'heavy' },
    { id: 'e3', sourceId: 'route', targetId: 'post', sourceHandle: 'other' },
    { id: 'e4', sourceId: 'freight', targetId: 'out' },
    { id: 'e5', sourceId: 'post', targetId: 'out' },
  ],
});

async function main() {
  assert.deepEqual((await decision.evaluate({ weight: 35 })).result, { carrier: 'freight', label: 'Pallet 35 kg' });
  assert.deepEqual((await decision.evaluate({ weight: 2 })).result, { carrier: 'post' });
  // The trace shows what the switch chose.
  const { trace } = await decision.evaluate({ weight: 2 }, { trace: true });
  assert.deepEqual(trace.route.traceData, { statements: [{ id: 'other' }] });
  console.log('routing: ok');
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});

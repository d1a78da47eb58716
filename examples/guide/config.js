// overrideConfig changes the process-wide settings; the fields left out keep their values.
const assert = require('node:assert/strict');
const { QelEngine, overrideConfig } = require('qel');

const engine = new QelEngine();
const decision = engine.createDecision({
  nodes: [
    { id: 'in', name: 'in', type: 'inputNode' },
    { id: 'spin', name: 'spin', type: 'functionNode', content: { source: 'export const handler = () => { for (;;) {} };' } },
    { id: 'out', name: 'out', type: 'outputNode' },
  ],
  edges: [{ id: 'e1', sourceId: 'in', targetId: 'spin' }, { id: 'e2', sourceId: 'spin', targetId: 'out' }],
});

async function main() {
  // Function code may run for 5000 ms by default; here 200 ms.
  overrideConfig({ functionTimeoutMillis: 200 });
  const { error } = await decision.safeEvaluate({});
  assert.match(JSON.parse(error.message).source, /^Error: interrupted/);

  // nodesInContext: false leaves "$nodes" out of node inputs (then nothing can read an earlier
  // node's output by name); httpAuth: false stops the signing of function code's http requests.
  const earlier = engine.createDecision({
    nodes: [
      { id: 'in', name: 'request', type: 'inputNode' },
      { id: 'x', name: 'x', type: 'expressionNode', content: { expressions: [{ id: 'a', key: 'seen', value: "$nodes.request.amount ?? 'not seen'" }] } },
    ],
    edges: [{ id: 'e1', sourceId: 'in', targetId: 'x' }],
  });
  assert.deepEqual((await earlier.evaluate({ amount: 5 })).result, { seen: 5 });
  overrideConfig({ nodesInContext: false });
  assert.deepEqual((await earlier.evaluate({ amount: 5 })).result, { seen: 'not seen' });
  overrideConfig({ nodesInContext: true, functionTimeoutMillis: 5000 });
  console.log('config: ok');
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});

// What failures look like: every error has a `code` and a `message`; a failed evaluation's
// message is JSON text (a loader's failure: a JSON string; the others: an object with "type").
const assert = require('node:assert/strict');
const { QelEngine, evaluateExpressionSync } = require('qel');

const engine = new QelEngine({ loader: async () => undefined });
const withSchema = engine.createDecision({
  nodes: [
    { id: 'in', name: 'in', type: 'inputNode', content: { schema: { type: 'object', required: ['amount'] } } },
    { id: 'calc', name: 'calc', type: 'expressionNode', content: { expressions: [{ id: 'x', key: 'y', value: 'amount * 2' }] } },
    { id: 'out', name: 'out', type: 'outputNode' },
  ],
  edges: [{ id: 'e1', sourceId: 'in', targetId: 'calc' }, { id: 'e2', sourceId: 'calc', targetId: 'out' }],
});

async function main() {
  // A node failed: NodeError, with the node's id and the failure's text ("trace" too, when tracing).
  const failed = await withSchema.safeEvaluate({}, { trace: true });
  assert.equal(failed.success, false);
  assert.equal(failed.error.code, 'GenericFailure');
  const error = JSON.parse(failed.error.message);
  assert.equal(error.type, 'NodeError');
  assert.equal(error.nodeId, 'in');
  assert.equal(error.source, ": Missing required property 'amount'.");
  assert.deepEqual(Object.keys(error.trace), ['in']); // the nodes that ran, the failing one included

  // The loader found nothing: the message is a JSON string.
  await assert.rejects(engine.evaluate('pricing', {}), (rejected) =>
    rejected.code === 'GenericFailure' && JSON.parse(rejected.message) === 'Loader did not find item with key pricing');

  // A graph that cannot be walked: InvalidGraph, with its reason.
  const cyclic = engine.createDecision({
    nodes: [{ id: 'in', name: 'in', type: 'inputNode' }, { id: 'a', name: 'a', type: 'expressionNode', content: { expressions: [] } }],
    edges: [{ id: 'e1', sourceId: 'in', targetId: 'a' }, { id: 'e2', sourceId: 'a', targetId: 'a' }],
  });
  await assert.rejects(cyclic.evaluate({}), { message: '{"source":{"type":"cyclicGraph"},"type":"InvalidGraph"}' });
  assert.throws(() => cyclic.validate(), { message: '{"type":"cyclicGraph"}' });

  // Arguments are checked before anything runs: thrown at once, with the Node-API status as code.
  assert.throws(() => engine.evaluate(42, {}), { code: 'StringExpected' });
  assert.throws(() => engine.evaluate('pricing', { amount: NaN }), { code: 'InvalidArg' });
  // Expression errors are JSON objects too.
  assert.throws(() => evaluateExpressionSync('(1 + 2'), (thrown) => thrown.code === 'GenericFailure' && JSON.parse(thrown.message).type === 'parserError');
  console.log('errors: ok');
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});

// TypeScript: documents typed as QelDecisionDocument, the result's type as evaluate's type
// argument (taken on trust), and the trace's type following the trace mode asked for.
import { strict as assert } from 'node:assert';
import { QelEngine, type QelDecisionDocument, type QelTrace } from 'qel';

interface Quote {
  price: number;
}

const document: QelDecisionDocument = {
  nodes: [
    { id: 'in', name: 'in', type: 'inputNode' },
    { id: 'price', name: 'price', type: 'expressionNode', content: { expressions: [{ id: 'p', key: 'price', value: 'base * 1.2' }] } },
    { id: 'out', name: 'out', type: 'outputNode' },
  ],
  edges: [{ id: 'e1', sourceId: 'in', targetId: 'price' }, { id: 'e2', sourceId: 'price', targetId: 'out' }],
};

async function main(): Promise<void> {
  const decision = new QelEngine().createDecision(document);
  const plain = await decision.evaluate<Quote>({ base: 10 });
  const price: number = plain.result.price; // plain.trace is not there: no trace was asked for
  assert.equal(price, 12);

  const traced = await decision.evaluate<Quote>({ base: 10 }, { trace: true });
  const trace: QelTrace = traced.trace; // mode 'default'
  const text: string = (await decision.evaluate({ base: 10 }, { trace: 'string' })).trace;
  assert.equal(trace.price.order, 1);
  assert.equal(JSON.parse(text).price.output.price, 12);

  const safe = await decision.safeEvaluate<Quote>({ base: 10 });
  if (safe.success) assert.equal(safe.data.result.price, 12);
  else throw safe.error; // a QelError: code and message
  console.log('typed: ok');
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});

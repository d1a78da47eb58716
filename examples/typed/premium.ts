// A typed program in TypeScript: an interface for the context, a typed decision document and
// typed results, with the trace typed by its mode. Checked by the TypeScript compiler with the
// other typed examples (tsconfig.json); scripts/check-package compiles it against the packed
// package and runs it, so that the types are checked against what the module really returns.

import { strict as assert } from 'node:assert';
import { QelDecisionContent, QelEngine } from 'qel';
import type { QelDecisionDocument } from 'qel';

interface Applicant {
  age: number;
  smoker: boolean;
  cover: { amount: number };
}

interface Quote {
  band: string;
  premium: number;
}

// Applicants under 80 are priced by a table of bands; older ones are declined.
const premiumDecision: QelDecisionDocument = {
  nodes: [
    { id: 'in', name: 'applicant', type: 'inputNode', content: { schema: { type: 'object', required: ['age', 'cover'] } } },
    {
      id: 'gate',
      name: 'gate',
      type: 'switchNode',
      content: {
        hitPolicy: 'first',
        statements: [
          { id: 'insurable', condition: 'age < 80' },
          { id: 'declined', condition: 'true' },
        ],
      },
    },
    {
      id: 'band',
      name: 'band',
      type: 'decisionTableNode',
      content: {
        hitPolicy: 'first',
        inputs: [
          { id: 'age', name: 'Age', field: 'age' },
          { id: 'smoker', name: 'Smoker', field: 'smoker' },
        ],
        outputs: [
          { id: 'band', name: 'Band', field: 'band' },
          { id: 'rate', name: 'Rate', field: 'rate' },
        ],
        rules: [
          { _id: 'young', age: '< 30', smoker: 'false', band: '"A"', rate: '0.01' },
          { _id: 'other', age: '', smoker: '', band: '"B"', rate: '0.02' },
        ],
        passThrough: true,
      },
    },
    {
      id: 'price',
      name: 'price',
      type: 'expressionNode',
      content: {
        expressions: [
          { id: 'b', key: 'band', value: 'band' },
          { id: 'p', key: 'premium', value: 'cover.amount * rate' },
        ],
      },
    },
    {
      id: 'decline',
      name: 'decline',
      type: 'expressionNode',
      content: {
        expressions: [
          { id: 'b', key: 'band', value: '"declined"' },
          { id: 'p', key: 'premium', value: '0' },
        ],
        executionMode: 'single',
      },
    },
    { id: 'out', name: 'quote', type: 'outputNode' },
  ],
  edges: [
    { id: 'e1', sourceId: 'in', targetId: 'gate' },
    { id: 'e2', sourceId: 'gate', targetId: 'band', sourceHandle: 'insurable' },
    { id: 'e3', sourceId: 'gate', targetId: 'decline', sourceHandle: 'declined' },
    { id: 'e4', sourceId: 'band', targetId: 'price' },
    { id: 'e5', sourceId: 'price', targetId: 'out' },
    { id: 'e6', sourceId: 'decline', targetId: 'out' },
  ],
};

async function main(): Promise<void> {
  const content = new QelDecisionContent(premiumDecision);
  const engine = new QelEngine({ loader: async (key) => (key === 'premium' ? content : null) });
  const decision = engine.createDecision(premiumDecision);
  const young: Applicant = { age: 25, smoker: false, cover: { amount: 100000 } };
  const old: Applicant = { age: 85, smoker: true, cover: { amount: 50000 } };

  const untraced = await decision.evaluate<Quote>(young);
  const premium: number = untraced.result.premium;
  assert.deepEqual(untraced.result, { band: 'A', premium: 1000 });
  assert.equal(premium, 1000);
  assert.equal(untraced.trace, undefined);

  const traced = await decision.evaluate<Quote>(old, { trace: true });
  assert.equal(traced.result.band, 'declined');
  assert.deepEqual(Object.keys(traced.trace).sort(), ['decline', 'gate', 'in', 'out']);
  assert.equal(traced.trace.decline.name, 'decline');

  const text = await decision.evaluate<Quote>(young, { trace: 'string' });
  const parsed: unknown = JSON.parse(text.trace);
  assert.ok(parsed !== null && typeof parsed === 'object' && 'band' in parsed);

  const referenced = await engine.evaluate<Quote>('premium', young, { trace: 'reference', maxDepth: 2 });
  // Repeated texts, node ids among them, stand as "@" and their index in "$refs".
  const refs = referenced.trace.$refs ?? [];
  const nodeIds = Object.keys(referenced.trace.$root).map((key) => (key.startsWith('@') ? refs[Number(key.slice(1))] : key));
  assert.deepEqual(nodeIds.sort(), ['band', 'gate', 'in', 'out', 'price']);

  const referenceText = await engine.evaluate<Quote>('premium', young, { trace: 'referenceString' });
  assert.equal(typeof referenceText.trace, 'string');

  const safe = await engine.safeEvaluate<Quote>('premium', { age: 40, smoker: true, cover: { amount: 1000 } });
  assert.ok(safe.success);
  assert.deepEqual(safe.data.result, { band: 'B', premium: 20 });
  const missing = await engine.safeEvaluate<Quote>('unknown', young, { trace: 'default' });
  assert.ok(!missing.success);
  assert.equal(missing.error.code, 'GenericFailure');

  engine.dispose();
  console.log(JSON.stringify({ young: untraced.result, old: traced.result.band, safe: safe.data.result }));
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});

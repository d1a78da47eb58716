// Lines the types must refuse: each one below its @ts-expect-error fails to compile, and the
// compiler fails this file should one of them ever compile (tsconfig.json checks it; it is
// never run).

import { QelDecision, QelDecisionContent, QelEngine } from 'qel';
import type { QelDecisionDocument, QelDocumentEdge, QelDocumentNode } from 'qel';

interface Quote {
  premium: number;
}

// A kind's tag is one of the eight.
// @ts-expect-error
const misspelt: QelDocumentNode = { id: 'in', name: 'in', type: 'inputNod' };
// Every kind but input and output needs its content.
// @ts-expect-error
const bare: QelDocumentNode = { id: 'x', name: 'x', type: 'expressionNode' };
// A content holds the keys of its own kind.
// @ts-expect-error
const wrongContent: QelDocumentNode = { id: 'x', name: 'x', type: 'expressionNode', content: { key: 'other' } };
// @ts-expect-error
const hitPolicy: QelDocumentNode = { id: 't', name: 't', type: 'decisionTableNode', content: { rules: [], inputs: [], outputs: [], hitPolicy: 'all' } };
// @ts-expect-error
const outputField: QelDocumentNode = { id: 't', name: 't', type: 'decisionTableNode', content: { rules: [], inputs: [], outputs: [{ id: 'o', name: 'o' }], hitPolicy: 'first' } };
// @ts-expect-error
const cell: QelDocumentNode = { id: 't', name: 't', type: 'decisionTableNode', content: { rules: [{ a: 1 }], inputs: [], outputs: [], hitPolicy: 'first' } };
// @ts-expect-error
const mode: QelDocumentNode = { id: 'd', name: 'd', type: 'decisionNode', content: { key: 'k', executionMode: 'parallel' } };
// @ts-expect-error
const statement: QelDocumentNode = { id: 's', name: 's', type: 'switchNode', content: { statements: [{ id: 's1' }] } };
// @ts-expect-error
const source: QelDocumentNode = { id: 'f', name: 'f', type: 'functionNode', content: { omitNodes: true } };
// @ts-expect-error
const edge: QelDocumentEdge = { id: 'e', sourceId: 'a' };
// @ts-expect-error
const noEdges: QelDecisionDocument = { nodes: [] };

declare const engine: QelEngine;
declare const decision: QelDecision;

// Where a document is taken, it is checked.
// @ts-expect-error
new QelDecisionContent({ nodes: [{ id: 'a', name: 'a', type: 'inputNod' }], edges: [] });
// @ts-expect-error
engine.createDecision({ nodes: [{ id: 'a', name: 'a', type: 'inputNode' }], edges: [{ id: 'e', targetId: 'a' }] });
// A loader answers with JSON text or a QelDecisionContent, not a plain object.
// @ts-expect-error
new QelEngine({ loader: async () => ({ nodes: [], edges: [] }) });

async function evaluations(): Promise<void> {
  // A context is read as JSON: no bigints, no symbols.
  // @ts-expect-error
  await decision.evaluate(10n);
  // @ts-expect-error
  await decision.evaluate({}, { trace: 'verbose' });
  // @ts-expect-error
  await decision.evaluate({}, { maxDepth: '5' });

  // The result has the type the call names.
  const typed = await decision.evaluate<Quote>({});
  // @ts-expect-error
  typed.result.band;
  // Without a trace mode there is no trace.
  // @ts-expect-error
  typed.trace.in;
  // The trace of "string" is text, that of "reference" the "$refs"/"$root" form.
  const text = await decision.evaluate({}, { trace: 'string' });
  // @ts-expect-error
  text.trace.in;
  const referenced = await engine.evaluate('key', {}, { trace: 'reference' });
  // @ts-expect-error
  referenced.trace.in;
  // A safe result's data is there only on success.
  const safe = await engine.safeEvaluate<Quote>('key', {});
  // @ts-expect-error
  safe.data.result;
}

export { misspelt, bare, wrongContent, hitPolicy, outputField, cell, mode, statement, source, edge, noEdges, evaluations };

// @ts-check
'use strict';

// The module as a typed program uses it: checked by the TypeScript compiler against index.d.ts
// (tsc --noEmit, see tsconfig.json), and run against the packed package by scripts/check-package.

const { QelEngine, QelDecisionContent, QelEngineHandlerRequest, evaluateExpressionSync, overrideConfig } = require('qel');

/** @type {import('qel').QelDecisionContent} */
const content = new QelDecisionContent({
  nodes: [
    { id: 'in', name: 'in', type: 'inputNode', content: {} },
    { id: 'price', name: 'price', type: 'customNode', content: { kind: 'pricing', config: { rate: '{{ base * 2 }}' } } },
    { id: 'out', name: 'out', type: 'outputNode', content: {} },
  ],
  edges: [{ id: 'a', sourceId: 'in', targetId: 'price' }, { id: 'b', sourceId: 'price', targetId: 'out' }],
});

const engine = new QelEngine({
  loader: async (key) => (key === 'pricing' ? content : undefined),
  customHandler: async (request) => {
    if (!(request instanceof QelEngineHandlerRequest)) throw new Error('not a request');
    return { output: { rate: request.getField('rate'), kind: request.node.kind } };
  },
});

async function main() {
  overrideConfig({ nodesInContext: true });
  const response = await engine.evaluate('pricing', { base: 21 }, { trace: 'default', maxDepth: 3 });
  const safe = await engine.safeGetDecision('missing');
  const decision = await engine.getDecision('pricing');
  decision.validate();
  const again = await decision.safeEvaluate({ base: 1 });
  const quick = evaluateExpressionSync('1 + 2');
  engine.dispose();
  console.log(JSON.stringify({
    result: response.result,
    traced: Object.keys(response.trace ?? {}).length,
    missing: safe.success ? null : safe.error.code,
    again: again.success ? again.data.result : again.error.message,
    quick,
  }));
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});

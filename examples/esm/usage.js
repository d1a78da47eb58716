// @ts-check

// The module as an ES module program imports it, named imports beside the default one. Run by
// scripts/check-package in a project that installed the packed package (this folder's
// package.json makes it an ES module), after the TypeScript compiler checked it there with
// Node's own module resolution.

import assert from 'node:assert/strict';
import qel, { QelDecisionContent, QelEngine, evaluateExpression, renderTemplateSync } from 'qel';

/** @type {import('qel').QelDecisionDocument} */
const document = {
  nodes: [
    { id: 'in', name: 'in', type: 'inputNode' },
    { id: 'total', name: 'total', type: 'expressionNode', content: { expressions: [{ id: 't', key: 'total', value: 'sum(map(lines, #.price * #.quantity))' }] } },
    { id: 'out', name: 'out', type: 'outputNode' },
  ],
  edges: [{ id: 'a', sourceId: 'in', targetId: 'total' }, { id: 'b', sourceId: 'total', targetId: 'out' }],
};

const engine = new QelEngine({ loader: async (key) => (key === 'total' ? new QelDecisionContent(document) : null) });
/** @type {import('qel').QelDecisionResponse<{ total: number }, string>} */
const response = await engine.evaluate('total', { lines: [{ price: 2.5, quantity: 4 }, { price: 1, quantity: 3 }] }, { trace: 'string' });
assert.equal(response.result.total, 13);
assert.equal(typeof response.trace, 'string');
assert.equal(await evaluateExpression('1 + 2'), 3);
assert.equal(renderTemplateSync('{{ a }} and {{ b }}', { a: 1, b: 'two' }), '1 and two');
// The default import is the CommonJS module itself, with the same classes.
assert.equal(qel.QelEngine, QelEngine);
engine.dispose();
console.log(JSON.stringify(response.result));

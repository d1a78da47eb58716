// A cell whose text does not compile is "no match", and the evaluation succeeds: here the reject
// rule's cell "> 0.95)" has a stray ")", so the catch-all rule approves a loan of 99% of value.
// (The same holds for a column's field that does not compile, and for a switch condition: it
// does not hold.) Stored documents rely on this rule, so it stays; find such texts yourself.
const assert = require('node:assert/strict');
const { QelEngine, evaluateExpressionSync, evaluateUnaryExpressionSync } = require('qel');

const document = {
  nodes: [
    { id: 'in', name: 'in', type: 'inputNode' },
    {
      id: 'rules', name: 'rules', type: 'decisionTableNode',
      content: {
        hitPolicy: 'first',
        inputs: [{ id: 'ltv', name: 'LTV', field: 'ltv' }],
        outputs: [{ id: 'decision', name: 'Decision', field: 'decision' }],
        rules: [
          { _id: 'reject', ltv: '> 0.95)', decision: "'reject'" },
          { _id: 'catch-all', ltv: '', decision: "'approve'" },
        ],
      },
    },
    { id: 'out', name: 'out', type: 'outputNode' },
  ],
  edges: [{ id: 'e1', sourceId: 'in', targetId: 'rules' }, { id: 'e2', sourceId: 'rules', targetId: 'out' }],
};

// Texts that do not compile: each cell, field and condition evaluated alone. Errors of lexing,
// parsing and compiling are the text's own; an error while running depends on the input.
function uncompilable(doc) {
  const found = [];
  const check = (where, text, evaluate) => {
    if (text.trim() === '') return;
    try {
      evaluate(text);
    } catch (error) {
      const { type, source } = JSON.parse(error.message);
      if (['lexerError', 'parserError', 'compilerError'].includes(type)) found.push(`${where}: ${text} (${source})`);
    }
  };
  const unary = (text) => evaluateUnaryExpressionSync(text, { $: null });
  const standard = (text) => evaluateExpressionSync(text, {});
  for (const node of doc.nodes) {
    if (node.type === 'decisionTableNode') {
      const { inputs, outputs, rules } = node.content;
      for (const input of inputs) check(`${node.id} field ${input.id}`, input.field ?? '', standard);
      rules.forEach((rule, index) => {
        for (const input of inputs) check(`${node.id} rule ${index} ${input.id}`, rule[input.id] ?? '', input.field ? unary : standard);
        for (const output of outputs) check(`${node.id} rule ${index} ${output.id}`, rule[output.id] ?? '', standard);
      });
    } else if (node.type === 'switchNode') {
      for (const statement of node.content.statements) check(`${node.id} ${statement.id}`, statement.condition, standard);
    }
  }
  return found;
}

async function main() {
  const engine = new QelEngine();
  const { result, trace } = await engine.createDecision(document).evaluate({ ltv: 0.99 }, { trace: true });
  assert.deepEqual(result, { decision: 'approve' });
  // The trace says which rule answered: the catch-all, rule 1.
  assert.equal(trace.rules.traceData.rule._id, 'catch-all');
  assert.equal(trace.rules.traceData.index, 1);

  assert.deepEqual(uncompilable(document), ['rules rule 0 ltv: > 0.95) (Incomplete parser output)']);
  console.log('broken cells: ok');
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});

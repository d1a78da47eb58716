// The trace of an evaluation in each of its modes.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { QelEngine } = require('qel');

const engine = new QelEngine();
const decision = engine.createDecision(fs.readFileSync(path.join(__dirname, 'decisions', 'loan-approval.json')));
const application = { loan: 180000, value: 240000, score: 710 };

async function main() {
  // No trace unless asked for: the response is { performance, result }.
  assert.deepEqual(Object.keys(await decision.evaluate(application)), ['performance', 'result']);

  // trace: true (or 'default'): an object by node id; each entry has id, name, input, output,
  // traceData (what the node reports: a table's matched rule, an expression's results, a
  // function's log), performance and order (the position in which the node ran).
  const { trace } = await decision.evaluate(application, { trace: true });
  const steps = Object.values(trace).sort((a, b) => a.order - b.order).map((entry) => entry.name);
  assert.deepEqual(steps, ['request', 'ratio', 'rules', 'response']);
  assert.deepEqual(trace.ratio.traceData, { ltv: { result: 0.75 } });
  assert.deepEqual(trace.rules.traceData.rule, { _id: 'approve', 'ltv[ltv]': '', 'score[score]': '' });
  assert.deepEqual(trace.rules.traceData.reference_map, { ltv: 0.75, score: 710 });

  // 'string': the same trace as JSON text.
  const asText = await decision.evaluate(application, { trace: 'string' });
  assert.equal(JSON.parse(asText.trace).rules.output.decision, 'approve');

  // 'reference': each piece that repeats (keys, values, objects met again) is kept once in $refs
  // and written as "@" and its index where it stands; the value itself is under $root.
  // 'referenceString' is that form as JSON text. Both are smaller for large inputs that every
  // node's entry repeats.
  const reference = await decision.evaluate(application, { trace: 'reference' });
  assert.ok(Array.isArray(reference.trace.$refs) && typeof reference.trace.$root === 'object');
  const referenceText = await decision.evaluate(application, { trace: 'referenceString' });
  assert.equal(typeof referenceText.trace, 'string');
  console.log('traces: ok');
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});

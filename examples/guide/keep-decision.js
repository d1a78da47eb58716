// Keep a decision and evaluate it many times: getDecision loads it once through the loader;
// createDecision makes one from a document you hold. A kept decision plans its document once
// (graph, compiled cells, schemas) and every evaluation, on any thread, shares that plan.
const assert = require('node:assert/strict');
const fs = require('node:fs/promises');
const path = require('node:path');
const { QelEngine } = require('qel');

let loads = 0;
const engine = new QelEngine({
  loader: async (key) => {
    loads += 1;
    return fs.readFile(path.join(__dirname, 'decisions', `${path.basename(key)}.json`)).catch(() => undefined);
  },
});

async function main() {
  const decision = await engine.getDecision('loan-approval');
  const applications = [
    { loan: 180000, value: 240000, score: 710 },
    { loan: 100000, value: 240000, score: 550 },
    { loan: 235000, value: 240000, score: 800 },
  ];
  const answers = await Promise.all(applications.map((application) => decision.evaluate(application)));
  assert.deepEqual(answers.map(({ result }) => result.decision), ['approve', 'reject', 'reject']);
  assert.equal(loads, 1);

  // A key the loader does not know: getDecision rejects, safeGetDecision resolves with the error.
  const missing = await engine.safeGetDecision('no-such-decision');
  assert.equal(missing.success, false);
  assert.equal(missing.error.message, 'Failed to find decision with key = no-such-decision\n\nCaused by:\n    Loader did not find item with key no-such-decision');
  console.log('keep decision: ok');
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});

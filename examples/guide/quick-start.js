// The quick start as a CommonJS program: a loan decision, found by key in ./decisions.
const assert = require('node:assert/strict');
const fs = require('node:fs/promises');
const path = require('node:path');
const { QelEngine } = require('qel');

const engine = new QelEngine({
  // The loader answers a key with the document's JSON text (a Buffer), or undefined when there
  // is none. It must return a promise; an async function does.
  loader: async (key) => {
    const file = path.join(__dirname, 'decisions', `${path.basename(key)}.json`);
    return fs.readFile(file).catch(() => undefined);
  },
});

async function main() {
  const { result, performance } = await engine.evaluate('loan-approval', { loan: 180000, value: 240000, score: 710 });
  assert.deepEqual(result, { decision: 'approve' });
  console.log(result, performance); // { decision: 'approve' } 312.5µs

  const review = await engine.evaluate('loan-approval', { loan: 210000, value: 240000, score: 640 });
  assert.deepEqual(review.result, { decision: 'review', reason: 'high ratio, fair score' });
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});

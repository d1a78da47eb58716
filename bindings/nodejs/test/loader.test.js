'use strict';

// The loader bridge: what the caller's loader may answer, and the source text of every way a
// load can fail, as evaluate reports them.

const test = require('node:test');
const assert = require('node:assert/strict');
const { qel } = require('./support.js');
const { doubling, nesting, bytes } = require('./documents.js');

const { QelEngine, QelDecisionContent } = qel;

// Two at once: the first loads on the JavaScript thread, the second from a worker; both must
// fail alike.
async function loadFailure(loader, key = 'k') {
  const engine = new QelEngine({ loader });
  const outcomes = await Promise.all([1, 2].map(() => engine.safeEvaluate(key, { price: 1 })));
  for (const outcome of outcomes) assert.equal(outcome.success, false);
  const [here, worker] = outcomes.map((outcome) => JSON.parse(outcome.error.message));
  assert.equal(here, worker);
  return here;
}

const internal = (source, key = 'k') => `Loader failed internally on key ${key}: ${source}.`;

test('what a loader answers', async (t) => {
  const rows = [
    { name: 'undefined', loader: async () => undefined, text: 'Loader did not find item with key k' },
    { name: 'null', loader: async () => null, text: 'Loader did not find item with key k' },
    { name: 'a Buffer that is no document', loader: async () => Buffer.from('{}'),
      text: internal('missing field `nodes` at line 1 column 2') },
    { name: 'a plain object', loader: async () => ({ nodes: [], edges: [] }),
      text: internal('Value is non of these types `Buffer`, `QelDecisionContent`, ') },
    { name: 'a string', loader: async () => JSON.stringify(doubling),
      text: internal('Value is non of these types `Buffer`, `QelDecisionContent`, ') },
    { name: 'a rejection with an Error', loader: async () => { throw new Error('m'); }, text: internal('Error: m') },
    { name: 'a rejection with a string', loader: () => Promise.reject('plain'), text: internal('plain') },
    { name: 'a rejection with undefined', loader: () => Promise.reject(undefined), text: internal('undefined') },
    { name: 'a rejection with a symbol', loader: () => Promise.reject(Symbol('s')), text: internal('') },
    { name: 'a Buffer returned without a promise', loader: () => bytes(doubling), text: internal('channel closed') },
    { name: 'a synchronous throw', loader: () => { throw new Error('sync'); }, text: internal('channel closed') },
    { name: 'a thenable whose then result has no catch', loader: () => ({ then() { return 1; } }), text: internal('channel closed') },
    { name: 'a thenable whose then throws', loader: () => ({ then() { throw new Error('then'); } }), text: internal('channel closed') },
    { name: 'a rejection whose string form throws', loader: () => Promise.reject({ toString() { throw new Error('no text'); } }), text: internal('') },
    // Only the first answer counts, whatever comes after it.
    { name: 'a thenable that fulfils twice', text: 'Loader did not find item with key k',
      loader: () => ({ then(fulfil) { fulfil(undefined); fulfil(bytes(doubling)); return { catch() {} }; } }) },
    { name: 'a thenable that rejects after fulfilling', text: internal('Error: first'),
      loader: () => ({ then() { return { catch(reject) { reject(new Error('first')); reject(new Error('second')); } }; } }) },
  ];
  for (const row of rows) {
    await t.test(row.name, async () => {
      assert.equal(await loadFailure(row.loader), row.text);
    });
  }
});

test('documents a loader gives', async (t) => {
  await t.test('a Buffer and a QelDecisionContent both evaluate, loaded here or from a worker', async () => {
    const content = new QelDecisionContent(doubling);
    // A fresh Buffer each time: its bytes are read on a worker the first time, then found kept.
    for (const loader of [async () => bytes(doubling), async () => content]) {
      const engine = new QelEngine({ loader });
      for (let round = 0; round < 2; round += 1) {
        const results = await Promise.all([2, 3].map((price) => engine.evaluate('k', { price })));
        assert.deepEqual(results.map((response) => response.result), [{ total: 4 }, { total: 6 }]);
      }
    }
  });
  await t.test('the key reaches the loader unchanged, the empty key too', async () => {
    const keys = [];
    const engine = new QelEngine({ loader: async (key) => { keys.push(key); return bytes(doubling); } });
    for (const key of ['', 'a/b.json', 'é "q" \\']) await engine.evaluate(key, { price: 1 });
    assert.deepEqual(keys, ['', 'a/b.json', 'é "q" \\']);
  });
  await t.test('a Buffer changed right after the loader settled does not change the document read', async () => {
    // The thenable hands the bytes over and blanks them at once, while the worker would read them.
    const engine = new QelEngine({
      loader: () => {
        const buffer = bytes(doubling);
        return { then(fulfil) { fulfil(buffer); buffer.fill(0x20); return { catch() {} }; } };
      },
    });
    const outcomes = await Promise.all(Array.from({ length: 50 }, () => engine.safeEvaluate('k', { price: 1 })));
    for (const outcome of outcomes) assert.equal(outcome.success, true, outcome.error?.message);
  });
  await t.test('a loader that evaluates through the same engine does not deadlock', async () => {
    let engine;
    engine = new QelEngine({
      loader: async (key) => {
        if (key === 'outer') {
          const inner = await engine.evaluate('inner', { price: 1 });
          assert.deepEqual(inner.result, { total: 2 });
          return bytes(nesting('inner'));
        }
        return bytes(doubling);
      },
    });
    const outcomes = await Promise.all(Array.from({ length: 64 }, () => engine.evaluate('outer', { price: 3 })));
    for (const outcome of outcomes) assert.deepEqual(outcome.result, { total: 6 });
  });
  await t.test('sub-decisions load through the loader, every time', async () => {
    let loads = 0;
    const engine = new QelEngine({ loader: async () => { loads += 1; return bytes(doubling); } });
    const decision = engine.createDecision(nesting('leaf'));
    await decision.evaluate({ price: 1 });
    await decision.evaluate({ price: 1 });
    assert.equal(loads, 2);
  });
});

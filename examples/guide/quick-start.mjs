// The same quick start as an ES module: named imports, top-level await.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { QelEngine } from 'qel';

const decisions = new URL('./decisions/', import.meta.url);
const engine = new QelEngine({
  loader: async (key) => readFile(new URL(`${encodeURIComponent(key)}.json`, decisions)).catch(() => undefined),
});

const { result } = await engine.evaluate('loan-approval', { loan: 180000, value: 240000, score: 710 });
assert.deepEqual(result, { decision: 'approve' });
console.log(result);

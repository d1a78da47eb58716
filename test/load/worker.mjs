// A worker thread of the load run: it loads the module in an environment of its own, starts
// evaluations that answer at once, late and never (and, where function nodes run, one that
// loops until its time limit), tells the main thread, and is terminated while they are in flight.

import { createRequire } from 'node:module';
import { parentPort, workerData } from 'node:worker_threads';
import { functionDecision, quoteContext } from './documents.mjs';
import { makeCustomHandler, makeLoader } from './callbacks.mjs';

const qel = createRequire(import.meta.url)(workerData.modulePath);
let engine;
engine = new qel.QelEngine({
  loader: makeLoader(qel, workerData.withFunction, () => engine),
  customHandler: makeCustomHandler(() => engine),
});
const keys = ['quote', 'quote-late', 'quote-cu-late', 'reenter', 'never', 'quote-cu-never', 'quote-sub-never'];
for (let n = 0; n < workerData.evaluations; n += 1) {
  engine.safeEvaluate(keys[n % keys.length], quoteContext(n), n % 3 ? undefined : { trace: true });
}
if (workerData.withFunction) {
  engine.createDecision(functionDecision('export const handler = () => { for (;;) {} };')).safeEvaluate({});
}
parentPort.postMessage('started');

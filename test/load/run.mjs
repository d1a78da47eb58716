// Load and fault run of the engine from JavaScript: node test/load/run.mjs [--long].
//
// The short form (the default, or QEL_LOAD_FORM=short) runs for a few seconds and is what
// scripts/test runs against each build; the long form (--long or QEL_LOAD_FORM=long) keeps at
// least 10^5 evaluations going over about a minute and bounds the growth of the resident set.
// QEL_NODE_ADDON picks the build of qel.node, as for the tests.
//
// Phases: a burst of evaluations issued at once; the mixed load (every node kind, the loader and
// custom handler answering in every way the scenario table names, decisions evaluated again from
// inside callbacks, engines disposed while their evaluations run, worker threads that load the
// module and are terminated mid-evaluation); then, where function nodes run, plain evaluations
// alone and beside hostile evaluations (function nodes in endless loops, memory bombs, deep
// recursion, backtracking regexes, large logs and promises that never settle, and a document
// whose decision nodes fan out). Every promise must settle with the outcome its scenario names,
// or stay pending where the callbacks never answer; the run fails otherwise, and when it
// overruns its time bound. It prints evaluations per second, latencies and the resident set.

import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import os from 'node:os';
import { fileURLToPath } from 'node:url';
import { Worker } from 'node:worker_threads';
import { fanOut, functionDecision, quote, quoteContext } from './documents.mjs';
import { makeCustomHandler, makeLoader } from './callbacks.mjs';
import { expectNodeError, outcomeOf, scenarios } from './scenarios.mjs';
import { checkDisposed } from './disposal.mjs';
import { Tally, mib, percentile, residentSet } from './tally.mjs';

// The resident set is read after a full collection, which needs --expose-gc.
if (typeof globalThis.gc !== 'function') {
  const child = spawnSync(process.execPath, ['--expose-gc', ...process.execArgv, fileURLToPath(import.meta.url),
    ...process.argv.slice(2)], { stdio: 'inherit' });
  process.exit(child.status ?? 1);
}

const long = process.argv.includes('--long') || process.env.QEL_LOAD_FORM === 'long';
const form = long
  ? { name: 'long', burst: 20000, seconds: 60, least: 100000, window: 1024, warmupShare: 0.2,
    disposeEveryMs: 100, workerEveryMs: 400, hostileSeconds: 10, boundSeconds: 600 }
  : { name: 'short', burst: 2000, seconds: 3, least: 3000, window: 256, warmupShare: 0.3,
    disposeEveryMs: 250, workerEveryMs: 700, hostileSeconds: 2, boundSeconds: 240 };

const modulePath = fileURLToPath(new URL('../../bindings/nodejs/index.js', import.meta.url));
const qel = createRequire(import.meta.url)(modulePath);
const failures = [];
const fail = (text) => {
  if (failures.length < 50) failures.push(text);
};

const bound = setTimeout(() => {
  console.error(`load run: over its bound of ${form.boundSeconds} s`);
  for (const text of failures) console.error(`  ${text}`);
  process.exit(1);
}, form.boundSeconds * 1000);

// Function nodes run where the module registers the JavaScript engine.
async function functionNodesRun() {
  const probe = await new qel.QelEngine().createDecision(functionDecision('export const handler = () => 1;')).safeEvaluate({});
  if (probe.success) return true;
  const source = JSON.parse(probe.error.message).source;
  if (source.includes('no JavaScript engine is registered')) return false;
  throw new Error(`a function node fails: ${source}`);
}
const withFunction = await functionNodesRun();
if (!withFunction) console.log('load run: function nodes cannot run in this build (no JavaScript engine is registered): their scenarios are skipped');
// Function nodes that loop for good (in the worker threads, and the hostile ones) hold their
// pinned worker until the time limit; a short one keeps the run short.
const functionLimitMillis = 1000;
qel.overrideConfig({ functionTimeoutMillis: functionLimitMillis });

let engine;
engine = new qel.QelEngine({ loader: makeLoader(qel, withFunction, () => engine), customHandler: makeCustomHandler(() => engine) });
const decision = engine.createDecision(quote({ withFunction }));
const table = scenarios({ engine, decision, withFunction });

// A small generator of its own, so that a run draws the same scenarios each time.
function generator(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = Math.imul(state ^ (state >>> 15), 1 | state);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
const random = generator(21);
const totalWeight = table.reduce((sum, row) => sum + row.weight, 0);
function draw() {
  let at = random() * totalWeight;
  for (const row of table) {
    at -= row.weight;
    if (at < 0) return row;
  }
  return table[0];
}

// Keeps `window` evaluations in flight until `stop()` says so; answers once all have settled.
function drive({ window, stop, next, tally }) {
  return new Promise((resolve) => {
    let inFlight = 0;
    let n = 0;
    let stopped = false;
    let queued = false;
    const refill = () => {
      queued = false;
      while (!stopped && inFlight < window) {
        if (stop(n)) {
          stopped = true;
          break;
        }
        const row = next(n);
        const index = n;
        n += 1;
        const safe = (index & 1) === 1;
        const check = row.check(index);
        if (row.pending || row.collectable) {
          tally.pending(row, outcomeOf((s) => row.start(index, s), safe), check);
          continue;
        }
        inFlight += 1;
        const started = performance.now();
        outcomeOf((s) => row.start(index, s), safe).then((outcome) => {
          inFlight -= 1;
          tally.settled(row, performance.now() - started, check(outcome));
          if (!queued) {
            queued = true;
            setImmediate(refill);
          }
        });
      }
      if (stopped && inFlight === 0) resolve(n);
    };
    refill();
  });
}

const rss = { start: residentSet() };
const tally = new Tally(fail);

// 1. A burst: every evaluation issued before the first settles.
{
  const plain = table[0];
  const started = performance.now();
  const outcomes = await Promise.all(Array.from({ length: form.burst }, (_, n) => outcomeOf((safe) => plain.start(n, safe), n & 1)
    .then((outcome) => plain.check(n)(outcome))));
  const seconds = (performance.now() - started) / 1000;
  outcomes.forEach((problem, n) => problem && fail(`burst ${n}: ${problem}`));
  console.log(`burst: ${form.burst} evaluations in flight at once, settled in ${seconds.toFixed(2)} s (${Math.round(form.burst / seconds)}/s)`);
}

// 2. The mixed load, with engines disposed and workers terminated beside it.
const disposals = [];
const workers = [];
const loadStarted = performance.now();
const elapsed = () => (performance.now() - loadStarted) / 1000;
const disposeTimer = setInterval(() => disposals.push(checkDisposed(qel, withFunction, random)), form.disposeEveryMs);
const workerTimer = setInterval(() => workers.push(runWorker()), form.workerEveryMs);
let warmedUp = false;
const evaluations = await drive({
  window: form.window,
  stop: (n) => {
    const seconds = elapsed();
    if (!warmedUp && seconds >= form.seconds * form.warmupShare) {
      warmedUp = true;
      tally.restart();
      gc();
      rss.warm = residentSet();
    }
    return seconds >= form.seconds && n >= form.least;
  },
  next: draw,
  tally,
});
const loadSeconds = elapsed();
clearInterval(disposeTimer);
clearInterval(workerTimer);
const disposed = await Promise.all(disposals);
const workerExits = await Promise.all(workers);
await tally.checkPending();
rss.end = residentSet();

function runWorker() {
  return new Promise((resolve) => {
    const worker = new Worker(new URL('./worker.mjs', import.meta.url), {
      workerData: { modulePath, withFunction, evaluations: 300 },
    });
    worker.once('message', () => setTimeout(() => worker.terminate(), Math.floor(random() * 30)));
    worker.once('error', (error) => fail(`worker: ${error.stack}`));
    worker.once('exit', (code) => resolve(code));
  });
}

const { count, latencies } = tally.summary();
console.log(`mixed load (${form.name}): ${evaluations} evaluations over ${loadSeconds.toFixed(1)} s, ${Math.round(evaluations / loadSeconds)}/s; after warm-up ${count} settled, latency p50 ${percentile(latencies, 0.5).toFixed(2)} ms, p99 ${percentile(latencies, 0.99).toFixed(2)} ms`);
tally.print();
const disposeCounts = {};
for (const batch of disposed) for (const [kind, n] of Object.entries(batch)) disposeCounts[kind] = (disposeCounts[kind] ?? 0) + n;
console.log(`dispose mid-evaluation: ${disposed.length} engines, outcomes ${JSON.stringify(disposeCounts)}`);
for (const [kind, n] of Object.entries(disposeCounts)) if (kind.startsWith('wrong')) fail(`dispose: ${n} × ${kind}`);
const terminated = workerExits.filter((code) => code === 1).length;
console.log(`worker threads: ${workerExits.length} started, ${terminated} terminated mid-evaluation`);
if (terminated !== workerExits.length) fail(`worker exit codes ${JSON.stringify(workerExits)}`);
const growth = rss.end - rss.warm;
console.log(`RSS: start ${mib(rss.start)} MiB, after warm-up ${mib(rss.warm)} MiB, after the load ${mib(rss.end)} MiB (${growth >= 0 ? '+' : ''}${mib(growth)} MiB)`);
// Only the long form bounds it: a few seconds are too short to tell growth from warming up.
// The slack is generous, since the pending evaluations hold their state by design.
const rssSlack = Math.max(96 * 1024 * 1024, rss.warm * 0.25);
if (long && growth > rssSlack) fail(`RSS grew by ${mib(growth)} MiB after warm-up, more than ${mib(rssSlack)} MiB`);

// 3. Function nodes: plain evaluations alone, then beside hostile ones.
if (withFunction) await hostileFunctions();

clearTimeout(bound);
if (failures.length > 0) {
  console.log(`load run FAILED (${failures.length}${failures.length === 50 ? '+' : ''} faults):`);
  for (const text of failures) console.log(`  ${text}`);
  process.exit(1);
}
console.log(`load run (${form.name}): passed on ${os.cpus().length} processors, load average ${os.loadavg().map((x) => x.toFixed(1)).join(' ')}`);
process.exit(0);

async function hostileFunctions() {
  const plainEngine = new qel.QelEngine();
  const plain = plainEngine.createDecision(functionDecision('export const handler = (input) => ({ doubled: input.n * 2 });'));
  const plainRow = {
    start: (n, safe) => (safe ? plain.safeEvaluate({ n }) : plain.evaluate({ n })),
    check: (n) => (outcome) => (outcome.ok && outcome.value.result.doubled === n * 2 ? null : `plain function node: ${JSON.stringify(outcome)}`),
    name: 'plain function node',
  };
  const hostile = [
    { name: 'endless loop', source: 'export const handler = () => { for (;;) {} };', error: /^Error: interrupted/ },
    // When the limit is met by the allocation of the engine's own out-of-memory error, the engine
    // throws null instead, and the node reports that.
    { name: 'memory bomb', source: 'export const handler = () => { const a = []; for (;;) a.push(new Array(1e5).fill(1.5)); };',
      error: /out of memory|^Exception generated by quickjs: Null\n$/ },
    { name: 'deep recursion', source: 'const f = (n) => f(n + 1) + 1; export const handler = () => f(0);', error: /^Error: Maximum call stack size exceeded/ },
    { name: 'promise never settling', source: 'export const handler = () => new Promise(() => {});', error: /^Error blocking on a promise resulted in a dead lock/ },
    { name: 'backtracking regex', source: "export const handler = () => /^(a+)+$/.test('a'.repeat(40) + 'b');", error: /^Error: interrupted/ },
    // Traced, so that the log is kept: it is cut at its bound and the node still answers.
    { name: 'large log', source: "export const handler = () => { const line = 'x'.repeat(1 << 20); for (let i = 0; i < 64; i += 1) console.log(line); return { logged: true }; };",
      options: { trace: true }, answers: { logged: true } },
  ].map((row) => ({ ...row, decision: plainEngine.createDecision(functionDecision(row.source)), ended: 0 }));
  // A document loading itself twice a level, 40 levels deep (under its depth limit): the budget
  // of node runs and decision loads ends it.
  const fanOutContent = new qel.QelDecisionContent(fanOut('fan', 40));
  const fanOutEngine = new qel.QelEngine({ loader: async () => fanOutContent });
  hostile.push({ name: 'fan-out document', decision: fanOutEngine.createDecision(fanOutContent), context: { depth: 0 }, options: { maxDepth: 50 },
    error: /^Evaluation exceeded its limit of \d+ node runs and decision loads$/, nodeId: 'd1', ended: 0 });

  const rate = async (label) => {
    const local = new Tally(fail);
    const started = performance.now();
    const n = await drive({
      window: form.window,
      stop: () => performance.now() - started >= form.hostileSeconds * 1000,
      next: () => plainRow,
      tally: local,
    });
    const seconds = (performance.now() - started) / 1000;
    const { latencies } = local.summary();
    console.log(`function nodes, ${label}: ${Math.round(n / seconds)} plain evaluations/s, p50 ${percentile(latencies, 0.5).toFixed(2)} ms, p99 ${percentile(latencies, 0.99).toFixed(2)} ms`);
  };
  await rate('alone');

  // One of each hostile kind in flight at any time, each started again as soon as it ends.
  let running = true;
  const keepGoing = (row) => row.decision.safeEvaluate(row.context ?? {}, row.options).then((answer) => {
    let problem;
    if (row.answers) {
      problem = answer.success && JSON.stringify(answer.data.result) === JSON.stringify(row.answers) ? null : `outcome ${JSON.stringify(answer.error ?? answer.data.result)}`;
    } else {
      problem = answer.success ? 'succeeded' : expectNodeError(row.nodeId ?? 'f', row.error)({ ok: false, message: answer.error.message });
    }
    if (problem) fail(`${row.name}: ${problem}`);
    row.ended += 1;
    return running ? keepGoing(row) : undefined;
  });
  const loops = hostile.map(keepGoing);
  await rate('beside hostile ones');
  running = false;
  await Promise.all(loops);
  console.log(`hostile evaluations ended as they must: ${hostile.map((row) => `${row.name} ${row.ended}`).join(', ')} (time limit ${functionLimitMillis} ms)`);
  for (const row of hostile) if (row.ended === 0) fail(`${row.name}: none ended`);
  console.log(`RSS after the function nodes: ${mib(residentSet())} MiB`);
}

'use strict';

// The module across the life of processes and worker threads: each environment gets its own
// instance, the shared runtime lives while some environment uses it, and no way of ending a
// process or a worker leaves it hanging or crashing. Each scenario runs in a child process so
// that a crash shows as a failed exit rather than taking the test runner down.

const test = require('node:test');
const assert = require('node:assert/strict');
const { spawn, spawnSync } = require('node:child_process');
const { indexPath } = require('./support.js');

// Generous: only a hang (a process that never ends) should reach it.
const hangLimitMs = 60000;

function runScript(source, node = []) {
  const result = spawnSync(process.execPath, [...node, '-e', source], {
    encoding: 'utf8',
    timeout: hangLimitMs,
    env: process.env,
  });
  return { status: result.status, signal: result.signal, stdout: result.stdout, stderr: result.stderr };
}

const load = `const qel = require(${JSON.stringify(indexPath)});`;

const scenarios = [
  {
    name: 'a process that only loads the module exits by itself',
    source: `${load}`,
    stdout: '',
  },
  {
    name: 'a process waits for its promises and then exits',
    source: `${load}
      qel.evaluateExpression('1 + 2')
        .then((v) => console.log(v))
        .then(() => qel.renderTemplate('{{ 1 + }}', {}))
        .catch((e) => console.log(e.message));`,
    stdout: '3\n{"type":"parserError","source":"Unexpected end of unary expression at (4, 4)"}\n',
  },
  {
    name: 'process.exit with promises in flight',
    source: `${load}
      for (let i = 0; i < 500; i += 1) qel.evaluateExpression('sum([1, 2, 3]) * a', { a: i });
      console.log('exiting');
      process.exit(0);`,
    stdout: 'exiting\n',
  },
  {
    name: 'worker threads each load the module and evaluate alongside the main thread',
    source: `${load}
      const { Worker } = require('node:worker_threads');
      const body = \`
        const { parentPort, workerData } = require('node:worker_threads');
        const qel = require(\${JSON.stringify(${JSON.stringify(indexPath)})});
        Promise.all([
          qel.evaluateExpression('a * 2', { a: workerData }),
          qel.evaluateUnaryExpression('> 1', { $: workerData }),
        ]).then((values) => parentPort.postMessage([qel.evaluateExpressionSync('a + 1', { a: workerData }), ...values]));
      \`;
      const runs = [1, 2, 3, 4].map((n) => new Promise((resolve, reject) => {
        const worker = new Worker(body, { eval: true, workerData: n });
        let message;
        worker.on('message', (m) => { message = m; });
        worker.on('error', reject);
        worker.on('exit', (code) => resolve([code, message]));
      }));
      Promise.all([...runs, qel.evaluateExpression('10')]).then((all) => console.log(JSON.stringify(all)));`,
    stdout:
      '[[0,[2,2,false]],[0,[3,4,true]],[0,[4,6,true]],[0,[5,8,true]],10]\n',
  },
  {
    name: 'worker threads each run function nodes alongside the main thread',
    source: `${load}
      const { Worker } = require('node:worker_threads');
      const body = \`
        const { parentPort, workerData } = require('node:worker_threads');
        const qel = require(\${JSON.stringify(${JSON.stringify(indexPath)})});
        const node = (id, content) => ({ id, name: id, type: 'functionNode', content });
        const doc = { nodes: [{ id: 'in', name: 'in', type: 'inputNode', content: {} },
          node('v2', { source: "import dayjs from 'dayjs'; export const handler = (i) => ({ year: dayjs('2024-05-06').year() + i.n })" }),
          node('v1', 'function handler(i) { return { year: i.year, n: 1 }; }')],
          edges: [{ id: 'a', sourceId: 'in', targetId: 'v2' }, { id: 'b', sourceId: 'v2', targetId: 'v1' }] };
        new qel.QelEngine().createDecision(doc).evaluate({ n: workerData })
          .then((r) => parentPort.postMessage(r.result.year));
      \`;
      const runs = [1, 2, 3, 4].map((n) => new Promise((resolve, reject) => {
        const worker = new Worker(body, { eval: true, workerData: n });
        let message;
        worker.on('message', (m) => { message = m; });
        worker.on('error', reject);
        worker.on('exit', () => resolve(message));
      }));
      const own = new qel.QelEngine().createDecision({ nodes: [{ id: 'in', name: 'in', type: 'inputNode', content: {} },
        { id: 'f', name: 'f', type: 'functionNode', content: { source: 'export const handler = () => 7;' } }],
        edges: [{ id: 'a', sourceId: 'in', targetId: 'f' }] }).evaluate({});
      Promise.all([...runs, own.then(() => 'main')]).then((all) => console.log(JSON.stringify(all)));`,
    stdout: '[2025,2026,2027,2028,"main"]\n',
  },
  {
    name: 'process.exit while function nodes run and wait',
    source: `${load}
      const engine = new qel.QelEngine();
      const node = (source) => engine.createDecision({ nodes: [{ id: 'in', name: 'in', type: 'inputNode', content: {} },
        { id: 'f', name: 'f', type: 'functionNode', content: { source } }], edges: [{ id: 'a', sourceId: 'in', targetId: 'f' }] });
      const sleeping = node('await console.sleep(10000); export const handler = () => 1;');
      const spinning = node('export const handler = () => { for (;;) {} };');
      for (let i = 0; i < 50; i += 1) {
        sleeping.evaluate({}).then(() => console.log('settled')).catch(() => {});
        spinning.evaluate({}).then(() => console.log('settled')).catch(() => {});
      }
      setTimeout(() => { console.log('exiting'); process.exit(0); }, 50);`,
    stdout: 'exiting\n',
  },
  {
    name: 'workers terminated with promises in flight',
    source: `${load}
      const { Worker } = require('node:worker_threads');
      const body = \`
        const { parentPort } = require('node:worker_threads');
        const qel = require(\${JSON.stringify(${JSON.stringify(indexPath)})});
        for (let i = 0; i < 2000; i += 1) qel.evaluateExpression('map([1..100], # * a)', { a: i });
        parentPort.postMessage('started');
      \`;
      async function round() {
        const worker = new Worker(body, { eval: true });
        await new Promise((resolve) => worker.once('message', resolve));
        await worker.terminate();
      }
      (async () => {
        for (let i = 0; i < 5; i += 1) await round();
        console.log(await qel.evaluateExpression('1 + 1'));
      })();`,
    stdout: '2\n',
  },
  {
    name: 'the runtime comes back for a worker after the last environment let it go',
    source: `
      const { Worker } = require('node:worker_threads');
      const body = \`
        const { parentPort } = require('node:worker_threads');
        const qel = require(\${JSON.stringify(${JSON.stringify(indexPath)})});
        qel.evaluateExpression('6 * 7').then((v) => parentPort.postMessage(v));
      \`;
      const once = () => new Promise((resolve, reject) => {
        const worker = new Worker(body, { eval: true });
        let value;
        worker.on('message', (m) => { value = m; });
        worker.on('error', reject);
        worker.on('exit', () => resolve(value));
      });
      (async () => console.log(await once(), await once()))();`,
    stdout: '42 42\n',
  },
  {
    name: 'an engine with callbacks that is never disposed lets the process exit',
    source: `${load}
      const doc = { nodes: [{ id: 'in', name: 'in', type: 'inputNode', content: {} }], edges: [] };
      const engine = new qel.QelEngine({
        loader: async () => Buffer.from(JSON.stringify(doc)),
        customHandler: async () => ({ output: 1 }),
      });
      engine.evaluate('k', { a: 1 }).then((r) => console.log(JSON.stringify(r.result)));`,
    stdout: '{"a":1}\n',
  },
  {
    name: 'a loader that answers later keeps the process alive until it does',
    source: `${load}
      const doc = { nodes: [{ id: 'in', name: 'in', type: 'inputNode', content: {} }], edges: [] };
      const engine = new qel.QelEngine({
        loader: () => new Promise((resolve) => setTimeout(() => resolve(Buffer.from(JSON.stringify(doc))), 50)),
      });
      engine.safeEvaluate('k', {}).then((r) => console.log(r.success));`,
    stdout: 'true\n',
  },
  {
    // Nothing holds the promises but their own reactions: once collected, nothing can answer,
    // and the evaluations fail instead of keeping the process waiting.
    name: 'callback promises collected without settling fail their evaluations',
    node: ['--expose-gc'],
    source: `${load}
      const doc = { nodes: [{ id: 'in', name: 'in', type: 'inputNode', content: {} },
        { id: 'cu', name: 'cu', type: 'customNode', content: { kind: 'k', config: null } }],
        edges: [{ id: 'e', sourceId: 'in', targetId: 'cu' }] };
      const engine = new qel.QelEngine({ loader: () => new Promise(() => {}), customHandler: () => new Promise(() => {}) });
      const outcomes = Promise.all([engine.safeEvaluate('k', {}), engine.createDecision(doc).safeEvaluate({})]);
      const collect = setInterval(() => global.gc(), 20);
      outcomes.then((all) => {
        clearInterval(collect);
        console.log(all.map((outcome) => JSON.parse(outcome.error.message).source ?? outcome.error.message).join('|'));
      });`,
    stdout: '"Loader failed internally on key k: channel closed."|channel closed\n',
  },
  {
    name: 'workers terminated while their evaluations wait for the loader',
    source: `${load}
      const { Worker } = require('node:worker_threads');
      const body = \`
        const { parentPort } = require('node:worker_threads');
        const qel = require(\${JSON.stringify(${JSON.stringify(indexPath)})});
        const doc = { nodes: [{ id: 'in', name: 'in', type: 'inputNode', content: {} },
          { id: 'sub', name: 'sub', type: 'decisionNode', content: { key: 'never' } }],
          edges: [{ id: 'e', sourceId: 'in', targetId: 'sub' }] };
        const engine = new qel.QelEngine({
          loader: (key) => key === 'never' ? new Promise(() => {}) : Promise.resolve(Buffer.from(JSON.stringify(doc))),
          customHandler: () => new Promise(() => {}),
        });
        for (let i = 0; i < 200; i += 1) engine.evaluate('k', { i }).catch(() => {});
        parentPort.postMessage('started');
      \`;
      async function round() {
        const worker = new Worker(body, { eval: true });
        await new Promise((resolve) => worker.once('message', resolve));
        await worker.terminate();
      }
      (async () => {
        for (let i = 0; i < 5; i += 1) await round();
        const engine = new qel.QelEngine();
        const d = engine.createDecision({ nodes: [{ id: 'in', name: 'in', type: 'inputNode', content: {} }], edges: [] });
        console.log(JSON.stringify((await d.evaluate({})).result));
      })();`,
    stdout: '{}\n',
  },
];

for (const { name, source, stdout, node } of scenarios) {
  test(name, () => {
    const result = runScript(source, node);
    assert.equal(result.stderr, '');
    assert.deepEqual({ status: result.status, signal: result.signal, stdout: result.stdout }, {
      status: 0,
      signal: null,
      stdout,
    });
  });
}

// The runtime's threads are still reading the zone database and the regular-expression tables
// when the main thread runs the process's exit handlers. Repeated, because a lost race shows only
// now and then; the sanitizer's report, not the exit status, is what a use after free leaves.
test('ending the process while promise forms read time zones and regex tables', async () => {
  const rounds = 20;
  const zones = ['Europe/Berlin', 'Asia/Tokyo', 'America/New_York', 'Australia/Sydney', 'Africa/Cairo', 'Asia/Kolkata'];
  const expression = String.raw`map([1..300], d("2024-01-15 10:30", z).tz("Europe/Paris").hour() + len(string(matches(z, "\d|\s|\w"))))`;
  const childSource = (ending, delayMs) => `${load}
    const zones = ${JSON.stringify(zones)};
    for (let i = 0; i < 400; i += 1) {
      qel.evaluateExpression(${JSON.stringify(expression)}, { z: zones[i % zones.length] }).catch(() => {});
    }
    setTimeout(() => { ${ending} }, ${delayMs});`;
  const endings = [
    { ending: 'process.exit(0);', status: 0 },
    { ending: "throw new Error('ended on purpose');", status: 1 },
  ];
  const runs = [];
  for (let round = 0; round < rounds; round += 1) {
    const { ending, status } = endings[round % endings.length];
    runs.push(() => new Promise((resolve) => {
      const child = spawn(process.execPath, ['-e', childSource(ending, round % 10)], { env: process.env });
      let stderr = '';
      child.stderr.on('data', (chunk) => { stderr += chunk; });
      child.on('close', (code, signal) => resolve({ round, code, signal, status, stderr }));
    }));
  }
  // A few at a time: each child keeps the machine's cores busy.
  const results = [];
  for (let at = 0; at < runs.length; at += 4) {
    results.push(...(await Promise.all(runs.slice(at, at + 4).map((run) => run()))));
  }
  for (const { round, code, signal, status, stderr } of results) {
    assert.doesNotMatch(stderr, /Sanitizer|runtime error/, `round ${round}`);
    assert.deepEqual({ code, signal }, { code: status, signal: null }, `round ${round}: ${stderr}`);
  }
});

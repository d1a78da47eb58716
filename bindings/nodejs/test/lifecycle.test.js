'use strict';

// The module across the life of processes and worker threads: each environment gets its own
// instance, the shared runtime lives while some environment uses it, and no way of ending a
// process or a worker leaves it hanging or crashing. Each scenario runs in a child process so
// that a crash shows as a failed exit rather than taking the test runner down.

const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const { indexPath } = require('./support.js');

// Generous: only a hang (a process that never ends) should reach it.
const hangLimitMs = 60000;

function runScript(source) {
  const result = spawnSync(process.execPath, ['-e', source], {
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
];

for (const { name, source, stdout } of scenarios) {
  test(name, () => {
    const result = runScript(source);
    assert.equal(result.stderr, '');
    assert.deepEqual({ status: result.status, signal: result.signal, stdout: result.stdout }, {
      status: 0,
      signal: null,
      stdout,
    });
  });
}

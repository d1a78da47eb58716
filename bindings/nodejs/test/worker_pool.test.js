'use strict';

// The pinned worker pool as evaluations meet it, in a process pinned to two processors so that
// the pool has two workers (test/fixture/pool_scenarios.js): a job waiting behind a worker held
// by an endless function node is taken by the idle one, and the evaluations of a terminated
// worker_thread give their workers back.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFile, execFileSync } = require('node:child_process');

const scenarios = path.join(__dirname, 'fixture', 'pool_scenarios.js');

// The first two processors this process may run on, as taskset takes them; none when there are
// fewer or taskset is missing.
function twoProcessors() {
  const allowed = /^Cpus_allowed_list:\s*(.+)$/m.exec(fs.readFileSync('/proc/self/status', 'utf8'));
  if (!allowed) return null;
  const processors = allowed[1].split(',').flatMap((range) => {
    const [first, last = first] = range.split('-').map(Number);
    return Array.from({ length: last - first + 1 }, (_, offset) => first + offset);
  });
  try {
    execFileSync('taskset', ['-V'], { stdio: 'ignore' });
  } catch {
    return null;
  }
  return processors.length >= 2 ? processors.slice(0, 2).join(',') : null;
}

const processors = twoProcessors();

for (const scenario of ['beside an endless function node', 'after a terminated worker_thread']) {
  test(`a plain evaluation settles ${scenario}`, { skip: processors === null && 'needs two processors and taskset', timeout: 120000 }, async () => {
    const output = await new Promise((resolve, reject) => {
      execFile('taskset', ['-c', processors, process.execPath, scenarios, scenario], { timeout: 100000 },
        (error, stdout, stderr) => (error ? reject(new Error(`${error.message}\n${stderr}`)) : resolve(stdout)));
    });
    assert.equal(output, 'settled\n');
  });
}

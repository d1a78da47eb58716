// What the load run counts: per scenario how many settled as they must, the latencies after
// warm-up, and the evaluations that must stay pending.

export const mib = (bytes) => (bytes / (1024 * 1024)).toFixed(1);

// After a full collection, so that garbage V8 has not yet collected does not count.
export function residentSet() {
  globalThis.gc?.();
  return process.memoryUsage.rss();
}

export function percentile(values, share) {
  if (values.length === 0) return 0;
  const sorted = Float64Array.from(values).sort();
  return sorted[Math.min(sorted.length - 1, Math.floor(share * sorted.length))];
}

export class Tally {
  constructor(fail) {
    this.fail = fail;
    this.rows = new Map();
    this.latencies = [];
    this.waiting = [];
  }

  row(scenario) {
    let counts = this.rows.get(scenario.name);
    if (!counts) {
      counts = { settled: 0, wrong: 0, pending: 0, collected: 0 };
      this.rows.set(scenario.name, counts);
    }
    return counts;
  }

  settled(scenario, ms, problem) {
    const counts = this.row(scenario);
    counts.settled += 1;
    this.latencies.push(ms);
    if (problem) {
      counts.wrong += 1;
      this.fail(`${scenario.name}: ${problem}`);
    }
  }

  // An evaluation whose callback never answers: it must never settle, or, when nothing refers
  // to the callback's promise, settle as `check` says once that promise is collected.
  pending(scenario, promise, check) {
    const counts = this.row(scenario);
    counts.pending += 1;
    const entry = { settled: false, collectable: Boolean(scenario.collectable) };
    this.waiting.push(entry);
    promise.then((outcome) => {
      entry.settled = true;
      counts.pending -= 1;
      const problem = scenario.collectable ? check(outcome) : `settled, though its callback never answers: ${JSON.stringify(outcome)}`;
      if (problem) {
        counts.wrong += 1;
        this.fail(`${scenario.name}: ${problem}`);
      } else {
        counts.collected += 1;
      }
    });
  }

  // Latencies count from here on.
  restart() {
    this.latencies = [];
  }

  // Everything else has settled; a pending evaluation that was going to settle wrongly has had
  // every chance by the time a fresh evaluation has come and gone through the same pool.
  async checkPending(probe) {
    if (probe) await probe();
    await new Promise((resolve) => setTimeout(resolve, 200));
    const held = this.waiting.filter((entry) => !entry.collectable);
    const still = held.filter((entry) => !entry.settled).length;
    const collectable = this.waiting.filter((entry) => entry.collectable);
    const collected = collectable.filter((entry) => entry.settled).length;
    console.log(`pending as their callbacks never answer: ${still} of ${held.length}; waiting on a forgotten promise: ${collected} of ${collectable.length} ended when it was collected, the others still pending`);
  }

  summary() {
    return { count: this.latencies.length, latencies: this.latencies };
  }

  print() {
    const names = [...this.rows.keys()].sort();
    const width = Math.max(...names.map((name) => name.length));
    for (const name of names) {
      const { settled, wrong, pending, collected } = this.rows.get(name);
      const parts = [];
      if (settled) parts.push(`${settled - wrong} settled as they must`);
      if (pending) parts.push(`${pending} pending`);
      if (collected) parts.push(`${collected} ended when their promise was collected`);
      if (wrong) parts.push(`${wrong} WRONG`);
      console.log(`  ${name.padEnd(width)}  ${parts.join(', ')}`);
    }
  }
}

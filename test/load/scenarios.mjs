// The evaluations of the load run: each scenario starts one evaluation and says what it must end
// with. An outcome is {ok: true, value} for a fulfilled promise (the safe variants' successes
// too), {ok: false, message} for a rejection or a safe failure, {thrown} for a synchronous
// throw. A check answers null when the outcome is the one wanted, else what is wrong. A
// scenario marked `pending` must never settle: the callbacks have no time limit. One marked
// `collectable` waits on a promise nothing refers to: it stays pending until that promise is
// collected, and then fails as its check says.

import { checkQuote, functionDecision, quoteContext } from './documents.mjs';
import { handlerFaults, loaderFaults } from './callbacks.mjs';

const traceOptions = [undefined, { trace: true }, { trace: 'string' }, { trace: 'reference' },
  { trace: 'referenceString' }, { trace: false }, { maxDepth: 3 }];

function expectQuote(context, options, withFunction) {
  return (outcome) => {
    if (!outcome.ok) return `failed: ${outcome.message ?? outcome.thrown}`;
    const traced = options?.trace !== undefined && options.trace !== false;
    if (traced !== ('trace' in outcome.value)) return `trace present: ${'trace' in outcome.value}`;
    return checkQuote(context, outcome.value.result, { withFunction });
  };
}

// The JSON string literal of a loader error's text: how a failed load by key rejects.
function expectMessage(text) {
  const wanted = JSON.stringify(text);
  return (outcome) => (outcome.ok ? 'succeeded' : outcome.message === wanted ? null : `message ${outcome.message}`);
}

// A node error of the node, whose source is the text (or matches the pattern).
export function expectNodeError(nodeId, source) {
  return (outcome) => {
    if (outcome.ok) return 'succeeded';
    let error;
    try {
      error = JSON.parse(outcome.message);
    } catch {
      return `message is no JSON: ${outcome.message}`;
    }
    if (error.type !== 'NodeError' || error.nodeId !== nodeId) return `error ${outcome.message}`;
    const fits = source instanceof RegExp ? source.test(error.source) : error.source === source;
    return fits ? null : `source ${JSON.stringify(error.source)}`;
  };
}

// Calls the method, or its safe variant, and gives the outcome in the form above.
export function outcomeOf(start, safe) {
  let promise;
  try {
    promise = start(safe);
  } catch (error) {
    return Promise.resolve({ thrown: `${error.code}: ${error.message}` });
  }
  if (safe) {
    return promise.then((answer) =>
      answer.success ? { ok: true, value: answer.data } : { ok: false, message: answer.error.message });
  }
  return promise.then((value) => ({ ok: true, value }), (error) => ({ ok: false, message: error.message }));
}

// How often a fault is drawn: evaluations that wait for good are rarer, since each holds its
// state to the end of the run.
function waiting(answer, collectable) {
  if (collectable) return { weight: 0.3, collectable: true };
  return answer ? { weight: 1 } : { weight: 0.1, pending: true };
}

// The scenario table: name, weight (how often it is drawn), start(n, safe) → promise, and
// check(n) → the check of its outcome; or `pending`.
export function scenarios({ engine, decision, withFunction }) {
  const byKey = (key, options) => (n, safe) =>
    safe ? engine.safeEvaluate(key, quoteContext(n), options) : engine.evaluate(key, quoteContext(n), options);
  const optionsOf = (n) => traceOptions[n % traceOptions.length];
  const rows = [
    {
      name: 'decision object, every node kind',
      weight: 30,
      start: (n, safe) => (safe ? decision.safeEvaluate : decision.evaluate).call(decision, quoteContext(n), optionsOf(n)),
      check: (n) => expectQuote(quoteContext(n), optionsOf(n), withFunction),
    },
    ...['quote', 'quote-content', 'quote-late', 'reenter', 'quote-cu-late', 'quote-cu-reenter', 'quote-sub-leaf-late'].map((key) => ({
      name: `by key ${key}`,
      weight: 4,
      start: (n, safe) => byKey(key, optionsOf(n))(n, safe),
      check: (n) => expectQuote(quoteContext(n), optionsOf(n), withFunction),
    })),
    ...Object.entries(loaderFaults).flatMap(([key, fault]) => [
      {
        name: `loader ${key}`,
        ...waiting(fault.text, fault.collectable),
        start: byKey(key),
        check: () => expectMessage(fault.text?.(key)),
      },
      {
        name: `sub-decision loader ${key}`,
        ...waiting(fault.text, fault.collectable),
        start: byKey(`quote-sub-${key}`),
        check: () => expectNodeError('sub', fault.text?.(key)),
      },
    ]),
    ...Object.entries(handlerFaults).map(([kind, fault]) => ({
      name: `custom handler ${kind}`,
      ...waiting(fault.source, fault.collectable),
      start: byKey(`quote-cu-${kind}`),
      check: () => expectNodeError('cu', fault.source),
    })),
    {
      name: 'decision loading itself to the depth limit',
      weight: 1,
      start: byKey('self'),
      check: () => expectNodeError('sub', 'Depth limit exceeded'),
    },
    {
      name: 'failing expression',
      weight: 1,
      start: byKey('failing'),
      check: () => expectNodeError('calc', 'Failed to evaluate expression: "1 +"'),
    },
    {
      name: 'context without exact decimals',
      weight: 1,
      start: (n, safe) => (safe ? decision.safeEvaluate({ a: 1e30 }) : decision.evaluate({ a: 1e30 })),
      check: () => (outcome) => (outcome.message === 'Failed to convert the context: invalid number' ? null : `outcome ${JSON.stringify(outcome)}`),
    },
    {
      name: 'key that is no string',
      weight: 1,
      start: (n, safe) => (safe ? engine.safeEvaluate(n, {}) : engine.evaluate(n, {})),
      check: () => (outcome) => (outcome.thrown?.startsWith('StringExpected: ') ? null : `outcome ${JSON.stringify(outcome)}`),
    },
  ];
  if (withFunction) rows.push(...functionRows(engine));
  return rows;
}

// Function nodes beside the rest (the hostile ones have a phase of their own): one that
// evaluates a further decision through the engine's loader, one that imports the libraries and
// the module "qel", one that fails.
function functionRows(engine) {
  const decision = (source) => engine.createDecision(functionDecision(source));
  const nested = decision(`export const handler = async (input) => {
    const inner = await __evaluate('leaf', { total: input.n });
    return { doubled: inner.result.doubled };
  };`);
  const libraries = decision(`import dayjs from 'dayjs'; import Big from 'big.js'; import { z } from 'zod';
    import { evaluateExpression } from 'qel';
    export const handler = (input) => ({ year: dayjs('2024-01-02').year(), sum: new Big('0.1').plus('0.2').toString(),
      n: z.number().parse(input.n), tripled: evaluateExpression('n * 3', input) });`);
  const throwing = decision("export const handler = async () => { console.log('about to fail'); throw new Error('m'); };");
  const answers = (wanted) => (outcome) =>
    outcome.ok && JSON.stringify(outcome.value.result) === JSON.stringify(wanted) ? null : `outcome ${JSON.stringify(outcome)}`;
  const run = (target) => (n, safe) => (safe ? target.safeEvaluate({ n }, { trace: n % 2 === 0 }) : target.evaluate({ n }));
  return [
    { name: 'function node evaluating a further decision', weight: 2, start: run(nested), check: (n) => answers({ doubled: 2 * n }) },
    {
      name: 'function node with the libraries and the module qel',
      weight: 2,
      start: run(libraries),
      check: (n) => answers({ n, sum: '0.3', tripled: 3 * n, year: 2024 }),
    },
    { name: 'function node that throws', weight: 1, start: run(throwing), check: () => expectNodeError('f', /^Error: m\n/) },
  ];
}

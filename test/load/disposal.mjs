// An engine disposed while its evaluations run. Each evaluation needs the loader twice (the
// quote and its sub-decision) and the custom handler once, all answering late; dispose releases
// both callback handles in the middle and stops the evaluations under way. What an evaluation
// may end with depends on how far it had come: the answer, the failure of a released handle at
// the load or the custom node (an empty source before the call was queued, "channel closed"
// when the queued call was dropped), or "Hook timed out" when it was stopped. Every one of them
// settles.

import { checkQuote, quoteContext } from './documents.mjs';
import { internal, makeCustomHandler, makeLoader } from './callbacks.mjs';

const released = ['', 'channel closed'];

function kindOf(context, outcome, withFunction) {
  if (outcome.ok) return checkQuote(context, outcome.value.result, { withFunction }) ? 'wrong answer' : 'answered';
  if (outcome.message === 'Hook timed out') return 'stopped';
  if (released.some((source) => outcome.message === JSON.stringify(internal(source, 'quote-slow')))) return 'released at the load';
  let error;
  try {
    error = JSON.parse(outcome.message);
  } catch {
    return `wrong: ${outcome.message}`;
  }
  if (error.type === 'NodeError' && error.nodeId === 'sub' && released.some((source) => error.source === internal(source, 'leaf-late'))) {
    return 'released at the sub-decision';
  }
  if (error.type === 'NodeError' && error.nodeId === 'cu' && released.includes(error.source)) return 'released at the custom node';
  return `wrong: ${outcome.message}`;
}

export function checkDisposed(qel, withFunction, random) {
  let engine;
  engine = new qel.QelEngine({ loader: makeLoader(qel, withFunction, () => engine), customHandler: makeCustomHandler(() => engine) });
  const contexts = Array.from({ length: 20 }, (_, n) => quoteContext(n));
  const runs = contexts.map((context) =>
    engine.safeEvaluate('quote-slow', context).then((answer) =>
      kindOf(context, answer.success ? { ok: true, value: answer.data } : { ok: false, message: answer.error.message }, withFunction)));
  setTimeout(() => engine.dispose(), Math.floor(random() * 50));
  return Promise.all(runs).then((kinds) => {
    const counts = {};
    for (const kind of kinds) counts[kind] = (counts[kind] ?? 0) + 1;
    return counts;
  });
}

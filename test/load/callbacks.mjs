// The loader and the custom handler of the load run, and what each of their answers must make of
// an evaluation. A key names what the loader does; a custom node's kind names what the handler
// does. Every way of answering that the engine must survive has a name here: late, throwing,
// rejecting, of the wrong shape, never settling, evaluating again through the same engine.

import { bytes, leaf, quote, selfLoading, failing } from './documents.mjs';

const later = (ms, value) => new Promise((resolve) => setTimeout(() => resolve(value), ms));
// A promise that never settles, kept reachable for good: the evaluation waiting on it must wait
// as long as the process lives.
const held = [];
const never = () => {
  const promise = new Promise((resolve, reject) => held.push(resolve, reject));
  held.push(promise);
  return promise;
};
// One nothing refers to: once it is collected its reactions go with it, and the evaluation
// fails with "channel closed" instead of waiting for an answer that can no longer come.
const forgotten = () => new Promise(() => {});

export const internal = (source, key) => `Loader failed internally on key ${key}: ${source}.`;
export const notFound = (key) => `Loader did not find item with key ${key}`;

// What the loader does for a fault key, and the loader error's display text it must give
// (null: the load never ends; `collectable`: it may also never end).
export const loaderFaults = {
  missing: { answer: async () => undefined, text: notFound },
  null: { answer: async () => null, text: notFound },
  reject: { answer: async () => { throw new Error('m'); }, text: (key) => internal('Error: m', key) },
  'reject-string': { answer: () => Promise.reject('plain'), text: (key) => internal('plain', key) },
  throw: { answer: () => { throw new Error('sync'); }, text: (key) => internal('channel closed', key) },
  'plain-object': {
    answer: async () => ({ nodes: [], edges: [] }),
    text: (key) => internal('Value is non of these types `Buffer`, `QelDecisionContent`, ', key),
  },
  'bad-bytes': { answer: async () => Buffer.from('{}'), text: (key) => internal('missing field `nodes` at line 1 column 2', key) },
  'sync-buffer': { answer: () => bytes(leaf), text: (key) => internal('channel closed', key) },
  never: { answer: never, text: null },
  forgotten: { answer: forgotten, text: (key) => internal('channel closed', key), collectable: true },
};

const outputRead = / on QelEngineHandlerResponse\.output$/;

// What the handler does for a custom node's kind, and the node error's source it must give
// (null: the node never ends; a RegExp where the text is the binding's own wording;
// `collectable`: it may also never end).
export const handlerFaults = {
  throw: { answer: () => { throw new Error('sync'); }, source: 'channel closed' },
  reject: { answer: async () => { throw new Error('m'); }, source: 'Error: m' },
  five: { answer: async () => 5, source: 'Missing field `output`' },
  empty: { answer: async () => ({}), source: 'Missing field `output`' },
  undefined: { answer: async () => undefined, source: outputRead },
  'function-output': { answer: async () => ({ output: () => 1 }), source: outputRead },
  huge: { answer: async () => ({ output: 1e30 }), source: /./ },
  sync: { answer: () => ({ output: 1 }), source: 'channel closed' },
  never: { answer: never, source: null },
  forgotten: { answer: forgotten, source: 'channel closed', collectable: true },
};

// The handler's sound answer: the input without "$nodes", with the node's rendered mark.
function handled(request) {
  const { $nodes, ...rest } = request.input;
  return { output: { ...rest, handled: request.getField('mark') } };
}

// Documents by key. A plain key gives a document in one of the forms a loader may answer with;
// "quote-sub-<key>" is the quote whose decision node loads <key>, "quote-cu-<kind>" the quote
// whose custom node is of that kind; "quote-slow" is answered late and so are its sub-decision
// and its custom node.
export function makeLoader(qel, withFunction, getEngine) {
  const cache = new Map();
  const document = (key) => {
    let entry = cache.get(key);
    if (!entry) {
      let doc = null;
      if (key === 'leaf' || key === 'leaf-late') doc = leaf;
      else if (key === 'self') doc = selfLoading('self');
      else if (key === 'failing') doc = failing;
      else if (key === 'quote-slow') doc = quote({ subKey: 'leaf-late', customKind: 'late', withFunction });
      else if (key.startsWith('quote-sub-')) doc = quote({ subKey: key.slice(10), withFunction });
      else if (key.startsWith('quote-cu-')) doc = quote({ customKind: key.slice(9), withFunction });
      else if (key.startsWith('quote')) doc = quote({ withFunction });
      if (doc === null) return null;
      entry = { bytes: bytes(doc), content: new qel.QelDecisionContent(doc) };
      cache.set(key, entry);
    }
    return entry;
  };
  return (key) => {
    const fault = loaderFaults[key];
    if (fault) return fault.answer();
    const entry = document(key);
    if (key === 'quote-content' || key === 'leaf') return Promise.resolve(entry.content);
    if (key === 'quote-late' || key === 'quote-slow' || key === 'leaf-late') return later(Math.floor(Math.random() * 3), entry.bytes);
    if (key === 'reenter') {
      // Evaluates through the same engine before it answers.
      return getEngine().evaluate('leaf', { total: 1 }).then((inner) => {
        if (inner.result.doubled !== 2) throw new Error('the inner evaluation answered wrongly');
        return document('quote').bytes;
      });
    }
    if (entry === null) return Promise.resolve(undefined);
    return Promise.resolve(entry.bytes);
  };
}

export function makeCustomHandler(getEngine) {
  return (request) => {
    const kind = request.node.kind;
    const fault = handlerFaults[kind];
    if (fault) return fault.answer(request);
    if (kind === 'late') return later(Math.floor(Math.random() * 3), handled(request));
    if (kind === 'reenter') {
      const total = request.input.total;
      return getEngine().evaluate('leaf', { total }).then((inner) => {
        const answer = handled(request);
        if (inner.result.doubled !== total * 2) answer.output.handled = 'the inner evaluation answered wrongly';
        return answer;
      });
    }
    return Promise.resolve(handled(request));
  };
}

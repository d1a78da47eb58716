'use strict';

// QelDecisionContent: documents read from bytes and from plain objects, written back by
// toBuffer, and every refusal with its code and message.

const test = require('node:test');
const assert = require('node:assert/strict');
const { qel } = require('./support.js');

const { QelDecisionContent } = qel;

const eitherKind = 'Value is non of these types `Buffer`, `Object`, ';

// One node of every kind; the canonical form toBuffer writes.
const everyKind = JSON.stringify({
  nodes: [
    { id: 'in', name: 'Request', type: 'inputNode', content: { schema: { type: 'object' } } },
    { id: 'fn', name: 'Script', type: 'functionNode', content: { source: 'return 1', omitNodes: true } },
    {
      id: 'sub', name: 'Sub', type: 'decisionNode',
      content: { key: 'other.json', inputField: 'items', outputPath: 'out', executionMode: 'loop', passThrough: true },
    },
    {
      id: 'tbl', name: 'Table', type: 'decisionTableNode',
      content: {
        rules: [{ i1: '> 5' }],
        inputs: [{ id: 'i1', name: 'Age', field: 'age' }],
        outputs: [{ id: 'o1', name: 'Grade', field: 'grade' }],
        hitPolicy: 'first', inputField: null, outputPath: null, executionMode: 'single', passThrough: false,
      },
    },
    {
      id: 'ex', name: 'Expr', type: 'expressionNode',
      content: {
        expressions: [{ id: 'e1', key: 'total', value: 'a + b' }],
        inputField: null, outputPath: 'calc', executionMode: 'single', passThrough: false,
      },
    },
    {
      id: 'sw', name: 'Switch', type: 'switchNode',
      content: { hitPolicy: 'collect', statements: [{ id: 's1', condition: 'total > 10' }] },
    },
    { id: 'cu', name: 'Custom', type: 'customNode', content: { kind: 'pricing', config: { rate: 0.1, tiers: [1, 2] } } },
    { id: 'out', name: 'Response', type: 'outputNode', content: { schema: null } },
  ],
  edges: [
    { id: 'e1', sourceId: 'in', targetId: 'sw', sourceHandle: null },
    { id: 'e2', sourceId: 'sw', targetId: 'out', sourceHandle: 's1' },
  ],
});

function expectRefused(make, message) {
  assert.throws(make, (error) => {
    assert.ok(error instanceof Error);
    assert.equal(error.code, 'InvalidArg');
    assert.equal(error.message, message);
    return true;
  });
}

test('documents read from bytes and from objects write back canonically', () => {
  const cases = [
    { content: Buffer.from('{"nodes":[],"edges":[]}'), text: '{"nodes":[],"edges":[]}' },
    { content: Buffer.from(' \n{ "nodes" : [ ] , "edges" : [ ] }\t\r\n'), text: '{"nodes":[],"edges":[]}' },
    { content: Buffer.from('[[],[]]'), text: '{"nodes":[],"edges":[]}' },
    { content: [[], []], text: '{"nodes":[],"edges":[]}' },
    { content: { nodes: [], edges: [], unknown: 1 }, text: '{"nodes":[],"edges":[]}' },
    { content: Buffer.from(everyKind), text: everyKind },
    { content: JSON.parse(everyKind), text: everyKind },
  ];
  for (const { content, text } of cases) {
    const document = new QelDecisionContent(content);
    assert.ok(document instanceof QelDecisionContent);
    const written = document.toBuffer();
    assert.ok(Buffer.isBuffer(written));
    assert.equal(written.toString(), text);
    // What toBuffer writes reads back to the same bytes.
    assert.equal(new QelDecisionContent(written).toBuffer().toString(), text);
  }
});

test('edges keep their source handle or write it as null', () => {
  const document = new QelDecisionContent({
    nodes: [],
    edges: [
      { id: 'a', sourceId: 'x', targetId: 'y' },
      { id: 'b', sourceId: 'x', targetId: 'y', sourceHandle: 'h"1' },
    ],
  });
  assert.deepEqual(JSON.parse(document.toBuffer()).edges, [
    { id: 'a', sourceId: 'x', targetId: 'y', sourceHandle: null },
    { id: 'b', sourceId: 'x', targetId: 'y', sourceHandle: 'h"1' },
  ]);
});

test('a schema given as text is held parsed; blank or broken text gives no schema', () => {
  const schemaOf = (schema) => {
    const document = new QelDecisionContent({
      nodes: [{ id: 'in', name: 'In', type: 'inputNode', content: { schema } }],
      edges: [],
    });
    const written = document.toBuffer();
    // Written documents read back unchanged.
    assert.equal(new QelDecisionContent(written).toBuffer().toString(), written.toString());
    return written.toString().match(/"content":(.*)\}\],"edges"/)[1];
  };
  assert.equal(schemaOf('{ "type" : "object" }'), '{"schema":{"type":"object"}}');
  assert.equal(schemaOf({ type: 'object' }), '{"schema":{"type":"object"}}');
  assert.equal(schemaOf('   '), '{"schema":null}');
  assert.equal(schemaOf('{"type":'), '{"schema":null}');
  assert.equal(schemaOf(null), '{"schema":null}');
});

test('arguments of the wrong kind are refused naming both kinds', () => {
  const makers = [
    () => new QelDecisionContent('{"nodes":[],"edges":[]}'),
    () => new QelDecisionContent(null),
    () => new QelDecisionContent(42),
    () => new QelDecisionContent(undefined),
    () => new QelDecisionContent(),
    () => new QelDecisionContent(() => {}),
  ];
  for (const make of makers) expectRefused(make, eitherKind);
});

test('unreadable documents are refused with the reader\'s text', () => {
  const cases = [
    [{}, 'missing field `nodes`'],
    [Buffer.from('{}'), 'missing field `nodes` at line 1 column 2'],
    [{ nodes: [] }, 'missing field `edges`'],
    [Buffer.from('{"nodes":[],"edges":[]} x'), 'trailing characters at line 1 column 25'],
    [Buffer.from(''), 'EOF while parsing a value at line 1 column 1'],
    [Buffer.from('{"nodes":[],"edges":[],"nodes":[]}'), 'duplicate field `nodes` at line 1 column 24'],
    [{ nodes: [{ id: 'a', name: 'A', type: 'noSuchNode' }], edges: [] }, null],
    [{ nodes: [{ id: 'a', name: 'A', type: 'inputNode', content: { schema: 5 } }], edges: [] },
      'data did not match any variant of untagged enum StringOrNull'],
  ];
  for (const [content, message] of cases) {
    assert.throws(() => new QelDecisionContent(content), (error) => {
      assert.equal(error.code, 'InvalidArg');
      if (message !== null) assert.equal(error.message, message);
      else assert.match(error.message, /noSuchNode/);
      return true;
    });
  }
});

test('objects are converted as documents: undefined is null, whole numbers are integers', () => {
  const document = new QelDecisionContent({
    nodes: [{
      id: 'c', name: 'C', type: 'customNode',
      content: {
        kind: 'k',
        config: {
          gone: undefined, list: [undefined, 1e30, -1e30, 2.5, 1e-17, NaN, Infinity, -0],
        },
      },
    }],
    edges: [],
  });
  assert.match(
    document.toBuffer().toString(),
    /"config":\{"gone":null,"list":\[null,9223372036854775807,-9223372036854775808,2\.5,0,null,null,0\]\}/,
  );
});

test('values no JSON can hold are refused by kind, and the process goes on', () => {
  const withConfig = (config) => ({
    nodes: [{ id: 'c', name: 'C', type: 'customNode', content: { kind: 'k', config } }],
    edges: [],
  });
  expectRefused(() => new QelDecisionContent(withConfig({ f() {} })),
    'typeof Function value could not be deserialized');
  expectRefused(() => new QelDecisionContent(withConfig([Symbol('s')])),
    'typeof Symbol value could not be deserialized');
  expectRefused(() => new QelDecisionContent(withConfig(10n)),
    'typeof Unknown value could not be deserialized');
  assert.equal(new QelDecisionContent(withConfig(1)).toBuffer().length > 0, true);
});

test('deep and cyclic documents are refused in order', () => {
  let deep = 0;
  for (let level = 0; level < 100000; level += 1) deep = [deep];
  expectRefused(() => new QelDecisionContent({
    nodes: [{ id: 'c', name: 'C', type: 'customNode', content: { kind: 'k', config: deep } }],
    edges: [],
  }), 'recursion limit exceeded');
  const deepText = `{"nodes":[{"id":"c","name":"C","type":"customNode","content":{"kind":"k","config":${
    '['.repeat(100000)}${']'.repeat(100000)}}}],"edges":[]}`;
  assert.throws(() => new QelDecisionContent(Buffer.from(deepText)), {
    code: 'InvalidArg', message: /^recursion limit exceeded at line 1 column \d+$/,
  });
  const cyclic = { kind: 'k' };
  cyclic.config = cyclic;
  assert.throws(() => new QelDecisionContent({
    nodes: [{ id: 'c', name: 'C', type: 'customNode', content: cyclic }], edges: [],
  }), { code: 'InvalidArg' });
});

// A document is a tree: an object it holds at several places is copied at each, and one that
// would spell out more than 2^24 values is refused at once instead of expanding.
test('objects held at several places of a document', () => {
  const config = { rate: 1 };
  const node = (id) => ({ id, name: id, type: 'customNode', content: { kind: 'k', config } });
  assert.equal(
    new QelDecisionContent({ nodes: [node('a'), node('b')], edges: [] }).toBuffer().toString(),
    '{"nodes":[{"id":"a","name":"a","type":"customNode","content":{"kind":"k","config":{"rate":1}}},'
      + '{"id":"b","name":"b","type":"customNode","content":{"kind":"k","config":{"rate":1}}}],"edges":[]}',
  );
  let shared = [1];
  for (let level = 0; level < 40; level += 1) shared = [shared, shared];
  expectRefused(() => new QelDecisionContent({ nodes: [], edges: [], extra: shared }),
    'Value holds more than 16777216 values once the objects and arrays it repeats are copied at each place');
  // So is a proxy that claims billions of elements.
  const endless = new Proxy([], { get: (target, key) => (key === 'length' ? 2 ** 32 - 1 : 0) });
  expectRefused(() => new QelDecisionContent({ nodes: [], edges: [], extra: endless }),
    'Value holds more than 16777216 values');
});

test('proxies of arrays are arrays in documents too', () => {
  const document = new QelDecisionContent(new Proxy({ nodes: new Proxy([], {}), edges: new Proxy([], {}) }, {}));
  assert.equal(document.toBuffer().toString(), '{"nodes":[],"edges":[]}');
});

test('toBuffer refuses a this that holds no document', () => {
  const message = 'Failed to get an exclusive reference of `QelDecisionContent` from the JavaScript value';
  const { toBuffer } = QelDecisionContent.prototype;
  expectRefused(() => toBuffer.call({}), message);
  expectRefused(() => toBuffer.call(Object.create(QelDecisionContent.prototype)), message);
  expectRefused(() => toBuffer.call(undefined), message);
});

test('the class has its constructor and one method, toBuffer', () => {
  assert.deepEqual(Object.keys(QelDecisionContent.prototype), ['toBuffer']);
  const descriptor = Object.getOwnPropertyDescriptor(QelDecisionContent.prototype, 'toBuffer');
  assert.equal(descriptor.writable && descriptor.enumerable && descriptor.configurable, true);
  // Called without new, the constructor would wrap whatever `this` it was given.
  for (const call of [() => QelDecisionContent(Buffer.from('[[],[]]')),
    () => QelDecisionContent.call({}, [[], []])]) {
    expectRefused(call, "Class constructor QelDecisionContent cannot be invoked without 'new'");
  }
});

test('arbitrary objects and bytes give a document or an InvalidArg error', () => {
  // A small seeded generator, so a failure reproduces.
  let seed = 0x2545f491;
  const next = (bound) => {
    seed ^= seed << 13; seed ^= seed >>> 17; seed ^= seed << 5;
    return (seed >>> 0) % bound;
  };
  const words = ['nodes', 'edges', 'id', 'name', 'type', 'content', 'schema', 'inputNode',
    'customNode', 'kind', 'config', 'rules', 'inputs', 'outputs', 'hitPolicy', 'first',
    'sourceId', 'targetId', 'sourceHandle', 'expressions', 'key', 'value', 'statements'];
  const leaves = [null, undefined, true, 0, -1.5, 2 ** 70, NaN, '', '{}', '[]', 'x', '\u{1F600}'];
  const anyValue = (depth) => {
    const pick = next(depth > 4 ? 2 : 5);
    if (pick === 0) return leaves[next(leaves.length)];
    if (pick === 1) return words[next(words.length)];
    if (pick === 2) return Array.from({ length: next(4) }, () => anyValue(depth + 1));
    const object = {};
    for (let member = next(5); member > 0; member -= 1) {
      object[words[next(words.length)]] = anyValue(depth + 1);
    }
    return object;
  };
  // Mostly well-formed nodes and edges with arbitrary parts, so that many rounds read.
  const kinds = ['inputNode', 'outputNode', 'customNode', 'switchNode', 'expressionNode',
    'decisionNode', 'functionNode', 'decisionTableNode'];
  const text = () => (next(8) === 0 ? anyValue(3) : words[next(words.length)]);
  const node = () => {
    const type = next(8) === 0 ? anyValue(3) : kinds[next(kinds.length)];
    const made = { id: text(), name: text(), type };
    if (next(2) === 0) made.content = anyValue(2);
    return made;
  };
  const edge = () => {
    const made = { id: text(), sourceId: text(), targetId: text() };
    if (next(2) === 0) made.sourceHandle = next(3) === 0 ? null : text();
    return made;
  };
  let read = 0;
  for (let round = 0; round < 3000; round += 1) {
    const value = {
      nodes: Array.from({ length: next(3) }, node),
      edges: next(10) === 0 ? anyValue(1) : Array.from({ length: next(3) }, edge),
    };
    for (const content of [value, Buffer.from(JSON.stringify(value) ?? '')]) {
      try {
        const written = new QelDecisionContent(content).toBuffer();
        assert.equal(new QelDecisionContent(written).toBuffer().toString(), written.toString());
        read += 1;
      } catch (error) {
        assert.equal(error.code, 'InvalidArg', error.message);
      }
    }
  }
  assert.ok(read > 500, `only ${read} documents read`);
});

// The native memory behind each document is reported to V8, so that dropped documents are
// collected by what they hold: without it, 100 documents of 10 MB stay alive (a gigabyte) while
// the JavaScript heap looks nearly empty. The bound leaves room for the sanitizer's quarantine.
test('documents built and dropped one after another keep memory bounded', async () => {
  const rules = [];
  for (let i = 0; i < 100; i += 1) rules.push({ _id: `r${i}`, i1: `"${'x'.repeat(100000)}"`, o1: String(i) });
  const buffer = Buffer.from(JSON.stringify({
    nodes: [{
      id: 'tbl', name: 'Table', type: 'decisionTableNode',
      content: {
        rules, inputs: [{ id: 'i1', name: 'A', field: 'a' }], outputs: [{ id: 'o1', name: 'G', field: 'g' }],
        hitPolicy: 'first', inputField: null, outputPath: null, executionMode: 'single', passThrough: false,
      },
    }],
    edges: [],
  }));
  const start = process.memoryUsage().rss;
  let peak = 0;
  for (let i = 0; i < 100; i += 1) {
    new QelDecisionContent(buffer);
    // Finalizers run once the event loop turns.
    await new Promise((resolve) => setImmediate(resolve));
    peak = Math.max(peak, process.memoryUsage().rss - start);
  }
  assert.ok(peak < 640e6, `grew by ${Math.round(peak / 1e6)} MB`);
});

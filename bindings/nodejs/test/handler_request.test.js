'use strict';

// QelEngineHandlerRequest, as a customHandler sees it: the accessors, getFieldRaw's paths and
// getField's templates.

const test = require('node:test');
const assert = require('node:assert/strict');
const { qel } = require('./support.js');
const { custom } = require('./documents.js');

const { QelEngine, QelEngineHandlerRequest } = qel;

// Runs `body` inside a customHandler for a node with the config and input given; resolves with
// what body returned, or rejects with what it threw.
function withRequest(config, input, body) {
  return new Promise((resolve, reject) => {
    const engine = new QelEngine({
      customHandler: async (request) => {
        try {
          resolve(body(request));
        } catch (error) {
          reject(error);
        }
        return { output: null };
      },
    });
    engine.createDecision(custom(config)).evaluate(input).catch(reject);
  });
}

test('the class cannot be constructed from JavaScript', () => {
  for (const args of [[], [{}]]) {
    assert.throws(() => new QelEngineHandlerRequest(...args), { code: 'GenericFailure', message: 'Private constructor' });
  }
  assert.deepEqual(Object.keys(QelEngineHandlerRequest.prototype), ['input', 'node', 'getField', 'getFieldRaw']);
});

test('getFieldRaw paths', async (t) => {
  const config = { a: { b: [10, 20, 30] }, 'x.y': 1, n: null, f: false, s: '  word  ', 'k\\': 2 };
  const rows = [
    { path: 'a.b.1', value: 20 },
    { path: 'a.b.<', value: 10 },
    { path: 'a.b.>', value: 30 },
    { path: 'a.b.+2', value: 30 },
    { path: 'x\\.y', value: 1 },
    { path: 'f', value: false },
    { path: 's', value: '  word  ' },
    { path: 'k\\\\', value: 2 },
    { path: 'a.b.3' }, { path: 'a.b.-1' }, { path: 'x.y' }, { path: 'n' }, { path: '' },
    // A trailing backslash escapes nothing: 'a\\' is not the key a.
    { path: 'a\\' }, { path: 'k\\' }, { path: 'a.b.1\\' },
  ];
  for (const row of rows) {
    await t.test(JSON.stringify(row.path), async () => {
      const got = await withRequest(config, {}, (request) => {
        try {
          return { value: request.getFieldRaw(row.path) };
        } catch (error) {
          return { error };
        }
      });
      if ('value' in row) assert.deepEqual(got.value, row.value);
      else {
        assert.equal(got.error.code, 'GenericFailure');
        assert.equal(got.error.message, 'Failed to find JSON path');
      }
    });
  }
  await t.test('a path that is not a string', async () => {
    const error = await withRequest(config, {}, (request) => { try { request.getFieldRaw(1); } catch (e) { return e; } });
    assert.equal(error.code, 'StringExpected');
  });
});

test('getField renders strings against the input', async (t) => {
  const config = { greeting: 'Hello {{ name }}', limit: '{{ amount * 2 }}', t: '  word  ', bad: 'x }}', n: 3 };
  const input = { name: 'Ann', amount: 21 };
  const rows = [
    { path: 'greeting', value: 'Hello Ann', raw: 'Hello {{ name }}' },
    { path: 'limit', value: 42, raw: '{{ amount * 2 }}' },
    { path: 't', value: 'word', raw: '  word  ' },
    { path: 'n', value: 3, raw: 3 },
  ];
  for (const row of rows) {
    await t.test(row.path, async () => {
      const [value, raw] = await withRequest(config, input, (request) => [request.getField(row.path), request.getFieldRaw(row.path)]);
      assert.deepEqual(value, row.value);
      assert.deepEqual(raw, row.raw);
    });
  }
  await t.test('a template that fails to render', async () => {
    const error = await withRequest(config, input, (request) => { try { request.getField('bad'); } catch (e) { return e; } });
    assert.equal(error.code, 'GenericFailure');
    assert.equal(error.message, '{"type":"templateParserError","value":"closeBracket"}');
  });
  await t.test('the input setter changes what renders', async () => {
    const value = await withRequest({ v: '{{ $root + 1 }}' }, input, (request) => {
      request.input = 5;
      return [request.input, request.getField('v')];
    });
    assert.deepEqual(value, [5, 6]);
  });
  await t.test('what a setter takes reads back, numbers past 64 bits included', async () => {
    const input = { big: 1e20, id: 2 ** 63, wide: 5e9, negative: -1e25, half: 0.5, small: 7 };
    const config = { v: 1e20, w: [2 ** 64, -(2 ** 63) - 4096], r: '{{ big * 2 + wide }}' };
    const [inputRead, node, v, w, rendered] = await withRequest({}, {}, (request) => {
      request.input = input;
      request.node = { id: 'i', name: 'n', kind: 'k', config };
      return [request.input, request.node, request.getFieldRaw('v'), request.getField('w'), request.getField('r')];
    });
    assert.deepEqual(inputRead, input);
    assert.deepEqual(node.config, config);
    assert.equal(v, 1e20);
    assert.deepEqual(w, config.w);
    assert.equal(rendered, 2e20 + 5e9);
  });
  await t.test('an input beyond the exact decimals fails to render', async () => {
    const error = await withRequest(config, input, (request) => {
      request.input = { name: 1e30 };
      try { request.getField('greeting'); } catch (e) { return e; }
    });
    assert.ok(error instanceof Error);
  });
});

test('the node setter', async (t) => {
  const rows = [
    { name: 'without config', node: { id: 'i', name: 'n', kind: 'k' }, message: 'Missing field `config`' },
    { name: 'without id', node: { name: 'n', kind: 'k', config: 1 }, message: 'Missing field `id`' },
    { name: 'a numeric name', node: { id: 'i', name: 5, kind: 'k', config: 1 }, suffix: ' on DecisionNode.name' },
    { name: 'undefined', node: undefined, suffix: ' on DecisionNode.id' },
  ];
  for (const row of rows) {
    await t.test(row.name, async () => {
      const [error, node] = await withRequest({ c: 1 }, {}, (request) => {
        let caught;
        try { request.node = row.node; } catch (e) { caught = e; }
        return [caught, request.node];
      });
      if (row.message) assert.equal(error.message, row.message);
      else assert.ok(error.message.endsWith(row.suffix), error.message);
      assert.deepEqual(node, { id: 'cu', name: 'cu', kind: 'pricing', config: { c: 1 } });
    });
  }
  await t.test('a null config is accepted', async () => {
    const node = await withRequest({ c: 1 }, {}, (request) => {
      request.node = { id: 'i', name: 'n', kind: 'k', config: null };
      return request.node;
    });
    assert.deepEqual(node, { id: 'i', name: 'n', kind: 'k', config: null });
  });
  await t.test('a foreign this', async () => {
    const getter = Object.getOwnPropertyDescriptor(QelEngineHandlerRequest.prototype, 'input').get;
    assert.throws(() => getter.call({}), { code: 'InvalidArg' });
    assert.throws(() => QelEngineHandlerRequest.prototype.getField.call({}, 'a'), { code: 'InvalidArg' });
  });
});

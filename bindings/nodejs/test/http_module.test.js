'use strict';

// The module "http" of version-2 function nodes through QelEngine: its exports, their `length`
// and order, the argument rules with their thrown texts, and the promises against an echo
// server on 127.0.0.1 that the test starts (no request leaves the machine).

const test = require('node:test');
const assert = require('node:assert/strict');
const http = require('node:http');
const { qel } = require('./support.js');
const { chain, moduleNode } = require('./documents.js');

const engine = new qel.QelEngine();

// Answers with what it saw, as JSON; a few paths answer otherwise.
function echoServer() {
  const nested = (depth) => '['.repeat(depth) + ']'.repeat(depth);
  const special = {
    '/missing': [404, { 'content-type': 'application/json' }, '{"error":"none"}'],
    '/failing': [500, {}, '"broken"'],
    '/cookies': [200, { 'set-cookie': ['a=1', 'b=2'] }, 'true'],
    '/trailing-garbage': [200, {}, '[1] x'],
    '/trailing-space': [200, {}, '[1] \n'],
    '/deep': [200, {}, nested(127)],
    '/deeper': [200, {}, nested(128)],
    '/empty': [204, {}, ''],
  };
  return http.createServer((request, response) => {
    let body = '';
    request.on('data', (chunk) => { body += chunk; });
    request.on('end', () => {
      if (request.url === '/signed') {
        const signed = 'authorization' in request.headers || 'x-amz-content-sha256' in request.headers;
        response.end(JSON.stringify(signed));
        return;
      }
      const fixed = special[request.url];
      if (fixed) {
        response.writeHead(fixed[0], fixed[1]);
        response.end(fixed[2]);
        return;
      }
      const seen = {
        method: request.method,
        url: request.url,
        test: request.headers['x-test'] ?? null,
        contentType: request.headers['content-type'] ?? null,
        body: body === '' ? null : JSON.parse(body),
      };
      response.writeHead(200, { 'X-Echo': 'yes' });
      response.end(request.method === 'HEAD' ? undefined : JSON.stringify(seen));
    });
  });
}

let server;
let base;
test.before(async () => {
  server = echoServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  base = `http://127.0.0.1:${server.address().port}`;
});
test.after(() => new Promise((resolve) => server.close(resolve)));

// The handler's answer, read from the trace (the output node would merge a scalar away). BASE
// in the source is the echo server's address.
async function answer(source) {
  const decision = engine.createDecision(chain(moduleNode('f', source.replaceAll('BASE', base))));
  const outcome = await decision.safeEvaluate({}, { trace: true });
  assert.ok(outcome.success, outcome.success || outcome.error.message);
  return outcome.data.trace.f.output;
}

test('the exports: order, identity and length', async () => {
  const out = await answer(`
    import http, * as named from 'http';
    const descriptor = (object, key) => {
      const { writable, enumerable, configurable } = Object.getOwnPropertyDescriptor(object, key);
      return [writable, enumerable, configurable];
    };
    export const handler = () => ({
      keys: Object.keys(http),
      exports: Object.keys(named),
      same: Object.keys(http).every((key) => named[key] === http[key]),
      plain: Object.getPrototypeOf(http) === Object.prototype,
      lengths: Object.values(http).map((f) => f.length),
      length: descriptor(http.get, 'length'),
      property: descriptor(http, 'get'),
    });`);
  assert.deepEqual(out, {
    keys: ['get', 'head', 'post', 'patch', 'put', 'delete'],
    // A module namespace lists its names in code-unit order.
    exports: ['default', 'delete', 'get', 'head', 'patch', 'post', 'put'],
    same: true,
    plain: true,
    lengths: [1, 1, 2, 2, 2, 1],
    length: [false, false, true],
    property: [true, true, true],
  });
});

test('argument rules throw at the call, before any request', async (t) => {
  const rows = [
    ['get()', 'TypeError: Error calling function with 0 argument(s) while 1 where expected'],
    ['head()', 'TypeError: Error calling function with 0 argument(s) while 1 where expected'],
    ['delete()', 'TypeError: Error calling function with 0 argument(s) while 1 where expected'],
    ["post('BASE/')", 'TypeError: Error calling function with 1 argument(s) while 2 where expected'],
    ["patch('BASE/')", 'TypeError: Error calling function with 1 argument(s) while 2 where expected'],
    ["put('BASE/')", 'TypeError: Error calling function with 1 argument(s) while 2 where expected'],
    ['get(42)', "TypeError: Error converting from js 'int' into type 'string'"],
    ['get(1.5)', "TypeError: Error converting from js 'float' into type 'string'"],
    ['get(null)', "TypeError: Error converting from js 'null' into type 'string'"],
    ['get(undefined)', "TypeError: Error converting from js 'undefined' into type 'string'"],
    ['get(true)', "TypeError: Error converting from js 'bool' into type 'string'"],
    ['get({})', "TypeError: Error converting from js 'object' into type 'string'"],
    ['get([])', "TypeError: Error converting from js 'array' into type 'string'"],
    ['get(() => 1)', "TypeError: Error converting from js 'function' into type 'string'"],
    ['get(class {})', "TypeError: Error converting from js 'constructor' into type 'string'"],
    ['get(Symbol())', "TypeError: Error converting from js 'symbol' into type 'string'"],
    ['get(10n)', "TypeError: Error converting from js 'big_int' into type 'string'"],
    ["get(function () {})", "TypeError: Error converting from js 'constructor' into type 'string'"],
    ['get(Promise.resolve())', "TypeError: Error converting from js 'promise' into type 'string'"],
    ["get(new Error('e'))", "TypeError: Error converting from js 'exception' into type 'string'"],
    ["post(1, 'body')", "TypeError: Error converting from js 'int' into type 'string'"],
    // The config is read whenever the call has an argument at its place, undefined included.
    ["get('BASE/', undefined)", 'Error: invalid type: unit value, expected struct HttpConfig'],
    ["get('BASE/', null)", 'Error: invalid type: unit value, expected struct HttpConfig'],
    ["post('BASE/', 1, null)", 'Error: invalid type: unit value, expected struct HttpConfig'],
    ["get('BASE/', 'x')", 'Error: invalid type: string "x", expected struct HttpConfig'],
    ["get('BASE/', {headers: {a: 5}})", 'Error: invalid type: integer `5`, expected a string'],
    ["get('BASE/', [{}, {}])", 'Error: invalid length 2, expected struct HttpConfig with 4 elements'],
    ["get('BASE/', {auth: {provider: 'aws'}})", 'Error: missing field `type`'],
    ["get('BASE/', {auth: {type: 'iam', provider: 'AWS'}})",
      'Error: unknown variant `AWS`, expected one of `aws`, `azure`, `gcp`'],
  ];
  for (const [call, thrown] of rows) {
    await t.test(call, async () => {
      const out = await answer(`
        import http from 'http';
        export const handler = () => {
          try { http.${call}; return 'no throw'; } catch (e) { return e.constructor.name + ': ' + e.message; }
        };`);
      assert.equal(out, thrown);
    });
  }
});

test('requests resolve with data, headers and status', async (t) => {
  const rows = [
    { name: 'get with query parameters and headers',
      call: "http.get('BASE/p?x=1', {params: {q: 'a b&c'}, headers: {'X-Test': 'yes'}})",
      data: { method: 'GET', url: '/p?x=1&q=a+b%26c', test: 'yes', contentType: null, body: null } },
    { name: 'post sends the body as compact JSON with its keys sorted',
      call: "http.post('BASE/', {b: 1, a: [true, null, 'x']})",
      data: { method: 'POST', url: '/', test: null, contentType: null, body: { a: [true, null, 'x'], b: 1 } } },
    { name: 'patch', call: "http.patch('BASE/', 'text', {headers: {'content-type': 'application/json'}})",
      data: { method: 'PATCH', url: '/', test: null, contentType: 'application/json', body: 'text' } },
    { name: 'put', call: "http.put('BASE/', 2)", data: { method: 'PUT', url: '/', test: null, contentType: null, body: 2 } },
    { name: 'delete', call: "http.delete('BASE/')", data: { method: 'DELETE', url: '/', test: null, contentType: null, body: null } },
    { name: 'arguments beyond the config are ignored', call: "http.get('BASE/', {}, 'extra')",
      data: { method: 'GET', url: '/', test: null, contentType: null, body: null } },
    { name: 'head has no body', call: "http.head('BASE/')", data: null },
    { name: 'a 204 has no body', call: "http.get('BASE/empty')", data: null, status: 204 },
    { name: '404 resolves', call: "http.get('BASE/missing')", data: { error: 'none' }, status: 404 },
    { name: '500 resolves', call: "http.get('BASE/failing')", data: 'broken', status: 500 },
    { name: 'trailing whitespace after the body', call: "http.get('BASE/trailing-space')", data: [1] },
    { name: '127 nested arrays', call: "http.get('BASE/deep')", data: JSON.parse('['.repeat(127) + ']'.repeat(127)) },
  ];
  for (const row of rows) {
    await t.test(row.name, async () => {
      const out = await answer(`
        import http from 'http';
        export const handler = async () => {
          const response = await ${row.call};
          // As text: the handler's own answer may nest no deeper than the body did.
          return { keys: Object.keys(response), data: JSON.stringify(response.data), status: response.status };
        };`);
      assert.deepEqual(out, { keys: ['data', 'headers', 'status'], data: JSON.stringify(row.data), status: row.status ?? 200 });
    });
  }

  await t.test('response headers: lower-case names, the last set-cookie wins', async () => {
    const out = await answer(`
      import { get } from 'http';
      export const handler = async () => {
        const [echo, cookies] = await Promise.all([get('BASE/'), get('BASE/cookies')]);
        return [echo.headers['x-echo'], cookies.headers['set-cookie'], Object.keys(echo.headers).every((name) => name === name.toLowerCase())];
      };`);
    assert.deepEqual(out, ['yes', 'b=2', true]);
  });
});

test('failures of a request reject its promise with an Error of their text', async (t) => {
  const rows = [
    ["get('/x')", 'relative URL without a base'],
    ["get('BASE/', {headers: {a: 'x\\ny'}})", 'failed to parse header value'],
    ["get('BASE/', {headers: {'a b': 'x'}})", 'invalid HTTP header name'],
    ["get('BASE/trailing-garbage')", 'error decoding response body'],
    ["get('BASE/deeper')", 'error decoding response body'],
    // No user information, and query values hidden, in any URL an error shows.
    ["get('http://user:pw@127.0.0.1:9/p?token=secret&x=1')", 'error sending request for url (http://127.0.0.1:9/p?token=***&x=***)'],
    // Credentials travel only over https or to this machine: refused before any provider is asked.
    ["get('http://example.com/', {auth: {type: 'iam', provider: 'gcp', service: 'storage'}})", 'Failed to sign request body'],
  ];
  for (const [call, message] of rows) {
    await t.test(call, async () => {
      const out = await answer(`
        import http from 'http';
        export const handler = async () => {
          try { await http.${call}; return 'resolved'; } catch (e) { return [e instanceof Error, e.message]; }
        };`);
      assert.deepEqual(out, [true, message]);
    });
  }
});

test('with httpAuth off, a request that asks for signing goes out unsigned', async (t) => {
  t.after(() => qel.overrideConfig({ httpAuth: true }));
  qel.overrideConfig({ httpAuth: false });
  const out = await answer(`
    import { get } from 'http';
    export const handler = async () =>
      (await get('BASE/signed', {auth: {type: 'iam', provider: 'aws', region: 'r', service: 's'}})).data;`);
  assert.equal(out, false);
});

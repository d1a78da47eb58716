// The http module of function code: get, head, delete (url, config?) and post, put, patch
// (url, body, config?), each a promise of { data, headers, status }. Here it asks a server this
// program runs on the loopback interface.
const assert = require('node:assert/strict');
const http = require('node:http');
const { QelEngine } = require('qel');

const source = `
import http from 'http';

export const handler = async (input) => {
  const rates = await http.get(input.ratesUrl, { headers: { 'x-team': 'pricing' }, params: { currency: 'EUR' } });
  const saved = await http.post(input.ratesUrl, { rate: rates.data.rate });
  // An HTTP error status is an answer too: check status.
  return { rate: rates.data.rate, asked: rates.data.asked, type: rates.headers['content-type'], saved: saved.status };
};
`;

const server = http.createServer((request, response) => {
  response.setHeader('content-type', 'application/json');
  response.statusCode = request.method === 'POST' ? 201 : 200;
  response.end(JSON.stringify({ rate: 1.08, asked: `${request.method} ${request.url} ${request.headers['x-team']}` }));
});

async function main() {
  await new Promise((listening) => server.listen(0, '127.0.0.1', listening));
  const engine = new QelEngine();
  const decision = engine.createDecision({
    nodes: [
      { id: 'in', name: 'in', type: 'inputNode' },
      { id: 'rates', name: 'rates', type: 'functionNode', content: { source } },
      { id: 'out', name: 'out', type: 'outputNode' },
    ],
    edges: [{ id: 'e1', sourceId: 'in', targetId: 'rates' }, { id: 'e2', sourceId: 'rates', targetId: 'out' }],
  });
  const { result } = await decision.evaluate({ ratesUrl: `http://127.0.0.1:${server.address().port}/rates` });
  assert.deepEqual(result, { rate: 1.08, asked: 'GET /rates?currency=EUR pricing', type: 'application/json', saved: 201 });
  console.log('http node: ok');
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
}).finally(() => server.close());

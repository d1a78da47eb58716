// Decision documents of the load run and what an evaluation of each must give.
//
// The quote decision holds every node kind on one path: input → decision table → expression →
// switch (two expression branches) → decision node (loads a sub-decision) → custom node →
// function node → output. Which key the decision node loads and which kind the custom node has
// are parameters, so that one shape carries every fault of the loader and the custom handler
// into the middle of an evaluation.

export const node = (id, type, content = {}) => ({ id, name: id, type, content });
export const edges = (...pairs) =>
  pairs.map(([sourceId, targetId, sourceHandle], index) => ({ id: `e${index}`, sourceId, targetId, sourceHandle }));

const tier = node('tier', 'decisionTableNode', {
  hitPolicy: 'first',
  inputs: [
    { id: 'tier', name: 'Tier', field: 'customer.tier' },
    { id: 'spent', name: 'Spent', field: 'customer.spent' },
  ],
  outputs: [{ id: 'rate', name: 'Rate', field: 'rate' }],
  rules: [
    { tier: '"gold"', spent: '>= 1000', rate: '0.25' },
    { tier: '"gold"', spent: '', rate: '0.1' },
    { tier: '"silver"', spent: '', rate: '0.05' },
    { tier: '', spent: '', rate: '0' },
  ],
  passThrough: true,
});

const totals = node('totals', 'expressionNode', {
  expressions: [
    { id: 'x1', key: 'subtotal', value: 'sum(map(lines, #.price * #.quantity))' },
    { id: 'x2', key: 'total', value: '$.subtotal - $.subtotal * rate' },
  ],
  passThrough: true,
});

const route = node('route', 'switchNode', {
  hitPolicy: 'first',
  statements: [
    { id: 'free', condition: 'total >= 50' },
    { id: 'paid', condition: '' },
  ],
});

const shipping = (id, fee) =>
  node(id, 'expressionNode', {
    expressions: [{ id: `${id}1`, key: 'due', value: fee === 0 ? 'total' : `total + ${fee}` }],
    passThrough: true,
  });

// The handler the quote's function node runs; it answers its input with a mark of its own.
export const quoteHandler =
  'export const handler = (input) => ({ ...input, checked: input.due >= input.total });';

export function quote({ subKey = 'leaf', customKind = 'ok', withFunction = true } = {}) {
  const nodes = [
    node('in', 'inputNode'),
    tier,
    totals,
    route,
    shipping('free', 0),
    shipping('paid', 5),
    node('sub', 'decisionNode', { key: subKey, outputPath: 'leaf', passThrough: true }),
    node('cu', 'customNode', { kind: customKind, config: { mark: '{{ customer.tier }}' } }),
  ];
  const path = [['in', 'tier'], ['tier', 'totals'], ['totals', 'route'], ['route', 'free', 'free'],
    ['route', 'paid', 'paid'], ['free', 'sub'], ['paid', 'sub'], ['sub', 'cu']];
  if (withFunction) {
    nodes.push(node('fn', 'functionNode', { source: quoteHandler, omitNodes: true }));
    path.push(['cu', 'fn'], ['fn', 'out']);
  } else {
    path.push(['cu', 'out']);
  }
  nodes.push(node('out', 'outputNode'));
  return { nodes, edges: edges(...path) };
}

// input → the node → output
const through = (middle) => ({
  nodes: [node('in', 'inputNode'), middle, node('out', 'outputNode')],
  edges: edges(['in', middle.id], [middle.id, 'out']),
});
const expression = (id, key, value) => node(id, 'expressionNode', { expressions: [{ id: 'e', key, value }] });

// The sub-decision the quote loads.
export const leaf = through(expression('x', 'doubled', 'total * 2'));

// A decision that loads itself until the depth limit ends it.
export const selfLoading = (key) => through(node('sub', 'decisionNode', { key }));

// An expression that fails when evaluated.
export const failing = through(expression('calc', 'v', '1 +'));

// Two decision nodes that load this same document while its depth is under `levels`: work that
// doubles with every level from a document of a few lines, which the evaluation's budget of node
// runs and decision loads ends.
export const fanOut = (key, levels) => ({
  nodes: [
    node('in', 'inputNode'),
    node('s', 'switchNode', { hitPolicy: 'first', statements: [
      { id: 'deeper', condition: `depth < ${levels}` }, { id: 'done', condition: '' }] }),
    expression('x', 'depth', 'depth + 1'),
    node('d1', 'decisionNode', { key }),
    node('d2', 'decisionNode', { key }),
    node('out', 'outputNode'),
  ],
  edges: [
    { id: 'e1', sourceId: 'in', targetId: 's' },
    { id: 'e2', sourceId: 's', targetId: 'x', sourceHandle: 'deeper' },
    { id: 'e3', sourceId: 's', targetId: 'out', sourceHandle: 'done' },
    { id: 'e4', sourceId: 'x', targetId: 'd1' },
    { id: 'e5', sourceId: 'x', targetId: 'd2' },
    { id: 'e6', sourceId: 'd1', targetId: 'out' },
    { id: 'e7', sourceId: 'd2', targetId: 'out' },
  ],
});

// One function node between input and output.
export const functionDecision = (source) => through(node('f', 'functionNode', { source }));

const tiers = ['gold', 'silver', 'bronze'];

// A context for the quote; its numbers keep every result exact in a double.
export function quoteContext(n) {
  const lines = [];
  for (let i = 0; i <= n % 4; i += 1) lines.push({ price: 5 + ((n + i) % 20), quantity: 1 + (i % 3) });
  return { customer: { tier: tiers[n % 3], spent: (n * 37) % 2000 }, lines, n };
}

// What the quote answers for a context: null when it answers as it must, else what differs.
export function checkQuote(context, result, { withFunction = true } = {}) {
  const { tier: level, spent } = context.customer;
  const rate = level === 'gold' ? (spent >= 1000 ? 0.25 : 0.1) : level === 'silver' ? 0.05 : 0;
  const subtotal = context.lines.reduce((sum, line) => sum + line.price * line.quantity, 0);
  const total = subtotal - subtotal * rate;
  const due = total >= 50 ? total : total + 5;
  const wanted = { subtotal, total, due, doubled: total * 2, handled: level, checked: withFunction ? true : undefined };
  const got = {
    subtotal: result?.subtotal,
    total: result?.total,
    due: result?.due,
    doubled: result?.leaf?.doubled,
    handled: result?.handled,
    checked: result?.checked,
  };
  for (const key of Object.keys(wanted)) {
    const a = wanted[key];
    const b = got[key];
    const same = typeof a === 'number' ? typeof b === 'number' && Math.abs(a - b) < 1e-9 : a === b;
    if (!same) return `${key}: wanted ${JSON.stringify(a)}, got ${JSON.stringify(b)}`;
  }
  return null;
}

export const bytes = (document) => Buffer.from(JSON.stringify(document));

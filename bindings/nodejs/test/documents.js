'use strict';

// Decision documents for the engine's tests, written tersely.

function node(id, type, content = {}) {
  return { id, name: id, type, content };
}

function edges(...pairs) {
  return pairs.map(([sourceId, targetId], index) => ({ id: `e${index}`, sourceId, targetId }));
}

// input → expression (total = price * 2) → output
const doubling = {
  nodes: [
    node('in', 'inputNode'),
    node('calc', 'expressionNode', { expressions: [{ id: 'x', key: 'total', value: 'price * 2' }] }),
    node('out', 'outputNode'),
  ],
  edges: edges(['in', 'calc'], ['calc', 'out']),
};

// input → decision node (loads `key`) → output
function nesting(key) {
  return {
    nodes: [node('in', 'inputNode'), node('sub', 'decisionNode', { key }), node('out', 'outputNode')],
    edges: edges(['in', 'sub'], ['sub', 'out']),
  };
}

// input → custom node → output
function custom(config = null, kind = 'pricing') {
  return {
    nodes: [node('in', 'inputNode'), node('cu', 'customNode', { kind, config }), node('out', 'outputNode')],
    edges: edges(['in', 'cu'], ['cu', 'out']),
  };
}

// An expression that fails when evaluated.
const failing = {
  nodes: [
    node('in', 'inputNode'),
    node('calc', 'expressionNode', { expressions: [{ id: 'x', key: 'v', value: '1 +' }] }),
    node('out', 'outputNode'),
  ],
  edges: edges(['in', 'calc'], ['calc', 'out']),
};

// in → the nodes, one after another → out
function chain(...nodes) {
  const ids = ['in', ...nodes.map((each) => each.id), 'out'];
  return {
    nodes: [node('in', 'inputNode'), ...nodes, node('out', 'outputNode')],
    edges: edges(...ids.slice(1).map((id, index) => [ids[index], id])),
  };
}

// Function nodes: version 2 holds a module source, version 1 is a bare script text.
const moduleNode = (id, source, options = {}) => node(id, 'functionNode', { source, ...options });
const scriptNode = (id, script) => node(id, 'functionNode', script);

const bytes = (document) => Buffer.from(JSON.stringify(document));

module.exports = { node, edges, chain, moduleNode, scriptNode, doubling, nesting, custom, failing, bytes };

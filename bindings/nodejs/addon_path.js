'use strict';

// Where the built qel.node is found: QEL_NODE_ADDON when set, else where `npm install` puts it
// (bindings/nodejs/qel.node) or scripts/build builds it (build/release), newest first.

const fs = require('node:fs');
const path = require('node:path');

const root = path.resolve(__dirname, '..', '..');
const candidates = [
  path.join(__dirname, 'qel.node'),
  path.join(root, 'build', 'release', 'bindings', 'nodejs', 'qel.node'),
];

function addonPath() {
  if (process.env.QEL_NODE_ADDON) return path.resolve(process.env.QEL_NODE_ADDON);
  const built = candidates
    .filter((candidate) => fs.existsSync(candidate))
    .sort((a, b) => fs.statSync(b).mtimeMs - fs.statSync(a).mtimeMs);
  if (built.length === 0) {
    throw new Error(
      `qel.node is not built: run npm install (or set QEL_NODE_ADDON); looked in ${candidates.join(', ')}`,
    );
  }
  return built[0];
}

module.exports = { addonPath };

'use strict';

// What the tests load: the module as a package user does, and the binding layer's test fixture
// built beside it.

const assert = require('node:assert/strict');
const path = require('node:path');
const { addonPath } = require('../addon_path.js');

const indexPath = path.join(__dirname, '..', 'index.js');
const fixturePath = path.join(path.dirname(addonPath()), 'qel_fixture.node');

// Checks a text against what a table row expects of it: the whole `text`, or a `prefix`, a
// `suffix` or a part it `includes` (a row may give several of the last three).
function assertTextAsExpected(actual, row) {
  if (row.text !== undefined) assert.equal(actual, row.text);
  if (row.prefix !== undefined) assert.ok(actual.startsWith(row.prefix), actual);
  if (row.suffix !== undefined) assert.ok(actual.endsWith(row.suffix), actual);
  if (row.includes !== undefined) assert.ok(actual.includes(row.includes), actual);
}

module.exports = {
  assertTextAsExpected,
  qel: require(indexPath),
  fixture: require(fixturePath),
  indexPath,
  fixturePath,
};

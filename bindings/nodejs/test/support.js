'use strict';

// What the tests load: the module as a package user does, and the binding layer's test fixture
// built beside it.

const path = require('node:path');
const { addonPath } = require('../addon_path.js');

const indexPath = path.join(__dirname, '..', 'index.js');
const fixturePath = path.join(path.dirname(addonPath()), 'qel_fixture.node');

module.exports = {
  qel: require(indexPath),
  fixture: require(fixturePath),
  indexPath,
  fixturePath,
};

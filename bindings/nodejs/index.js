'use strict';

// The qel module: the native addon, loaded from where the build put it.

const { addonPath } = require('./addon_path.js');

module.exports = require(addonPath());

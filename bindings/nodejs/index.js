'use strict';

// The qel module: the native addon, loaded from where the build put it. Every export is named
// here, one assignment each, because Node.js learns the names a CommonJS module offers to
// `import { QelEngine } from 'qel'` by reading this source, not by running it.

const { addonPath } = require('./addon_path.js');

const addon = require(addonPath());

exports.overrideConfig = addon.overrideConfig;
exports.QelDecisionContent = addon.QelDecisionContent;
exports.QelDecision = addon.QelDecision;
exports.QelEngine = addon.QelEngine;
exports.evaluateExpressionSync = addon.evaluateExpressionSync;
exports.evaluateUnaryExpressionSync = addon.evaluateUnaryExpressionSync;
exports.renderTemplateSync = addon.renderTemplateSync;
exports.evaluateExpression = addon.evaluateExpression;
exports.evaluateUnaryExpression = addon.evaluateUnaryExpression;
exports.renderTemplate = addon.renderTemplate;
exports.QelEngineHandlerRequest = addon.QelEngineHandlerRequest;

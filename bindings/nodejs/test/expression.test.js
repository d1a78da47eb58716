'use strict';

// The expression and template functions: results, error texts and codes, in both forms. Every
// row runs through the synchronous form and the promise form, which must agree.

const test = require('node:test');
const assert = require('node:assert/strict');
const { qel } = require('./support.js');

const forms = {
  expression: { sync: qel.evaluateExpressionSync, promise: qel.evaluateExpression },
  unary: { sync: qel.evaluateUnaryExpressionSync, promise: qel.evaluateUnaryExpression },
  template: { sync: qel.renderTemplateSync, promise: qel.renderTemplate },
};

// args: the arguments as given (a missing context is a shorter list).
const results = [
  { name: 'sum without a context', form: 'expression', args: ['1 + 2'], value: 3 },
  { name: 'sum with a null context', form: 'expression', args: ['1 + 2', null], value: 3 },
  { name: 'sum with an undefined context', form: 'expression', args: ['1 + 2', undefined], value: 3 },
  { name: 'decimal sum', form: 'expression', args: ['0.1 + 0.2'], value: 0.3 },
  {
    name: 'context rules',
    form: 'expression',
    args: ['a * b + 10 > 50 and name == "x"', { a: 5, b: 9, name: 'x' }],
    value: true,
  },
  { name: 'strings', form: 'expression', args: ['"a" + b', { b: 'é😀' }], value: 'aé😀' },
  { name: 'null', form: 'expression', args: ['missing', {}], value: null },
  { name: 'arrays', form: 'expression', args: ['[1, "x", true, null]'], value: [1, 'x', true, null] },
  { name: '2^63 - 1 is a number', form: 'expression', args: ['9223372036854775807'], value: 9223372036854775807 },
  { name: '2^63 is a digit string', form: 'expression', args: ['9223372036854775808'], value: '9223372036854775808' },
  { name: '2^64 - 1 is a digit string', form: 'expression', args: ['18446744073709551615'], value: '18446744073709551615' },
  { name: '-2^63 is a number', form: 'expression', args: ['-9223372036854775808'], value: -9223372036854775808 },
  // Past the 64-bit ranges, the double JSON.parse reads from the same text.
  { name: '2^64 is the nearest double', form: 'expression', args: ['18446744073709551616'], value: 2 ** 64 },
  { name: 'below -2^63 is the nearest double', form: 'expression', args: ['-9223372036854775809'], value: -(2 ** 63) },
  { name: 'a context number past 64 bits goes back as it came', form: 'expression', args: ['a', { a: 1e20 }], value: 1e20 },
  { name: 'a context number past 64 bits in a template', form: 'template', args: ['{{ a * 2 }}', { a: 1e20 }], value: 2e20 },
  { name: 'fractions are the nearest double', form: 'expression', args: ['1 / 3'], value: 1 / 3 },
  { name: 'context fractions keep their shortest text', form: 'expression', args: ['a == 0.1', { a: 0.1 }], value: true },
  { name: 'context integers beyond 2^32', form: 'expression', args: ['a + 1', { a: 4294967296 }], value: 4294967297 },
  { name: 'context negative integers', form: 'expression', args: ['a - 1', { a: -2147483648 }], value: -2147483649 },
  { name: 'context exponents', form: 'expression', args: ['a * 10', { a: 1e-7 }], value: 1e-6 },
  { name: 'negative zero', form: 'expression', args: ['a', { a: -0 }], value: 0 },
  { name: 'unary true', form: 'unary', args: ['[1..10]', { $: 10 }], value: true },
  { name: 'unary false', form: 'unary', args: ['[1..10]', { $: 11 }], value: false },
  { name: 'unary with other members', form: 'unary', args: ['> limit', { $: 5, limit: 3 }], value: true },
  { name: 'template of one part keeps its kind', form: 'template', args: ['{{ a + 1 }}', { a: 1 }], value: 2 },
  {
    name: 'template of several parts is text',
    form: 'template',
    args: ['Dear {{ name }}, you owe {{ amount * 2 }}.', { name: 'Ann', amount: 1.5 }],
    value: 'Dear Ann, you owe 3.0.', // text keeps the decimal's scale
  },
  { name: 'template with a null context', form: 'template', args: ['plain', null], value: 'plain' },
];

test('results', async (t) => {
  for (const { name, form, args, value } of results) {
    await t.test(name, async () => {
      assert.deepEqual(forms[form].sync(...args), value);
      assert.deepEqual(await forms[form].promise(...args), value);
    });
  }
});

test('object results have their keys in ascending byte order', async () => {
  const expression = '{b: 1, a: {d: 2, c: 3}, "é": 4, Z: 5}';
  for (const result of [qel.evaluateExpressionSync(expression), await qel.evaluateExpression(expression)]) {
    assert.deepEqual(Object.keys(result), ['Z', 'a', 'b', 'é']);
    assert.deepEqual(Object.keys(result.a), ['c', 'd']);
  }
});

test('a result key "__proto__" is an own property, not a prototype', () => {
  const result = qel.evaluateExpressionSync('x', { x: JSON.parse('{"__proto__": {"polluted": 1}}') });
  assert.equal(Object.getPrototypeOf(result), Object.prototype);
  assert.deepEqual(Object.keys(result), ['__proto__']);
  assert.equal({}.polluted, undefined);
});

// `a = [1]; a = [a, a]; …` forty times: 41 lists, 2^40 numbers written out.
const sharedFortyTimes = 'a = [1]' + '; a = [a, a]'.repeat(40) + '; a';

const evaluationErrors = [
  {
    name: 'parser error',
    form: 'expression',
    args: ['1 +'],
    message: '{"type":"parserError","source":"Unexpected end of unary expression at (3, 3)"}',
  },
  { name: 'unary without $', form: 'unary', args: ['x', {}], message: '{"type":"missingContextReference"}' },
  { name: 'unary on null', form: 'unary', args: ['x', null], message: '{"type":"missingContextReference"}' },
  { name: 'unary on a number', form: 'unary', args: ['x', 5], message: '{"type":"missingContextReference"}' },
  { name: 'unary on an array', form: 'unary', args: ['x', [1]], message: '{"type":"missingContextReference"}' },
  {
    name: 'stray closing pair',
    form: 'template',
    args: ['{{ a }} }}', { a: 1 }],
    message: '{"type":"templateParserError","value":"closeBracket"}',
  },
  {
    name: 'opening pair inside a part',
    form: 'template',
    args: ['{{ a {{ b }}', { a: 1 }],
    message: '{"type":"templateParserError","value":"openBracket"}',
  },
  {
    name: 'results nesting deeper than values may',
    form: 'expression',
    args: ['['.repeat(200) + ']'.repeat(200)],
    message: 'Result nests deeper than 127 levels',
  },
  {
    name: 'a result sharing one list at every level',
    form: 'expression',
    args: [sharedFortyTimes, {}],
    message: '{"type":"resultTooLarge"}',
  },
  {
    name: 'a template rendering such a result',
    form: 'template',
    args: [`x {{ ${sharedFortyTimes} }}`, {}],
    message: '{"type":"resultTooLarge"}',
  },
];

test('evaluation errors: thrown by the sync form, rejected by the promise form', async (t) => {
  for (const { name, form, args, message } of evaluationErrors) {
    await t.test(name, async () => {
      const expected = { code: 'GenericFailure', message };
      assert.throws(() => forms[form].sync(...args), expected);
      const promise = forms[form].promise(...args);
      assert.ok(promise instanceof Promise);
      await assert.rejects(promise, expected);
    });
  }
});

test('error messages of expression errors are JSON with "type" first', async () => {
  const failing = ['1 +', '(', 'a ||| b', '"unterminated', 'upper(1, 2, 3)', 'date("x")'];
  for (const expression of failing) {
    assert.throws(
      () => qel.evaluateExpressionSync(expression),
      (error) => {
        const parsed = JSON.parse(error.message);
        assert.equal(Object.keys(parsed)[0], 'type');
        assert.equal(typeof parsed.source, 'string');
        return error.code === 'GenericFailure';
      },
      expression,
    );
  }
});

const argumentErrors = [
  { name: 'expression not a string', form: 'expression', args: [42], code: 'StringExpected', message: 'Expected a string, received number' },
  { name: 'no expression', form: 'expression', args: [], code: 'StringExpected', message: 'Expected a string, received undefined' },
  { name: 'expression null', form: 'unary', args: [null, {}], code: 'StringExpected', message: 'Expected a string, received null' },
  { name: 'template an object', form: 'template', args: [{}, {}], code: 'StringExpected', message: 'Expected a string, received object' },
  { name: 'template an array', form: 'template', args: [['x'], {}], code: 'StringExpected', message: 'Expected a string, received array' },
  { name: 'unary without a context', form: 'unary', args: ['x'], code: 'InvalidArg', message: 'Cannot convert undefined into a JSON value' },
  { name: 'unary with undefined', form: 'unary', args: ['x', undefined], code: 'InvalidArg', message: 'Cannot convert undefined into a JSON value' },
  { name: 'template without a context', form: 'template', args: ['x'], code: 'InvalidArg', message: 'Cannot convert undefined into a JSON value' },
  { name: 'NaN', form: 'expression', args: ['a', { a: NaN }], code: 'InvalidArg', message: 'Cannot convert NaN into a JSON value' },
  { name: 'Infinity', form: 'expression', args: ['a', { a: Infinity }], code: 'InvalidArg', message: 'Cannot convert Infinity into a JSON value' },
  { name: '-Infinity', form: 'unary', args: ['> 1', { $: -Infinity }], code: 'InvalidArg', message: 'Cannot convert -Infinity into a JSON value' },
];

test('argument errors are thrown at once by both forms, and no promise is made', () => {
  for (const { name, form, args, code, message } of argumentErrors) {
    assert.throws(() => forms[form].sync(...args), { code, message }, name);
    assert.throws(() => forms[form].promise(...args), { code, message }, name);
  }
});

test('a context number outside the decimal range', async () => {
  // The synchronous form reports the conversion; the promise form's work ends without an outcome.
  for (const [form, args] of [
    ['expression', ['a', { a: 1e30 }]],
    ['unary', ['> 1', { $: 1e30 }]],
    ['template', ['{{ a }}', { a: [1, -1e30] }]],
  ]) {
    assert.throws(() => forms[form].sync(...args), {
      code: 'GenericFailure',
      message: 'Failed to convert the context: invalid number',
    });
    await assert.rejects(forms[form].promise(...args), { code: 'GenericFailure', message: 'Hook timed out' });
  }
});

test('results too large to convert fail without holding on to the threads', async () => {
  const refusals = await Promise.allSettled(
    Array.from({ length: 64 }, () => qel.evaluateExpression(sharedFortyTimes, {})),
  );
  for (const outcome of refusals) {
    assert.equal(outcome.status, 'rejected');
    assert.equal(outcome.reason.message, '{"type":"resultTooLarge"}');
  }
  assert.equal(await qel.evaluateExpression('1 + 1'), 2);
});

test('many promises at once settle independently', async () => {
  const count = 200;
  const settled = await Promise.allSettled(
    Array.from({ length: count }, (_, i) =>
      i % 3 === 0 ? qel.evaluateExpression('1 +') : qel.evaluateExpression('a * 2', { a: i }),
    ),
  );
  settled.forEach((outcome, i) => {
    if (i % 3 === 0) {
      assert.equal(outcome.status, 'rejected');
      assert.equal(outcome.reason.code, 'GenericFailure');
    } else {
      assert.deepEqual(outcome, { status: 'fulfilled', value: i * 2 });
    }
  });
});

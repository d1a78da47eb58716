'use strict';

// The exported surface and the binding layer's registration machinery: classes recorded in two
// steps, property order and attributes, private constructors, native construction, tagged
// unwrapping, and the errors every failure becomes.

const test = require('node:test');
const assert = require('node:assert/strict');
const { qel, fixture, indexPath } = require('./support.js');

test('the module exports its classes and its functions', () => {
  assert.deepEqual(Object.keys(qel).sort(), [
    'QelDecision',
    'QelDecisionContent',
    'QelEngine',
    'QelEngineHandlerRequest',
    'evaluateExpression',
    'evaluateExpressionSync',
    'evaluateUnaryExpression',
    'evaluateUnaryExpressionSync',
    'overrideConfig',
    'renderTemplate',
    'renderTemplateSync',
  ]);
  for (const [name, value] of Object.entries(qel)) {
    assert.equal(typeof value, 'function', name);
    assert.equal(value.name, name);
  }
});

test('an ES module imports every export by name', async () => {
  const { addonPath } = require('../addon_path.js');
  const named = Object.keys(await import(indexPath)).filter((name) => name !== 'default');
  assert.deepEqual(named.sort(), Object.keys(require(addonPath())).sort());
});

test('private constructors refuse JavaScript callers, with or without arguments', () => {
  const calls = [
    () => new fixture.FixturePrivate(),
    () => new fixture.FixturePrivate('a', 1, {}),
    () => Reflect.construct(fixture.FixturePrivate, []),
  ];
  for (const call of calls) {
    assert.throws(call, (error) => {
      assert.ok(error instanceof Error);
      assert.equal(error.code, 'GenericFailure');
      assert.equal(error.message, 'Private constructor');
      return true;
    });
  }
});

test('instances made natively belong to their class although its constructor is private', () => {
  const made = fixture.makePrivate('first');
  assert.ok(made instanceof fixture.FixturePrivate);
  assert.equal(made.label, 'first');
  made.label = 'second';
  assert.equal(made.describe(), 'private second');
  // The flag is cleared again after native construction.
  assert.throws(() => new fixture.FixturePrivate(), { message: 'Private constructor' });
});

test('class properties keep their recording order, merged across records', () => {
  const cases = [
    // Accessors first (recorded with the type), then the members.
    { cls: fixture.FixturePrivate, keys: ['label', 'describe'] },
    { cls: fixture.FixturePublic, keys: ['first', 'second', 'third'] },
  ];
  for (const { cls, keys } of cases) {
    assert.deepEqual(Object.keys(cls.prototype), keys, cls.name);
    assert.equal(cls.name, cls === fixture.FixturePrivate ? 'FixturePrivate' : 'FixturePublic');
  }
});

test('every property is writable, enumerable and configurable, and none is static', () => {
  for (const cls of [fixture.FixturePrivate, fixture.FixturePublic]) {
    for (const key of Object.keys(cls.prototype)) {
      const descriptor = Object.getOwnPropertyDescriptor(cls.prototype, key);
      assert.equal(descriptor.enumerable, true, key);
      assert.equal(descriptor.configurable, true, key);
      if ('value' in descriptor) assert.equal(descriptor.writable, true, key);
      assert.equal(Object.hasOwn(cls, key), false, key);
    }
  }
  const { prototype } = fixture.FixturePublic;
  const original = prototype.first;
  prototype.first = () => 'replaced';
  assert.equal(new fixture.FixturePublic().first(), 'replaced');
  delete prototype.first;
  assert.equal('first' in new fixture.FixturePublic(), false);
  prototype.first = original;
});

test('unwrapping refuses objects that are not instances of the class', () => {
  const getter = Object.getOwnPropertyDescriptor(fixture.FixturePrivate.prototype, 'label').get;
  const foreign = [{}, new fixture.FixturePublic(), Object.create(fixture.FixturePrivate.prototype)];
  for (const self of foreign) {
    assert.throws(() => getter.call(self), {
      code: 'InvalidArg',
      message: 'Failed to get an exclusive reference of `FixturePrivate` from the JavaScript value',
    });
  }
});

test('instances handed to the module are found by instanceof, then unwrapped', () => {
  assert.equal(fixture.labelOf(fixture.makePrivate('made'), 'FixturePrivate'), 'made');
  const cases = [
    [{}, 'FixturePrivate', 'Value is not instanceof class `FixturePrivate`'],
    [new fixture.FixturePublic(), 'FixturePrivate', 'Value is not instanceof class `FixturePrivate`'],
    [42, 'FixturePrivate', 'Value is not instanceof class `FixturePrivate`'],
    [fixture.makePrivate('x'), 'NoSuchClass', 'Failed to get constructor of class `NoSuchClass`'],
    // Passes instanceof but holds no native object.
    [Object.create(fixture.FixturePrivate.prototype), 'FixturePrivate',
      'Failed to get an exclusive reference of `FixturePrivate` from the JavaScript value'],
  ];
  for (const [value, className, message] of cases) {
    assert.throws(() => fixture.labelOf(value, className), { code: 'InvalidArg', message });
  }
});

test('own errors carry their cause chain in the message', () => {
  const cases = [
    { text: 'Private constructor', causes: [], message: 'Private constructor' },
    {
      text: 'Failed to find decision with key = a',
      causes: ['Loader did not find item with key a'],
      message:
        'Failed to find decision with key = a\n\nCaused by:\n    Loader did not find item with key a',
    },
    {
      text: 'Failed to find decision with key = k',
      causes: ['Loader failed internally on key k: gone.', 'gone\nfor good'],
      message:
        'Failed to find decision with key = k\n\nCaused by:\n' +
        '    0: Loader failed internally on key k: gone.\n' +
        '    1: gone\n       for good',
    },
  ];
  for (const { text, causes, message } of cases) {
    assert.throws(() => fixture.throwOwnError(text, causes), { code: 'GenericFailure', message });
  }
});

test('the status of a failure becomes the code of its error', () => {
  const cases = [
    [1, 'InvalidArg'],
    [2, 'ObjectExpected'],
    [3, 'StringExpected'],
    [9, 'GenericFailure'],
    [11, 'Cancelled'],
    [16, 'Closing'],
    [22, 'NoExternalBuffersAllowed'],
    [23, 'Unknown'],
    [1024, 'Unknown'],
  ];
  for (const [status, code] of cases) {
    assert.throws(() => fixture.throwStatus(status, 'm'), { code, message: 'm' });
  }
});

test('an exception a callback left pending wins over the module error', () => {
  const thrown = new TypeError('from the callback');
  assert.throws(
    () =>
      fixture.throwAfterCalling(() => {
        throw thrown;
      }),
    (error) => error === thrown,
  );
  // Not only error objects: whatever was thrown is rethrown as it is.
  assert.throws(
    () =>
      fixture.throwAfterCalling(() => {
        throw 'a string';
      }),
    (error) => error === 'a string',
  );
  assert.throws(() => fixture.throwAfterCalling(() => {}), {
    code: 'GenericFailure',
    message: "the module's own error",
  });
});

test('a promise task settles once, whatever way its work ends', async () => {
  assert.deepEqual(await fixture.settleWith('value', { a: [1, 'x'] }), { a: [1, 'x'] });
  await assert.rejects(fixture.settleWith('error'), { code: 'InvalidArg', message: 'refused' });
  for (const kind of ['throw', 'none']) {
    await assert.rejects(fixture.settleWith(kind), {
      code: 'GenericFailure',
      message: 'Hook timed out',
    });
  }
});

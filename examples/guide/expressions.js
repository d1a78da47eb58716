// The expression language on its own: full expressions, unary tests of "$", and templates.
const assert = require('node:assert/strict');
const { evaluateExpression, evaluateExpressionSync, evaluateUnaryExpressionSync, renderTemplateSync } = require('qel');

const order = { customer: { tier: 'gold' }, lines: [{ price: 19.99, quantity: 3 }, { price: 0.35, quantity: 10 }] };

// Numbers are exact decimals; "#" is the current element inside map, filter, some, all, count, ...
assert.equal(evaluateExpressionSync('0.1 + 0.2'), 0.3);
assert.equal(evaluateExpressionSync('sum(map(lines, #.price * #.quantity))', order), 63.47);
assert.deepEqual(evaluateExpressionSync('filter(lines, #.quantity > 5)', order), [{ price: 0.35, quantity: 10 }]);
assert.equal(evaluateExpressionSync("customer.tier == 'gold' ? 0.1 : 0", order), 0.1);
// Texts are quoted with ' or " (no escapes: put one quote inside the other); a bare word is a name.
assert.equal(evaluateExpressionSync(`"it's " + upper('ok')`), "it's OK");
assert.equal(evaluateExpressionSync('missing ?? "none"', order), 'none');
assert.equal(evaluateExpressionSync('d("2024-01-31").add("1M").format("%Y-%m-%d")'), '2024-02-29');

// A unary test is a condition on "$", as in a decision table's input cell.
const test = (cell, value) => evaluateUnaryExpressionSync(cell, { $: value });
assert.equal(test('> 5', 7), true);
assert.equal(test('[1..10)', 10), false); // intervals: [ ] include the end, ( ) exclude it
assert.equal(test('(0.8..0.95]', 0.95), true);
assert.equal(test("'gold', 'silver'", 'silver'), true); // "," means or
assert.equal(test('not in [1, 2]', 3), true);
assert.equal(test('$ >= 1 and $ <= 2', 1.5), true);
assert.equal(test('gold', 'gold'), false); // gold is a name (null here), not the text 'gold'

// Templates: each {{ }} is an expression; a template of one part keeps the value's type.
// A number's text keeps its decimal places: 4.5 * 2 is 9.0.
assert.equal(renderTemplateSync('Dear {{ name }}, you owe {{ due * 2 }}.', { name: 'Ada', due: 4.5 }), 'Dear Ada, you owe 9.0.');
assert.equal(renderTemplateSync('{{ due }}', { due: 4.5 }), 4.5);

// Each function has a promise form, which may evaluate off the JavaScript thread.
evaluateExpression('len(lines)', order).then((count) => {
  assert.equal(count, 2);
  console.log('expressions: ok');
});

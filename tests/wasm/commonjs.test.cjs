// The npm package `sqltables` through require(): the same calls as the ES
// module's.
const assert = require('node:assert/strict');
const { join } = require('node:path');
const { test } = require('node:test');

const sqltables = require(join(process.env.SQLTABLES_NPM, 'sqltables.cjs'));

test('require() gives the same calls', async () => {
  assert.deepEqual(Object.keys(sqltables).sort(), ['getTables', 'init', 'references', 'tables']);
  await sqltables.init();
  assert.deepEqual(sqltables.tables('select * from orders o join customers c on o.cid = c.id'),
                   ['orders o', 'customers c']);
  const found = sqltables.references('insert into r.daily select * from s.orders o');
  assert.deepEqual(found.references.map((r) => [r.role, r.name, r.alias]),
                   [['write', 'r.daily', null], ['read', 's.orders', 'o']]);
});

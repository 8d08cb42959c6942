// The npm package `sqltables` as an ES module: loading, the answers against
// the command-line tool's on the corpus, UTF-16 offsets, and inputs that
// must neither throw nor abort.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

const npm = process.env.SQLTABLES_NPM;
const gettables = process.env.SQLTABLES_GETTABLES;
const corpus = process.env.SQLTABLES_CORPUS;
const sqltables = await import(join(npm, 'sqltables.mjs'));

test('calls before init() say what to do', () => {
  assert.throws(() => sqltables.tables('select 1'), /await init\(\) first/);
});

test('init() loads once', async () => {
  const first = sqltables.init();
  assert.equal(sqltables.init(), first);
  await first;
  assert.deepEqual(sqltables.tables('select * from a, (select * from b, c) x'),
                   ['a', 'x', '//{b c}=x']);
});

test('the corpus gives the command-line tool\'s answers, byte for byte', async () => {
  await sqltables.init();
  const files = readdirSync(corpus).filter((name) => name.endsWith('.sql')).sort();
  assert.ok(files.length > 100);
  for (const name of files) {
    const path = join(corpus, name);
    const bytes = new Uint8Array(readFileSync(path));
    const raw = execFileSync(gettables, ['--raw', path]);
    assert.deepEqual(Buffer.from(sqltables.getTables(bytes)), raw, name);
    const all = JSON.parse(execFileSync(gettables, ['--all', '--json', path]).toString());
    delete all.input;
    assert.deepEqual(sqltables.references(bytes), all, name);
  }
});

test('the sample statement gives its 13 lines, 107 characters', async () => {
  await sqltables.init();
  const sample = readFileSync(new URL('../../examples/sample.sql', import.meta.url), 'utf8');
  const list = sqltables.getTables(sample);
  assert.equal(list.length, 107);
  assert.deepEqual(sqltables.tables(sample), ['"T1.alfa"', 't2.beta A', 'T3', 'T4', 'T5', 'T6 B',
    'T7 C', 'T8 D', 'T9 Z', 'T10', "'c:\\db\\a.dbf' T11", '//{R E KK}=T3', '//P F=T4']);
});

// The truth statements, where the project's truth set is at hand: the
// package's references are those of gettables --all --json, record by
// record, offsets converted for strings.
test('the truth statements give the command-line tool\'s references', async (t) => {
  const truth = new URL('../../../shared/truth/cases.jsonl', import.meta.url);
  if (!existsSync(truth)) return t.skip('no truth set beside the repository');
  await sqltables.init();
  const cases = readFileSync(truth, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l).sql);
  const lines = execFileSync(gettables, ['--all', '--json', '-0'],
    { input: cases.map((sql) => sql + '\0').join(''), maxBuffer: 1 << 28 }).toString().trim().split('\n');
  assert.equal(lines.length, cases.length);
  cases.forEach((sql, i) => {
    const expected = JSON.parse(lines[i]);
    delete expected.input;
    delete expected.record;
    assert.deepEqual(sqltables.references(new TextEncoder().encode(sql)), expected, sql);
    const found = sqltables.references(sql);
    assert.deepEqual(found.references.map((r) => [r.role, r.kind, r.name, r.alias, r.clause]),
                     expected.references.map((r) => [r.role, r.kind, r.name, r.alias, r.clause]), sql);
  });
});

// Qualified names with each option, as gettables --all --json gives them
// with the same options; unknown dialects and folds are RangeErrors.
test('options qualify names as the command-line tool does', async () => {
  await sqltables.init();
  const cases = [
    [{ dialect: 'postgres', schema: 'public' },
     ['--dialect', 'postgres', '--schema', 'public'],
     'select * from Orders o join "Orders" x using (id); create temp table t as select 1; select * from t'],
    [{ dialect: 'Snowflake', database: 'shop', schema: 'raw', fold: 'lower' },
     ['--dialect', 'snowflake', '--database', 'shop', '--schema', 'raw', '--fold', 'lower'],
     'use database mart; select * from t, "Ab".c, identifier(\'x.y\')'],
    [{ dialect: 'tsql', database: 'Sälës' }, ['--dialect', 'tsql', '--database', 'Sälës'],
     'select * from [Order Details] d join ..Customers c on d.c = c.id'],
  ];
  for (const [options, args, sql] of cases) {
    const expected = JSON.parse(execFileSync(gettables, ['--all', '--json', ...args], { input: sql }).toString());
    delete expected.input;
    assert.deepEqual(sqltables.references(new TextEncoder().encode(sql), options), expected, sql);
    assert.deepEqual(sqltables.references(sql, options).references.map((r) => r.qualified),
                     expected.references.map((r) => r.qualified), sql);
  }
  assert.deepEqual(sqltables.references('select * from Orders', { dialect: 'postgres', schema: 'public' })
    .references[0].qualified, ['public', 'orders']);
  assert.throws(() => sqltables.references('select 1', { dialect: 'nope' }),
                (e) => e instanceof RangeError && /known: generic, postgres/.test(e.message));
  assert.throws(() => sqltables.references('select 1', { fold: 'nope' }),
                (e) => e instanceof RangeError && /known: lower, upper, written/.test(e.message));
  for (const wrong of [{ dialect: 1 }, { database: 2 }, { schema: [] }, { fold: true }, 'postgres']) {
    assert.throws(() => sqltables.references('select 1', wrong), TypeError);
  }
});

test('a string\'s offsets count UTF-16 code units', async () => {
  await sqltables.init();
  const sql = 'select * from "é".t, 😀x join [a b] on 1; insert into ÿ select 1';
  const found = sqltables.references(sql);
  assert.deepEqual(found.references.map((r) => sql.slice(r.offset, r.offset + r.length)),
                   ['"é".t', '😀x', '[a b]', 'ÿ']);
  assert.deepEqual(found.statements.map((s) => sql.slice(s.offset, s.offset + s.length)),
                   ['select * from "é".t, 😀x join [a b] on 1', 'insert into ÿ select 1']);
  const bytes = new TextEncoder().encode(sql);
  const r = sqltables.references(bytes).references[1];
  assert.equal(new TextDecoder().decode(bytes.slice(r.offset, r.offset + r.length)), '😀x');
});

// A string's answer as its UTF-8's answer gives it: byte offsets turned
// into UTF-16 ones.
function viaBytes(sql, options) {
  const found = sqltables.references(new TextEncoder().encode(sql), options);
  const units = new Map();
  for (let u = 0, b = 0; u <= sql.length; ) {
    units.set(b, u);
    const c = sql.charCodeAt(u);
    const pair = c >= 0xd800 && c < 0xdc00 && (sql.charCodeAt(u + 1) & 0xfc00) === 0xdc00;
    b += c < 0x80 ? 1 : c < 0x800 ? 2 : pair ? 4 : 3;
    u += pair ? 2 : 1;
  }
  const at = (b) => units.get(b);
  const span = (x) => { const begin = at(x.offset); x.length = at(x.offset + x.length) - begin; x.offset = begin; };
  for (const s of found.statements) { span(s); for (const c of s.ctes) c.offset = at(c.offset); }
  for (const r of found.references) span(r);
  for (const d of found.diagnostics) d.offset = at(d.offset);
  return found;
}

const kOptions = [undefined, { dialect: 'snowflake', database: 'Db', schema: 'Sc', fold: 'lower' },
                  { dialect: 'tsql', database: 'Sälës', schema: 'dbo' }];

// ASCII strings take their texts as slices of themselves and the fixed
// texts from the kept list; others decode them: every field must agree
// with the bytes' answer.
test('a string\'s references are its UTF-8\'s, offsets counted in UTF-16', async () => {
  await sqltables.init();
  const scripts = readdirSync(corpus).filter((n) => n.endsWith('.sql'))
    .map((n) => readFileSync(join(corpus, n), 'utf8'));
  scripts.push('with c as (select 1) select * from c, "A"."b".t x; use database m; select * from t@l',
               'select * from \ud800 t, 😀.x, "é"."f"', 'select * from t\0x');
  for (const sql of scripts) {
    for (const options of kOptions) assert.deepEqual(sqltables.references(sql, options), viaBytes(sql, options), sql);
  }
});

// A string is encoded into room of 64 KB kept across calls when three
// bytes a unit and the options' bytes fit (21,844 units with these), through
// a view that must be made again once the module's memory grows.
test('scripts at the kept room\'s limit, before and after the memory grows', async () => {
  await sqltables.init();
  const options = kOptions[1];
  const sized = (units) => {
    const head = 'select * from a.b x join "C"."d" on 1; ';
    const sql = head + 'select ' + 'x'.repeat(units - head.length - 16) + ' from z.t';
    assert.equal(sql.length, units);
    return sql;
  };
  const scripts = [21844, 21845].map(sized);
  const before = scripts.map((sql) => sqltables.references(sql, options));
  sqltables.references('select a from t1 join t2 on t1.k = t2.k;\n'.repeat(1_000_000));
  scripts.forEach((sql, i) => {
    assert.deepEqual(sqltables.references(sql, options), before[i]);
    assert.deepEqual(before[i], viaBytes(sql, options));
  });
});

test('a U+FEFF that begins a text is kept, and the texts after it stay whole', async () => {
  await sqltables.init();
  const found = sqltables.references('with \uFEFFa as (select * from t) select * from \uFEFFa');
  assert.deepEqual(found.statements[0].ctes.map((c) => c.name), ['\uFEFFa']);
  assert.deepEqual(found.references.map((r) => [r.role, r.kind, r.name]),
                   [['read', 'table', 't'], ['read', 'cte', '\uFEFFa']]);
  assert.deepEqual(sqltables.tables('select * from \uFEFFt'), ['\uFEFFt']);
});

test('a string gives text, bytes give bytes, anything else is a TypeError', async () => {
  await sqltables.init();
  assert.equal(sqltables.getTables('select * from t'), 't\r\n');
  assert.deepEqual(sqltables.getTables(new TextEncoder().encode('select * from t')),
                   new Uint8Array([116, 13, 10]));
  // A limit that falls inside a character of a string falls before it.
  const cut = 'select * from a b ' + 'x'.repeat(254);
  assert.equal(sqltables.getTables(cut + 'é'), sqltables.getTables(cut));
  for (const wrong of [undefined, null, 42, {}, ['select 1'], new ArrayBuffer(4)]) {
    assert.throws(() => sqltables.tables(wrong), TypeError);
    assert.throws(() => sqltables.references(wrong), TypeError);
  }
});

test('no text makes it throw or abort', async () => {
  await sqltables.init();
  const odd = ['', '\0', 'select * from \ud800 t', '\udfff\ud800', '('.repeat(100000),
               'select * from ' + '(select * from '.repeat(3000) + 't',
               "select 'unclosed", 'select * from t' + '\u0000x'.repeat(1000)];
  for (const sql of odd) {
    assert.equal(typeof sqltables.getTables(sql), 'string');
    assert.ok(Array.isArray(sqltables.references(sql).references));
  }
  const big = 'select a, b from t1 join t2 on t1.k = t2.k;\n'.repeat(2_500_000);  // 110 MB
  assert.equal(sqltables.references(big).statements.length, 2_500_000);
  assert.equal(sqltables.getTables(big).length > 0, true);
});

// The npm package against the JavaScript SQL parsers, side by side in one
// Node.js process on bench/corpus (CR LF line ends): our tables() and
// references(), node-sql-parser's tableList, sqlparser-ts (the Rust
// sqlparser as WebAssembly) and libpg-query (the PostgreSQL parser as
// WebAssembly), each listing the tables its own way, with the statements
// each refuses. Each figure is the median of PASSES samples, a sample being
// as many passes over the corpus as fill SAMPLE_MS, divided by their number.
//
//   node bench/js/compare.mjs PACKAGE_DIR [PEERS_DIR]
import { readdirSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import os from 'node:os';

const [packageDir, peersDir = 'build/bench-js'] = process.argv.slice(2);
// Every engine runs WARMUP passes and for WARMUP_MS at least first, so
// that each is timed as a long-running program runs it, its code compiled
// and warm: a count alone leaves a fast engine's WebAssembly still in
// its first, unoptimised tier when it is timed.
const passes = Number(process.env.PASSES ?? 21);
const warmup = Number(process.env.WARMUP ?? 30);
const warmupMs = Number(process.env.WARMUP_MS ?? 1000);
const sampleMs = Number(process.env.SAMPLE_MS ?? 20);
const corpus = resolve(new URL('../corpus', import.meta.url).pathname);
const statements = readdirSync(corpus).filter((f) => f.endsWith('.sql')).sort()
  .map((f) => readFileSync(join(corpus, f), 'latin1').replace(/\r?\n/g, '\r\n'));

const ours = await import(resolve(packageDir, 'sqltables.mjs'));
await ours.init();
const require = createRequire(resolve(peersDir, 'package.json'));
const { Parser } = require('node-sql-parser');
const sqlparser = await import(require.resolve('@guanmingchiu/sqlparser-ts'));
await sqlparser.init();
const pg = await import(require.resolve('libpg-query'));
await pg.loadModule();

// The table names a tree holds, for the parsers that give one.
function collect(node, key, name, out) {
  if (Array.isArray(node)) {
    for (const item of node) collect(item, key, name, out);
  } else if (node !== null && typeof node === 'object') {
    for (const [k, v] of Object.entries(node)) {
      if (k === key && v !== null && typeof v === 'object') out.push(name(v));
      collect(v, key, name, out);
    }
  }
  return out;
}

const engines = {
  'sqltables references()': (sql) => ours.references(sql).references.filter((r) => r.kind === 'table'),
  'sqltables tables()': (sql) => ours.tables(sql),
  'node-sql-parser tableList': (sql) => new Parser().tableList(sql),
  'sqlparser-ts parse + walk': (sql) =>
    collect(sqlparser.parse(sql, 'generic'), 'Table', (t) => JSON.stringify(t.name), []),
  'libpg-query parseSync + walk': (sql) =>
    collect(pg.parseSync(sql), 'RangeVar', (r) => r.relname, []),
};

function pass(engine) {
  let refused = 0;
  for (const sql of statements) {
    try {
      engine(sql);
    } catch {
      refused += 1;
    }
  }
  return refused;
}

const now = () => Number(process.hrtime.bigint()) / 1e6;

// Warms each engine and finds the passes a sample of it takes, from the
// median of three timed passes (so one slow pass does not decide it).
const runs = Object.entries(engines).map(([name, engine]) => {
  const warmupStart = now();
  const refused = pass(engine);
  for (let i = 1; i < warmup || now() - warmupStart < warmupMs; ++i) pass(engine);
  const three = [0, 1, 2].map(() => {
    const start = now();
    pass(engine);
    return now() - start;
  }).sort((a, b) => a - b);
  const repeat = Math.max(1, Math.ceil(sampleMs / Math.max(three[1], 1e-3)));
  return { name, engine, refused, repeat, times: [] };
});
// The engines' samples are taken in turn, each round starting with the
// next engine: none is timed always first on a fresh heap, or always
// last after the others' garbage.
for (let i = 0; i < passes; ++i) {
  for (let k = 0; k < runs.length; ++k) {
    const run = runs[(i + k) % runs.length];
    const start = now();
    for (let r = 0; r < run.repeat; ++r) pass(run.engine);
    run.times.push((now() - start) / run.repeat);
  }
}

console.log(`machine: ${os.cpus()[0].model}, ${os.cpus().length} processors; Node.js ${process.version};` +
            ` ${statements.length} statements; each engine warmed by ${warmup} passes and ${warmupMs} ms,` +
            ` then the median of ${passes} samples taken in turn, a sample as many passes as fill` +
            ` ${sampleMs} ms (one pass of an engine slower than that)`);
console.log('| engine | whole corpus | statements refused | vs sqltables references() |');
console.log('| --- | ---: | ---: | ---: |');
let base = null;
for (const { name, refused, times } of runs) {
  times.sort((a, b) => a - b);
  const median = times[Math.floor(passes / 2)];
  base ??= median;
  console.log(`| ${name} | ${median.toFixed(2)} ms | ${refused} | ${(median / base).toFixed(1)} x |`);
}

// Times node-sql-parser (npm) on every statement of a corpus: parse into a
// tree, list the tables. Same output as peer_timer.
const fs = require("fs");
const path = require("path");
const { Parser } = require("node-sql-parser");

const parser = new Parser();

function run(text) {
  try {
    return [true, parser.tableList(text).join(";")];
  } catch (e) {
    return [false, ""];  // a statement it cannot parse
  }
}

function medianNs(text, runs) {
  const times = [];
  for (let i = 0; i < runs; ++i) {
    const start = process.hrtime.bigint();
    run(text);
    times.push(Number(process.hrtime.bigint() - start));
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(runs / 2)];
}

const dir = process.argv[2];
const texts = fs.readdirSync(dir).filter((f) => f.endsWith(".sql")).sort()
  .map((f) => [f, fs.readFileSync(path.join(dir, f), "latin1").replace(/\n/g, "\r\n")]);
for (let warm = 0; warm < 2; ++warm) texts.forEach(([, t]) => run(t));
for (const [name, text] of texts) {
  const [ok, names] = run(text);
  console.log(`${name}\t${medianNs(text, 11)}\t${ok ? 1 : 0}\t${names}`);
}
const passes = [];
for (let i = 0; i < 5; ++i) {
  const start = process.hrtime.bigint();
  texts.forEach(([, t]) => run(t));
  passes.push(Number(process.hrtime.bigint() - start));
}
passes.sort((a, b) => a - b);
console.log(`total\t${passes[2]}`);

// The web page in a real browser: Debian's Chromium, driven by Playwright,
// on the page served from localhost by this test itself.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, test } from 'node:test';

const site = process.env.SQLTABLES_WEB;
const { chromium } = await import(process.env.SQLTABLES_PLAYWRIGHT);
const types = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript',
                '.css': 'text/css', '.json': 'application/json' };

let server;
let browser;
let address;

before(async () => {
  server = createServer(async (request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    try {
      const body = await readFile(join(site, path === '/' ? 'index.html' : path));
      response.writeHead(200, { 'content-type': types[extname(path)] ?? 'text/html' });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  address = `http://127.0.0.1:${server.address().port}/`;
  browser = await chromium.launch({
    executablePath: process.env.SQLTABLES_CHROMIUM,
    args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
           '--disable-sync', '--no-first-run'],
  });
});

after(async () => {
  await browser?.close();
  server?.close();
});

async function openPage() {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(address);
  await page.waitForSelector('#Button7:not([disabled])');
  return { page, errors };
}

test('the sample statement gives the window\'s table list', async () => {
  const { page, errors } = await openPage();
  await page.click('#Button7');
  assert.equal(await page.inputValue('#Memo1'),
               '"T1.alfa"\nt2.beta A\nT3\nT4\nT5\nT6 B\nT7 C\nT8 D\nT9 Z\nT10\n' +
               "'c:\\db\\a.dbf' T11\n//{R E KK}=T3\n//P F=T4\n");
  // The window's two contact texts, by their names there.
  assert.equal(await page.textContent('#Label1'), 'support@sqltables.org');
  assert.equal(await page.textContent('#Label2'), 'www.sqltables.org');
  assert.deepEqual(errors, []);
  await page.close();
});

test('the page works opened from its file, with no server', async () => {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(pathToFileURL(join(site, 'index.html')).href);
  await page.waitForSelector('#Button7:not([disabled])');
  await page.click('#Button7');
  assert.match(await page.inputValue('#Memo1'), /^"T1\.alfa"\nt2\.beta A\n/);
  await page.waitForSelector('#references tbody tr');
  assert.deepEqual(errors, []);
  await page.close();
});

test('Ctrl+Enter extracts, and every reference is listed', async () => {
  const { page } = await openPage();
  await page.fill('#Memo2', 'insert into r.daily select * from s.orders o\nwhere x in (select y from t)');
  await page.press('#Memo2', 'Control+Enter');
  await page.waitForSelector('#references tbody tr');
  const rows = await page.$$eval('#references tbody tr',
    (trs) => trs.map((tr) => [...tr.cells].map((td) => td.textContent).slice(1, 5)));
  assert.deepEqual(rows, [['write', 'table', 'r.daily', ''], ['read', 'table', 's.orders', 'o'],
                          ['read', 'table', 't', '']]);
  await page.close();
});

test('a dialect and defaults qualify the names listed, at once', async () => {
  const { page, errors } = await openPage();
  await page.fill('#Memo2', 'select * from Orders o join "Orders" x using (id); create temp table t (a int)');
  await page.click('#Button7');
  const qualified = () => page.$$eval('#references tbody tr', (trs) => trs.map((tr) => tr.cells[7].textContent));
  assert.deepEqual(await qualified(), ['Orders', 'Orders', 't (temporary)']);
  await page.selectOption('#dialect', 'postgres');
  await page.fill('#schema', 'public');
  assert.deepEqual(await qualified(), ['public.orders', 'public.Orders', 'pg_temp.t (temporary)']);
  assert.deepEqual(errors, []);
  await page.close();
});

test('"repeat 1000" reports its time in a modal dialog, as the window does', async () => {
  const { page } = await openPage();
  await page.click('#Button8');
  assert.equal(await page.$eval('#message', (d) => d.open && d.matches(':modal')), true);
  assert.match(await page.textContent('#message-text'), /^1000 x GetTables - time:\d\d:\d\d\.\d\d\d$/);
  assert.notEqual(await page.inputValue('#Memo1'), '');
  await page.click('#message button');
  assert.equal(await page.$eval('#message', (d) => d.open), false);
  await page.close();
});

test('every reference is marked where it stands, coloured by its role', async () => {
  const { page } = await openPage();
  const script = 'with c as (select * from src) insert into dst select * from c;\n' +
                 'drop table old; select * from read_csv(\'x.csv\')';
  await page.fill('#Memo2', script);
  await page.click('#Button7');
  const marks = await page.$$eval('#script mark', (ms) => ms.map((m) => [m.className, m.textContent]));
  assert.deepEqual(marks, [['read', 'src'], ['write', 'dst'], ['other', 'c'], ['ddl', 'old'],
                           ['other', 'read_csv']]);
  const json = JSON.parse(await page.textContent('#json'));
  assert.equal(json.references.length, marks.length);
  assert.equal(await page.textContent('#count'), '5 references.');
  await page.close();
});

test('a dropped .sql file takes the place of the statement', async () => {
  const { page } = await openPage();
  await page.evaluate(() => {
    const data = new DataTransfer();
    data.items.add(new File(['\ufeffselect * from dropped d'], 'query.sql'));
    document.getElementById('Memo2').dispatchEvent(
      new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  });
  await page.waitForFunction(() => document.getElementById('Memo2').value === 'select * from dropped d');
  await page.click('#Button7');
  assert.equal(await page.inputValue('#Memo1'), 'dropped d\n');
  await page.close();
});

test('the page passes axe-core\'s accessibility rules, its dialog open too', async () => {
  const { page } = await openPage();
  await page.click('#Button7');
  await page.addScriptTag({ path: process.env.SQLTABLES_AXE });
  // Neither a violation nor a rule that axe could not decide.
  const violations = async () => page.evaluate(async () => {
    const result = await axe.run(document);
    return [...result.violations, ...result.incomplete]
      .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  });
  assert.deepEqual(await violations(), []);
  await page.click('#Button8');
  assert.deepEqual(await violations(), []);
  await page.close();
});

test('a 10 MB script stays responsive', async () => {
  const { page } = await openPage();
  await page.evaluate(() => {
    document.getElementById('Memo2').value =
      'select a, b from t1 join t2 on t1.k = t2.k where x = 1;\n'.repeat(180000);
  });
  const start = Date.now();
  await page.click('#Button7');
  await page.waitForFunction(() => document.getElementById('count').textContent !== '');
  assert.ok(Date.now() - start < 10000, `took ${Date.now() - start} ms`);
  assert.equal(await page.textContent('#count'), '360000 references; the first 1000 are listed.');
  assert.equal(await page.$$eval('#references tbody tr', (rows) => rows.length), 1000);
  await page.close();
});

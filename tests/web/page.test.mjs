// The web page in a real browser: Debian's Chromium, driven by Playwright,
// on the page served from localhost by this test itself.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';
import { after, before, test } from 'node:test';

const site = process.env.SQLTABLES_WEB;
const { chromium } = await import(process.env.SQLTABLES_PLAYWRIGHT);
const types = { '.html': 'text/html', '.mjs': 'text/javascript', '.css': 'text/css',
                '.json': 'application/json' };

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
  await page.waitForSelector('#get:not([disabled])');
  return { page, errors };
}

test('the sample statement gives the window\'s table list', async () => {
  const { page, errors } = await openPage();
  await page.click('#get');
  assert.equal(await page.inputValue('#tables'),
               '"T1.alfa"\nt2.beta A\nT3\nT4\nT5\nT6 B\nT7 C\nT8 D\nT9 Z\nT10\n' +
               "'c:\\db\\a.dbf' T11\n//{R E KK}=T3\n//P F=T4\n");
  assert.deepEqual(errors, []);
  await page.close();
});

test('Ctrl+Enter extracts, and every reference is listed', async () => {
  const { page } = await openPage();
  await page.fill('#sql', 'insert into r.daily select * from s.orders o\nwhere x in (select y from t)');
  await page.press('#sql', 'Control+Enter');
  await page.waitForSelector('#references tbody tr');
  const rows = await page.$$eval('#references tbody tr',
    (trs) => trs.map((tr) => [...tr.cells].map((td) => td.textContent).slice(1, 5)));
  assert.deepEqual(rows, [['write', 'table', 'r.daily', ''], ['read', 'table', 's.orders', 'o'],
                          ['read', 'table', 't', '']]);
  await page.close();
});

test('"repeat 1000" reports its time as the window does', async () => {
  const { page } = await openPage();
  await page.click('#repeat');
  assert.match(await page.textContent('#status'), /^1000 x GetTables - time:\d\d:\d\d\.\d\d\d$/);
  assert.notEqual(await page.inputValue('#tables'), '');
  await page.close();
});

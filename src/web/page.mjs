// The window's job in a browser: the statement box, "Get table names from
// SQL >", the table list and "repeat 1000", and below them every
// reference of the script. Everything runs here, on the page's own copy of
// the library.
import { init, getTables, references } from './sqltables/sqltables.mjs';

const kTimedRuns = 1000;
// What the page shows of a large script: its first references and bytes;
// the extraction itself reads all of it.
const kShownReferences = 1000;
const kShownText = 200000;
const kMaxDrop = 16 * 1024 * 1024;
const sample = [
  'select ', '  a,b,c, ', '  (select a from t) as S ,', "  d, 'froim string select'", 'from ',
  '  "T1.alfa",', '  t2.beta A, ', '  (select * from R as E  Left join KK on (E.a=KK.y)  where a>5)  T3,',
  '  (select a from P) as F ) as T4  left join T5  on (T4.a=T5.b), ', '  T6 as B  (left join T7 C on C.x=B.y),',
  '  T8 D  join T9 as Z on D.x=Z.y,', "  T10*, 'c:\\db\\a.dbf' as T11", 'where ...', 'order by xyz', ''].join('\r\n');

// The window's components, by the names they have there.
const sql = document.getElementById('Memo2');
const tables = document.getElementById('Memo1');
const status = document.getElementById('status');
const get = document.getElementById('Button7');
const repeat = document.getElementById('Button8');
const message = document.getElementById('message');

// The statement as the window's box holds it: every line break CR LF.
const statement = () => sql.value.replace(/\r\n|\r|\n/g, '\r\n');

// The browser's locale's separator between minutes and seconds, as the
// window takes the user's: ":" where the locale says none.
function timeSeparator() {
  const parts = new Intl.DateTimeFormat(undefined, { minute: '2-digit', second: '2-digit' })
    .formatToParts(new Date(0));
  const minute = parts.findIndex((p) => p.type === 'minute');
  const literal = parts[minute + 1];
  return literal && literal.type === 'literal' && literal.value.trim() ? literal.value.trim() : ':';
}

// mm:ss.zzz, as the window's message says it.
function elapsed(milliseconds) {
  const ms = Math.round(milliseconds);
  const pad = (n, width) => String(n).padStart(width, '0');
  return `${pad(Math.floor(ms / 60000) % 60, 2)}${timeSeparator()}` +
         `${pad(Math.floor(ms / 1000) % 60, 2)}.${pad(ms % 1000, 3)}`;
}

// A message in a modal dialog, as the window's ShowMessage.
function showMessage(text) {
  document.getElementById('message-text').textContent = text;
  message.showModal();
}

// The script with each reference marked by its role (CTEs and the other
// kinds that are no table apart), up to kShownText characters.
function showWhere(text, found) {
  const shown = text.slice(0, kShownText);
  const parts = [];
  let at = 0;
  for (const r of found.references) {
    if (r.offset < at || r.offset + r.length > shown.length) continue;
    parts.push(shown.slice(at, r.offset));
    const mark = document.createElement('mark');
    mark.className = r.kind === 'table' ? r.role : 'other';
    mark.title = `${r.role} ${r.kind}, ${r.clause}`;
    mark.textContent = shown.slice(r.offset, r.offset + r.length);
    parts.push(mark);
    at = r.offset + r.length;
  }
  parts.push(shown.slice(at) + (text.length > shown.length ? '\n…' : ''));
  document.getElementById('script').replaceChildren(...parts);
}

// The qualified name as gettables --all prints it: parts joined by dots, a
// part holding a dot, a blank or a double quote between double quotes.
function joined(parts) {
  return parts.map((p) => (/[."\s]/.test(p) ? `"${p.replaceAll('"', '""')}"` : p)).join('.');
}

// The dialect and defaults the names are qualified with.
function nameOptions() {
  return {
    dialect: document.getElementById('dialect').value,
    database: document.getElementById('database').value || null,
    schema: document.getElementById('schema').value || null,
  };
}

let shownText = null;  // the script whose references are shown

function showReferences(text) {
  shownText = text;
  const found = references(text, nameOptions());
  showWhere(text, found);
  const total = found.references.length;
  document.getElementById('count').textContent = total > kShownReferences
    ? `${total} references; the first ${kShownReferences} are listed.`
    : `${total} reference${total === 1 ? '' : 's'}.`;
  document.getElementById('json').textContent = JSON.stringify(found);
  const body = document.querySelector('#references tbody');
  body.replaceChildren(...found.references.slice(0, kShownReferences).map((r) => {
    const row = document.createElement('tr');
    for (const value of [r.statement, r.role, r.kind, r.name, r.alias ?? '', r.clause, r.depth,
                         r.qualified ? joined(r.qualified) + (r.temporary ? ' (temporary)' : '') : '']) {
      const cell = document.createElement('td');
      cell.textContent = String(value);
      row.append(cell);
    }
    return row;
  }));
  document.getElementById('diagnostics').replaceChildren(...found.diagnostics.map((d) => {
    const item = document.createElement('li');
    item.textContent = `${d.message} at ${d.offset}`;
    return item;
  }));
}

function extract() {
  const text = statement();
  tables.value = getTables(text);
  showReferences(text);
}

function timed() {
  const start = performance.now();
  for (let run = 1; run < kTimedRuns; ++run) getTables(statement());
  extract();
  showMessage(`${kTimedRuns} x GetTables - time:${elapsed(performance.now() - start)}`);
}

sql.value = sample;
sql.addEventListener('keydown', (event) => {
  if (event.key === 'Enter' && event.ctrlKey) {
    event.preventDefault();
    get.click();
  }
});
get.addEventListener('click', extract);
document.getElementById('copy').addEventListener('click', () => {
  navigator.clipboard.writeText(document.getElementById('json').textContent)
    .then(() => { status.textContent = 'The JSON is copied.'; },
          () => { status.textContent = 'The browser did not let the page copy.'; });
});
// A .sql file dropped on the statement box takes the place of its text, as
// in the window; other drops do what they do in any text box.
sql.addEventListener('dragover', (event) => {
  if ([...event.dataTransfer.items].some((item) => item.kind === 'file')) event.preventDefault();
});
sql.addEventListener('drop', (event) => {
  const files = [...event.dataTransfer.files];
  if (files.length !== 1 || !files[0].name.toLowerCase().endsWith('.sql')) return;
  event.preventDefault();
  if (files[0].size > kMaxDrop) {
    status.textContent = `${files[0].name} is larger than 16 MiB.`;
    return;
  }
  files[0].text().then((text) => {
    sql.value = text.replace(/^\ufeff/, '');
    status.textContent = `${files[0].name} loaded.`;
  });
});
repeat.addEventListener('click', timed);
// Another dialect or default qualifies the names shown again.
document.getElementById('names').addEventListener('input', () => {
  if (shownText !== null) showReferences(shownText);
});
document.getElementById('names').addEventListener('submit', (event) => event.preventDefault());
init().then(() => {
  get.disabled = repeat.disabled = false;
  status.textContent = '';
}, (error) => {
  status.textContent = `The library did not load: ${error.message}`;
});

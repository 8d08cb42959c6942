// sqltables: the tables that SQL text reads and writes, found from the text
// alone. Load once (await init()), then every call is synchronous.
import createSqlTables from './core.mjs';
import wasmBase64 from './core_wasm.mjs';

let core = null;
let loading = null;
const encoder = new TextEncoder();
// A U+FEFF that begins a text is a character of it, not a mark to drop.
const decoder = new TextDecoder('utf-8', { ignoreBOM: true });

// Loads the WebAssembly module, once; resolves when the calls are ready.
export function init() {
  if (loading === null) {
    const binary = Uint8Array.from(atob(wasmBase64), (c) => c.charCodeAt(0));
    // Handed the bytes, the loader looks for no file; a locateFile of its
    // own keeps it from making the file's address out of import.meta.url,
    // which a bundle into a classic script does not have.
    loading = createSqlTables({ wasmBinary: binary, locateFile: (path) => path }).then((module) => {
      core = module;
    });
  }
  return loading;
}

function ready() {
  if (core === null) throw new Error('sqltables is not loaded yet: await init() first');
  return core;
}

// The bytes the library reads: a string's UTF-8 (a lone surrogate as the
// three bytes of U+FFFD), a Uint8Array's own; anything else is refused.
function toBytes(sql) {
  if (typeof sql === 'string') return encoder.encode(sql);
  if (sql instanceof Uint8Array) return sql;
  throw new TypeError(`sql must be a string or a Uint8Array, not ${sql === null ? 'null' : typeof sql}`);
}

// The bytes of the core's last answer, `size` of them (-1: out of memory),
// seen where they are: valid until the module's next call.
function answer(module, size) {
  const at = answerAt(module, size);
  return module.HEAPU8.subarray(at, at + size);
}

// Where the core's last answer of `size` bytes begins in the module's
// memory (4-byte aligned, so its words read from HEAPU32 at at / 4).
function answerAt(module, size) {
  if (size < 0) throw new RangeError('sqltables: out of memory for the answer');
  // An address past 2 GB comes as a negative 32-bit number.
  return module._sqltables_answer() >>> 0;
}

// The dialects and folds the core knows, read from it once.
let known = null;
function knownNames() {
  if (known === null) {
    const module = ready();
    const [dialects, folds] = decoder.decode(answer(module, module._sqltables_known())).split('\n');
    known = { dialects: dialects.split(','), folds: folds.split(',') };
  }
  return known;
}

// The options of references() as the core takes them: the dialect's and
// the fold's index, and the database's and schema's UTF-8. Those of a
// call without options are made once.
const kNoBytes = new Uint8Array(0);
let defaultOptions = null;
function nameOptions(options) {
  if (options === undefined || options === null) {
    defaultOptions ??= nameOptions({});
    return defaultOptions;
  }
  if (typeof options !== 'object') throw new TypeError('options must be an object');
  const { dialect = 'generic', database = null, schema = null, fold = null } = options;
  const names = knownNames();
  const text = (value, what) => {
    if (value === null || value === undefined) return kNoBytes;
    if (typeof value !== 'string') throw new TypeError(`${what} must be a string or null`);
    return encoder.encode(value);
  };
  if (typeof dialect !== 'string') throw new TypeError('dialect must be a string');
  const d = names.dialects.indexOf(dialect.toLowerCase());
  if (d < 0) throw new RangeError(`unknown dialect '${dialect}'; known: ${names.dialects.join(', ')}`);
  let f = 0;
  if (fold !== null && fold !== undefined) {
    if (typeof fold !== 'string') throw new TypeError('fold must be a string or null');
    f = names.folds.indexOf(fold.toLowerCase()) + 1;
    if (f === 0) throw new RangeError(`unknown fold '${fold}'; known: ${names.folds.join(', ')}`);
  }
  return { dialect: d, fold: f, database: text(database, 'database'), schema: text(schema, 'schema') };
}

// Puts the bytes of `sql` (a string's UTF-8, a Uint8Array's own), and the
// byte arrays of `after` behind them, into the module's memory, and gives
// run(module, at, size) for them, `size` the bytes of `sql`; they stay
// there until `run` returns, as the core's references view them. A
// string of up to kEncodeInPlace units is encoded right into the module's
// memory, in room for its longest UTF-8.
const kEncodeInPlace = 1 << 20;
// Room for the scripts of up to kKeptRoom bytes, kept from call to call
// with its view, which a call would otherwise make afresh: most scripts
// then need neither an allocation nor a view of their own. The view is
// made again when the module's memory grows, as its old views then end.
const kKeptRoom = 1 << 16;
let kept = null;
function keptRoom(module) {
  if (kept === null) {
    const at = module._malloc(kKeptRoom) >>> 0;
    if (at === 0) return null;
    kept = { at, heap: null, view: null };
  }
  if (kept.heap !== module.HEAPU8) {
    kept.heap = module.HEAPU8;
    kept.view = kept.heap.subarray(kept.at, kept.at + kKeptRoom);
  }
  return kept;
}
function withInput(sql, after, run) {
  const module = ready();
  const bytes = typeof sql === 'string' && sql.length <= kEncodeInPlace ? null : toBytes(sql);
  const room = bytes === null ? 3 * sql.length : bytes.length;
  let need = room;
  for (const a of after) need += a.length;
  const inKept = need <= kKeptRoom ? keptRoom(module) : null;
  const at = inKept !== null ? inKept.at : module._malloc(Math.max(need, 1)) >>> 0;
  if (at === 0) throw new RangeError('sqltables: out of memory for the SQL text');
  try {
    let size = room;
    if (bytes !== null) {
      module.HEAPU8.set(bytes, at);
    } else if (inKept !== null) {
      size = encoder.encodeInto(sql, inKept.view).written;
    } else {
      size = encoder.encodeInto(sql, module.HEAPU8.subarray(at, at + room)).written;
    }
    let end = at + size;
    for (const a of after) {
      if (a.length !== 0) module.HEAPU8.set(a, end);
      end += a.length;
    }
    return run(module, at, size);
  } finally {
    if (inKept === null) module._free(at);
  }
}

// The statements, references and diagnostics the core found last, taken in
// parts small enough for a string of their texts each. A part is words and
// texts (see sqltables_records in bindings.cpp): the words are read in
// order, a text is a slice of the part's texts decoded once.
const kPart = 50000;
const kNone = 0xffffffff;
// `sql`, when given, is the script as a string of ASCII: the texts that
// stand in it are slices of it. The library's fixed texts (roles, kinds,
// clauses, the statements' kinds) are read once and kept.
const kFromScript = 0x80000000;
const kKept = 0x40000000;
let keptTexts = null;
function foundParts(counts, sql) {
  const module = ready();
  keptTexts ??= decoder.decode(answer(module, module._sqltables_fixed_texts())).split('\n');
  const statements = new Array(counts[0]);
  const references = new Array(counts[1]);
  const diagnostics = new Array(counts[2]);
  for (let s = 0, r = 0, d = 0; s < counts[0] || r < counts[1] || d < counts[2];
       s += kPart, r += kPart, d += kPart) {
    // The words and spans are read where they are, through the module's
    // own view of its memory: a view of their own for each part would
    // cost more than reading them, for a short script.
    const size = module._sqltables_records(s, kPart, r, kPart, d, kPart, sql === null ? 0 : 1);
    const at = answerAt(module, size);
    const words = module.HEAPU32;
    const wordCount = words[at >>> 2];
    const textCount = words[(at >>> 2) + 1];
    const spans = (at >>> 2) + 2 + wordCount;
    const textsAt = at + 8 + (wordCount + textCount * 2) * 4;
    // Most parts of an ASCII string have no texts of their own.
    const all = textsAt === at + size ? '' : decoder.decode(module.HEAPU8.subarray(textsAt, at + size));
    const made = new Array(textCount);
    const text = (i) => {
      if (i >= kKept) return keptTexts[i - kKept];
      let t = made[i];
      if (t === undefined) {
        const begin = words[spans + 2 * i];
        const end = words[spans + 2 * i + 1];
        t = made[i] = begin >= kFromScript ? sql.slice(begin - kFromScript, end) : all.slice(begin, end);
      }
      return t;
    };
    // The cursor `w` is moved here alone, not by helpers: a variable that
    // closures change lives in memory, not in a register.
    let w = (at >>> 2) + 2;
    for (let i = s, last = Math.min(s + kPart, counts[0]); i < last; ++i) {
      const offset = words[w];
      const length = words[w + 1];
      const kind = text(words[w + 2]);
      const ctes = new Array(words[w + 3]);
      w += 4;
      for (let k = 0; k < ctes.length; ++k, w += 2) {
        ctes[k] = { name: text(words[w]), offset: words[w + 1] };
      }
      const database = words[w] === kNone ? null : text(words[w]);
      const schema = words[w + 1] === kNone ? null : text(words[w + 1]);
      w += 2;
      statements[i] = { offset, length, kind, ctes, database, schema };
    }
    for (let i = r, last = Math.min(r + kPart, counts[1]); i < last; ++i) {
      const statement = words[w];
      const role = text(words[w + 1]);
      const kind = text(words[w + 2]);
      const name = text(words[w + 3]);
      const parts = new Array(words[w + 4]);
      w += 5;
      for (let k = 0; k < parts.length; ++k) parts[k] = text(words[w++]);
      const alias = words[w] === kNone ? null : text(words[w]);
      const offset = words[w + 1];
      const length = words[w + 2];
      const depth = words[w + 3];
      const clause = text(words[w + 4]);
      w += 5;
      let qualified = null;
      if (words[w] === kNone) {
        ++w;
      } else {
        qualified = new Array(words[w++]);
        for (let k = 0; k < qualified.length; ++k) qualified[k] = text(words[w++]);
      }
      references[i] = { statement, role, kind, name, parts, alias, offset, length, depth,
                        clause, qualified, temporary: words[w++] === 1 };
    }
    for (let i = d, last = Math.min(d + kPart, counts[2]); i < last; ++i, w += 2) {
      diagnostics[i] = { offset: words[w], message: text(words[w + 1]) };
    }
  }
  return { statements, references, diagnostics };
}

// The table list of a select statement: each line ended by CR LF. A string
// gives a string, a Uint8Array the library's exact bytes.
export function getTables(sql) {
  const text = typeof sql === 'string';
  return withInput(sql, [], (module, at, size) => {
    const list = answer(module, module._sqltables_get_tables(at, size, text ? 1 : 0));
    return text ? decoder.decode(list) : list.slice();
  });
}

// The lines of getTables(sql), without their line ends.
export function tables(sql) {
  const list = getTables(typeof sql === 'string' ? sql : toBytes(sql));
  const text = typeof list === 'string' ? list : decoder.decode(list);
  const lines = text.split('\r\n');
  lines.pop();
  return lines;
}

// Turns byte offsets of a string's UTF-8 into its UTF-16 offsets, walking
// forward from the last answer, since references come mostly in order.
function utf16Offsets(sql) {
  let unit = 0;
  let byte = 0;
  return (target) => {
    if (target < byte) unit = byte = 0;
    while (byte < target && unit < sql.length) {
      const c = sql.charCodeAt(unit);
      if (c < 0x80) byte += 1;
      else if (c < 0x800) byte += 2;
      else if (c >= 0xd800 && c < 0xdc00 && unit + 1 < sql.length &&
               (sql.charCodeAt(unit + 1) & 0xfc00) === 0xdc00) {
        byte += 4;
        unit += 1;
      } else byte += 3;
      unit += 1;
    }
    return unit;
  };
}

// Every table reference of a script: { statements, references,
// diagnostics }, as the design gives them. For a string, offsets and
// lengths count UTF-16 code units (sql.slice(r.offset, r.offset + r.length)
// is the name as it stands); for a Uint8Array, bytes. `options` qualify the
// names: { dialect, database, schema, fold }.
export function references(sql, options) {
  const o = nameOptions(options);
  let size = 0;
  const found = withInput(sql, [o.database, o.schema], (module, at, bytes) => {
    size = bytes;
    const counts = answerAt(module, module._sqltables_references(
      at, bytes, o.dialect, o.fold, o.database.length, o.schema.length)) >>> 2;
    const words = module.HEAPU32;
    const ascii = typeof sql === 'string' && bytes === sql.length ? sql : null;
    return foundParts([words[counts], words[counts + 1], words[counts + 2]], ascii);
  });
  if (typeof sql === 'string' && size !== sql.length) {
    const at = utf16Offsets(sql);
    const span = (item) => {
      const begin = at(item.offset);
      item.length = at(item.offset + item.length) - begin;
      item.offset = begin;
    };
    for (const s of found.statements) {
      span(s);
      for (const c of s.ctes) c.offset = at(c.offset);
    }
    for (const r of found.references) span(r);
    for (const d of found.diagnostics) d.offset = at(d.offset);
  }
  return found;
}

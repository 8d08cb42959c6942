// references(sql): every table reference of an SQL script, as
// sqltables.Reference named tuples, each table with its qualified name under
// the caller's dialect and defaults. Names come back as the caller's kind of
// text; offsets and lengths count its units: bytes for bytes, characters
// for str.
#include <pybind11/pybind11.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "python_text.h"
#include "references/qualified_names.h"
#include "references/references.h"

namespace py = pybind11;

namespace sqltables::python {
namespace {

// The naming options of a call, read with the GIL held. The core's views
// point into `database` and `schema`, whose owners keep the bytes alive
// while the GIL is released.
struct NamingOptions {
  NameOptions names;
  bool given = false;  // any of the four other than None
  SqlText database, schema;
};

// False for None; a str gives its UTF-8 in `text` (a lone surrogate as its
// three bytes, as in the SQL); anything else is a TypeError.
bool ReadOption(py::handle value, const char* what, SqlText& text) {
  if (value.is_none()) return false;
  if (!PyUnicode_Check(value.ptr())) {
    throw py::type_error(std::string(what) + " must be str or None, not " +
                         Py_TYPE(value.ptr())->tp_name);
  }
  text = ReadSql(value);
  return true;
}

NamingOptions ReadNamingOptions(py::handle dialect, py::handle database, py::handle schema,
                                py::handle fold) {
  NamingOptions options;
  SqlText name;
  if (ReadOption(dialect, "dialect", name)) {
    options.given = true;
    if (!ParseDialect(name.bytes, options.names.dialect)) {
      throw py::value_error("unknown dialect " + py::repr(dialect).cast<std::string>() +
                            "; the dialects are " + ListOfNames(DialectNames()));
    }
  }
  if (ReadOption(fold, "fold", name)) {
    options.given = true;
    if (!ParseFold(name.bytes, options.names.fold)) {
      throw py::value_error("unknown fold " + py::repr(fold).cast<std::string>() +
                            "; the folds are " + ListOfNames(FoldNames()) +
                            ", or None to fold as the dialect does");
    }
  }
  if (ReadOption(database, "database", options.database)) {
    options.given = true;
    options.names.database = options.database.bytes;
  }
  if (ReadOption(schema, "schema", options.schema)) {
    options.given = true;
    options.names.schema = options.schema.bytes;
  }
  return options;
}

// What the core found, with the names spelled out, made while the GIL is
// released.
struct Found {
  ScriptReferences script;
  QualifiedNames qualified;
  std::vector<std::string> names;
  std::vector<std::string> parts;
  std::vector<std::size_t> parts_end;  // parts of reference i: [end(i-1), end(i))
};

struct SignalWatch {
  std::size_t next_check = 1 << 20;
  bool raised = false;
};

// Between statements, once a MB of script is read, the GIL is taken back
// for a moment to run Python's signal handlers: a Ctrl+C raises
// KeyboardInterrupt, and the reading stops.
bool NoSignalRaised(void* context, const ScriptReferences& so_far) {
  constexpr std::size_t kCheckEvery = 1 << 20;
  auto& watch = *static_cast<SignalWatch*>(context);
  const StatementInfo& last = so_far.statements.back();
  if (last.offset + last.length < watch.next_check) return true;
  watch.next_check = last.offset + last.length + kCheckEvery;
  const PyGILState_STATE gil = PyGILState_Ensure();
  watch.raised = PyErr_CheckSignals() != 0;
  PyGILState_Release(gil);
  return !watch.raised;
}

// `watch_signals`: the GIL is released and the script long enough for a
// Ctrl+C to be waited for.
void FindAll(std::string_view sql, const NameOptions& options, Found& found,
             bool watch_signals = false) {
  SignalWatch watch;
  if (watch_signals) {
    FindReferences(sql, found.script, NoSignalRaised, &watch);
  } else {
    FindReferences(sql, found.script);
  }
  // The call raises KeyboardInterrupt: nothing more is worth working out.
  if (watch.raised) return;
  // Also with no option given: the generic dialect still tells the
  // temporary tables, and leaves every other name's parts as written.
  QualifyNames(sql, found.script, options, found.qualified);
  found.names.clear();
  found.parts.clear();
  found.parts_end.clear();
  found.names.reserve(found.script.references.size());
  for (const Reference& ref : found.script.references) {
    found.names.push_back(DisplayName(ref));
    AppendNameParts(ref, found.parts);
    found.parts_end.push_back(found.parts.size());
  }
}

// The interned str of an enum's name, made once for the process. The
// references are kept on purpose: they live as long as the interpreter.
template <typename Enum>
PyObject* EnumText(Enum value, std::string_view (*name_of)(Enum)) {
  static std::array<PyObject*, 64> cache{};
  auto index = static_cast<std::size_t>(value);
  if (index < cache.size() && cache[index] != nullptr) return Py_NewRef(cache[index]);
  std::string_view name = name_of(value);
  PyObject* text = PyUnicode_FromStringAndSize(name.data(), static_cast<Py_ssize_t>(name.size()));
  if (text == nullptr) throw py::error_already_set();
  PyUnicode_InternInPlace(&text);
  if (index < cache.size()) cache[index] = Py_NewRef(text);
  return text;
}

// Turns byte positions of the UTF-8 text into character positions, walking
// forward from the last answer, since references come in order.
class CharacterCounter {
 public:
  CharacterCounter(std::string_view bytes, bool active) : bytes_(bytes), active_(active) {}

  std::size_t At(std::size_t byte) {
    if (!active_) return byte;
    if (byte < byte_) byte_ = chars_ = 0;
    for (; byte_ < byte && byte_ < bytes_.size(); ++byte_) {
      // Every byte but a continuation byte (10xxxxxx) starts a character.
      if ((static_cast<unsigned char>(bytes_[byte_]) & 0xC0) != 0x80) ++chars_;
    }
    return chars_;
  }

 private:
  std::string_view bytes_;
  bool active_;
  std::size_t byte_ = 0;
  std::size_t chars_ = 0;
};

PyTypeObject* ReferenceType() {
  // Kept for the process, as the module that defines it is.
  static PyObject* type =
      py::object(py::module_::import("sqltables").attr("Reference")).release().ptr();
  return reinterpret_cast<PyTypeObject*>(type);
}

bool SameSpan(QualifiedNames::Span a, QualifiedNames::Span b) {
  return a.offset == b.offset && a.length == b.length;
}

// The texts of the defaults in force, made once a script rather than once a
// name: their spans stay the same from statement to statement until the
// script moves them.
class DefaultTexts {
 public:
  DefaultTexts(const QualifiedNames& qualified, bool as_bytes)
      : qualified_(qualified), as_bytes_(as_bytes) {}

  py::object Of(QualifiedNames::Span span) {
    for (const Entry& entry : entries_) {
      if (SameSpan(entry.span, span)) return entry.text;
    }
    // Few defaults are ever in force at once: the oldest give way.
    if (entries_.size() == kKept) entries_.erase(entries_.begin());
    entries_.push_back({span, MakeSharedText(qualified_.View(span), as_bytes_)});
    return entries_.back().text;
  }

  // The text of a default, or None when the default is absent.
  py::object OrNone(QualifiedNames::Span span, bool present) {
    return present ? Of(span) : py::none();
  }

 private:
  static constexpr std::size_t kKept = 8;
  struct Entry {
    QualifiedNames::Span span;
    py::object text;
  };
  const QualifiedNames& qualified_;
  bool as_bytes_;
  std::vector<Entry> entries_;
};

// The texts of the qualified name being made, kept from name to name.
std::vector<py::object>& QualifiedTexts() {
  thread_local std::vector<py::object> texts;
  return texts;
}

// A tuple of `texts`. The texts of a name seen lately are the same objects
// (MakeSharedText), and so is the tuple made of them then: the one table
// named in statement after statement costs no new tuple either. With the
// GIL held.
py::object SharedTuple(const std::vector<py::object>& texts) {
  constexpr std::size_t kSlots = 4096;
  constexpr std::size_t kLongest = 8;
  // Made once, never destroyed, as MakeSharedText's texts.
  static auto* slots = new std::array<PyObject*, kSlots>();
  std::size_t hash = texts.size();
  for (const py::object& text : texts) {
    hash = (hash ^ reinterpret_cast<std::uintptr_t>(text.ptr())) * 0x9E3779B97F4A7C15ull;
  }
  PyObject*& slot = (*slots)[(hash >> 20) % kSlots];
  const auto same = [&texts](PyObject* tuple) {
    if (tuple == nullptr || PyTuple_GET_SIZE(tuple) != static_cast<Py_ssize_t>(texts.size())) {
      return false;
    }
    for (std::size_t k = 0; k < texts.size(); ++k) {
      if (PyTuple_GET_ITEM(tuple, static_cast<Py_ssize_t>(k)) != texts[k].ptr()) return false;
    }
    return true;
  };
  if (same(slot)) return py::reinterpret_borrow<py::object>(slot);
  PyObject* tuple = PyTuple_New(static_cast<Py_ssize_t>(texts.size()));
  if (tuple == nullptr) throw py::error_already_set();
  for (std::size_t k = 0; k < texts.size(); ++k) {
    PyTuple_SET_ITEM(tuple, static_cast<Py_ssize_t>(k), texts[k].inc_ref().ptr());
  }
  py::object made = py::reinterpret_steal<py::object>(tuple);
  if (texts.size() <= kLongest) {
    Py_XDECREF(slot);
    slot = made.inc_ref().ptr();
  }
  return made;
}

// The qualified parts of reference i as a tuple (a key: hashable, as one
// key per table should be), or None for a name that is not a table's. A
// part spelled as the written part in its place from the end (most are)
// takes that part's text, and a default its shared text, so that a name
// left as written costs a tuple and no new text.
py::object QualifiedTuple(const Found& found, std::size_t i, const py::list& parts,
                         DefaultTexts& defaults, bool as_bytes) {
  const QualifiedNames& q = found.qualified;
  const QualifiedNames::Name& name = q.names[i];
  if (name.part_count == 0) return py::none();
  const QualifiedNames::Defaults& in_force = q.statements[found.script.references[i].statement];
  const std::size_t first_written = i == 0 ? 0 : found.parts_end[i - 1];
  const std::size_t written = found.parts_end[i] - first_written;
  // Emptied on the way out, with the GIL held: a thread's vector must hold
  // no object when the thread ends.
  struct Emptied {
    std::vector<py::object>& texts;
    ~Emptied() { texts.clear(); }
  } emptied{QualifiedTexts()};
  std::vector<py::object>& texts = emptied.texts;
  for (std::size_t k = 0; k < name.part_count; ++k) {
    const QualifiedNames::Span span = q.parts[name.first_part + k];
    const std::size_t from_end = name.part_count - k;
    if (from_end <= written &&
        q.View(span) == found.parts[first_written + written - from_end]) {
      texts.push_back(py::reinterpret_borrow<py::object>(
          PyList_GET_ITEM(parts.ptr(), static_cast<Py_ssize_t>(written - from_end))));
    } else if ((in_force.has_database && SameSpan(span, in_force.database)) ||
               (in_force.has_schema && SameSpan(span, in_force.schema))) {
      texts.push_back(defaults.Of(span));
    } else {
      texts.push_back(MakeSharedText(q.View(span), as_bytes));
    }
  }
  return SharedTuple(texts);
}

// An int made once for each value below 65,536, as Python's own small ints
// are for those below 257: a reference's offset and length are mostly such
// values, and making them anew was an allocation a reference. With the GIL
// held; made once, never destroyed.
py::object SharedInt(std::size_t value) {
  constexpr std::size_t kShared = 1 << 16;
  if (value >= kShared) return py::int_(value);
  static auto* ints = new std::array<PyObject*, kShared>();
  PyObject*& made = (*ints)[value];
  if (made == nullptr) made = py::int_(value).release().ptr();
  return py::reinterpret_borrow<py::object>(made);
}

// One named tuple, filled the way tuple subclasses are made in CPython.
py::object MakeReference(const Found& found, std::size_t i, const SqlText& text,
                         CharacterCounter& counter, DefaultTexts& defaults) {
  const Reference& ref = found.script.references[i];
  std::size_t first_part = i == 0 ? 0 : found.parts_end[i - 1];
  py::list parts(static_cast<Py_ssize_t>(found.parts_end[i] - first_part));
  for (std::size_t p = first_part; p < found.parts_end[i]; ++p) {
    PyList_SET_ITEM(parts.ptr(), static_cast<Py_ssize_t>(p - first_part),
                    MakeSharedText(found.parts[p], text.is_bytes).release().ptr());
  }
  py::object qualified = QualifiedTuple(found, i, parts, defaults, text.is_bytes);
  std::size_t start = counter.At(ref.offset);
  std::size_t end = counter.At(ref.offset + ref.length);
  py::object fields[] = {
      SharedInt(ref.statement),
      py::reinterpret_steal<py::object>(EnumText(ref.role, RoleName)),
      py::reinterpret_steal<py::object>(EnumText(ref.kind, KindName)),
      MakeSharedText(found.names[i], text.is_bytes),
      std::move(parts),
      ref.has_alias ? MakeSharedText(ref.alias, text.is_bytes) : py::none(),
      SharedInt(start),
      SharedInt(end - start),
      SharedInt(ref.depth),
      py::reinterpret_steal<py::object>(EnumText(ref.clause, ClauseName)),
      std::move(qualified),
      py::bool_(found.qualified.names[i].temporary),
  };
  constexpr Py_ssize_t kFields = sizeof fields / sizeof fields[0];
  PyTypeObject* type = ReferenceType();
  PyObject* tuple = type->tp_alloc(type, kFields);
  if (tuple == nullptr) throw py::error_already_set();
  for (Py_ssize_t f = 0; f < kFields; ++f) PyTuple_SET_ITEM(tuple, f, fields[f].release().ptr());
  return py::reinterpret_steal<py::object>(tuple);
}

py::list MakeReferences(const Found& found, const SqlText& text) {
  GcPause pause;
  CharacterCounter counter(text.bytes, text.counts_characters);
  DefaultTexts defaults(found.qualified, text.is_bytes);
  py::list references(static_cast<Py_ssize_t>(found.script.references.size()));
  for (std::size_t i = 0; i < found.script.references.size(); ++i) {
    PyList_SET_ITEM(references.ptr(), static_cast<Py_ssize_t>(i),
                    MakeReference(found, i, text, counter, defaults).release().ptr());
  }
  return references;
}

py::list PyReferences(py::object sql, py::object dialect, py::object database,
                      py::object schema, py::object fold) {
  SqlText text = ReadSql(sql);
  const NamingOptions options = ReadNamingOptions(dialect, database, schema, fold);
  Found found;
  {
    ReleaseGilFrom release(text.bytes.size(), kReleaseGilForReferences);
    FindAll(text.bytes, options.names, found, text.bytes.size() >= kReleaseGilForReferences);
  }
  if (PyErr_Occurred() != nullptr) throw py::error_already_set();
  return MakeReferences(found, text);
}

// The script's own statements, in order: those of routine bodies, which
// lie inside the statement that holds them, are left out. Each carries the
// defaults in force as it begins; with no option given there are none (the
// generic dialect moves none), and no name is qualified.
py::list PyStatements(py::object sql, py::object dialect, py::object database,
                      py::object schema, py::object fold) {
  SqlText text = ReadSql(sql);
  const NamingOptions options = ReadNamingOptions(dialect, database, schema, fold);
  ScriptReferences script;
  QualifiedNames qualified;
  {
    ReleaseGilFrom release(text.bytes.size(), kReleaseGilForReferences);
    FindReferences(text.bytes, script);
    if (options.given) QualifyNames(text.bytes, script, options.names, qualified);
  }
  static PyObject* type =
      py::object(py::module_::import("sqltables").attr("Statement")).release().ptr();
  CharacterCounter counter(text.bytes, text.counts_characters);
  DefaultTexts defaults(qualified, text.is_bytes);
  py::list statements;
  std::size_t end = 0;
  for (std::size_t s = 0; s < script.statements.size(); ++s) {
    const StatementInfo& info = script.statements[s];
    if (info.offset < end) continue;
    end = info.offset + info.length;
    const std::size_t first = counter.At(info.offset);
    const std::size_t last = counter.At(end);
    py::object database = py::none(), schema = py::none();
    if (options.given) {
      const QualifiedNames::Defaults& in_force = qualified.statements[s];
      database = defaults.OrNone(in_force.database, in_force.has_database);
      schema = defaults.OrNone(in_force.schema, in_force.has_schema);
    }
    statements.append(py::reinterpret_borrow<py::object>(type)(
        first, last - first, py::str(info.kind.data(), info.kind.size()), database, schema));
  }
  return statements;
}

// references() of every text, the GIL released once a chunk of them.
// What a kept Found may hold on to from call to call: as much as a few
// texts of ordinary size need.
void TrimKept(Found& found) {
  if (found.script.references.capacity() > 4096 || found.parts.capacity() > 4096 ||
      found.qualified.text.capacity() > (64 << 10)) {
    found = Found();
  }
}

py::list PyReferencesMany(py::object texts, py::object dialect, py::object database,
                          py::object schema, py::object fold) {
  const NamingOptions options = ReadNamingOptions(dialect, database, schema, fold);
  py::list out;
  KeptVector<Found> kept_found;
  std::vector<Found>& found = *kept_found;
  ForEachChunk(
      texts, "references(sql)",
      [&](const std::vector<SqlText>& chunk) {
        found.resize(chunk.size());
        // Each text's Found is refilled, its capacity reused chunk after
        // chunk.
        for (std::size_t i = 0; i < chunk.size(); ++i) {
          FindAll(chunk[i].bytes, options.names, found[i]);
        }
      },
      [&](const std::vector<SqlText>& chunk) {
        for (std::size_t i = 0; i < chunk.size(); ++i) {
          out.append(MakeReferences(found[i], chunk[i]));
        }
      });
  return out;
}

// The parts of a qualified name joined as gettables --all prints them,
// through the core's own rules.
py::object PyQualifiedName(py::object parts) {
  PyObject* object = parts.ptr();
  if (PyUnicode_Check(object) || PyBytes_Check(object) || PyByteArray_Check(object)) {
    throw py::type_error(std::string("parts must be a list of parts, not one ") +
                         Py_TYPE(object)->tp_name);
  }
  QualifiedNames name;
  bool as_bytes = false;
  std::size_t count = 0;
  for (py::handle part : py::iter(parts)) {
    PyObject* p = part.ptr();
    const bool is_text = PyUnicode_Check(p);
    if (!is_text && !PyBytes_Check(p) && !PyByteArray_Check(p)) {
      throw py::type_error(std::string("each part must be str or bytes, not ") +
                           Py_TYPE(p)->tp_name);
    }
    if (count != 0 && as_bytes == is_text) {
      throw py::type_error("the parts must be all str or all bytes");
    }
    as_bytes = !is_text;
    const SqlText text = ReadSql(part);
    name.parts.push_back({name.text.size(), text.bytes.size()});
    name.text.append(text.bytes);
    ++count;
  }
  std::string joined;
  AppendQualifiedName(name, {0, static_cast<std::uint32_t>(count), false}, joined);
  return MakeText(joined, as_bytes);
}

py::tuple NameTuple(std::span<const std::string_view> names) {
  py::tuple tuple(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    tuple[i] = py::str(names[i].data(), names[i].size());
  }
  return tuple;
}

}  // namespace

void AddReferences(py::module_& m) {
  m.attr("DIALECTS") = NameTuple(DialectNames());
  m.attr("FOLDS") = NameTuple(FoldNames());
  // Told in every call that takes them.
  const std::string naming =
      "\n\n"
      "Each table's qualified name is its parts folded as `dialect` folds\n"
      "them, with the levels the name leaves out filled from `database`\n"
      "(catalog, project) and `schema` (dataset): the session's defaults\n"
      "when the script begins, which the script's USE and SET statements\n"
      "move. dialect=None is \"generic\": parts as written. `fold` (\"lower\",\n"
      "\"upper\" or \"written\") folds every part, quoted or not, whatever the\n"
      "dialect. The names taken are in DIALECTS and FOLDS; any other is a\n"
      "ValueError, and a value that is not a str or None a TypeError.";
  const auto with_naming = [&naming](const char* doc) { return doc + naming; };
  const auto add = [&m](const char* name, auto function, const char* first,
                        const std::string& doc) {
    m.def(name, function, py::arg(first), py::kw_only(), py::arg("dialect") = py::none(),
          py::arg("database") = py::none(), py::arg("schema") = py::none(),
          py::arg("fold") = py::none(), doc.c_str());
  };
  add("references", &PyReferences, "sql",
      with_naming("Every table reference of an SQL script, in order of appearance, as\n"
                  "Reference tuples: `qualified` holds a table's qualified parts (None\n"
                  "for other kinds), `temporary` whether it names a temporary table."));
  add("statements", &PyStatements, "sql",
      with_naming("The statements of an SQL script, in order, nested ones left out, as\n"
                  "Statement tuples: `database` and `schema` are the defaults in force\n"
                  "as each begins, or None (always None when no option is given)."));
  add("references_many", &PyReferencesMany, "texts",
      with_naming("[references(sql, ...) for sql in texts], with the GIL released once\n"
                  "for many texts rather than once a text."));
  m.def("qualified_name", &PyQualifiedName, py::arg("parts"),
        "The parts of a qualified name (Reference.qualified) joined by dots, as\n"
        "gettables --all prints them: a part that holds a dot, a blank or a\n"
        "double quote is written between double quotes, its own double quotes\n"
        "doubled. str parts give a str, bytes parts bytes.");
}

}  // namespace sqltables::python

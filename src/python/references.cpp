// references(sql): every table reference of an SQL script, as
// sqltables.Reference named tuples. Names come back as the caller's kind of
// text; offsets and lengths count its units: bytes for bytes, characters
// for str.
#include <pybind11/pybind11.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "python_text.h"
#include "references/references.h"

namespace py = pybind11;

namespace sqltables::python {
namespace {

// What the core found, with the names spelled out, made while the GIL is
// released.
struct Found {
  ScriptReferences script;
  std::vector<std::string> names;
  std::vector<std::string> parts;
  std::vector<std::size_t> parts_end;  // parts of reference i: [end(i-1), end(i))
};

// Between statements, once a MB of script is read, the GIL is taken back
// for a moment to run Python's signal handlers: a Ctrl+C raises
// KeyboardInterrupt, and the reading stops.
bool NoSignalRaised(void* next_check, const ScriptReferences& so_far) {
  constexpr std::size_t kCheckEvery = 1 << 20;
  auto& next = *static_cast<std::size_t*>(next_check);
  const StatementInfo& last = so_far.statements.back();
  if (last.offset + last.length < next) return true;
  next = last.offset + last.length + kCheckEvery;
  const PyGILState_STATE gil = PyGILState_Ensure();
  const bool raised = PyErr_CheckSignals() != 0;
  PyGILState_Release(gil);
  return !raised;
}

// `watch_signals`: the GIL is released and the script long enough for a
// Ctrl+C to be waited for.
void FindAll(std::string_view sql, Found& found, bool watch_signals = false) {
  std::size_t next_check = 1 << 20;
  if (watch_signals) {
    FindReferences(sql, found.script, NoSignalRaised, &next_check);
  } else {
    FindReferences(sql, found.script);
  }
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

// One named tuple, filled the way tuple subclasses are made in CPython.
py::object MakeReference(const Found& found, std::size_t i, const SqlText& text,
                         CharacterCounter& counter) {
  const Reference& ref = found.script.references[i];
  std::size_t first_part = i == 0 ? 0 : found.parts_end[i - 1];
  py::list parts;
  for (std::size_t p = first_part; p < found.parts_end[i]; ++p) {
    parts.append(MakeText(found.parts[p], text.is_bytes));
  }
  std::size_t start = counter.At(ref.offset);
  std::size_t end = counter.At(ref.offset + ref.length);
  py::object fields[] = {
      py::int_(ref.statement),
      py::reinterpret_steal<py::object>(EnumText(ref.role, RoleName)),
      py::reinterpret_steal<py::object>(EnumText(ref.kind, KindName)),
      MakeText(found.names[i], text.is_bytes),
      std::move(parts),
      ref.has_alias ? MakeText(ref.alias, text.is_bytes) : py::none(),
      py::int_(start),
      py::int_(end - start),
      py::int_(ref.depth),
      py::reinterpret_steal<py::object>(EnumText(ref.clause, ClauseName)),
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
  py::list references;
  for (std::size_t i = 0; i < found.script.references.size(); ++i) {
    references.append(MakeReference(found, i, text, counter));
  }
  return references;
}

py::list PyReferences(py::handle sql) {
  SqlText text = ReadSql(sql);
  Found found;
  {
    ReleaseGilFrom release(text.bytes.size(), kReleaseGilForReferences);
    FindAll(text.bytes, found, text.bytes.size() >= kReleaseGilForReferences);
  }
  if (PyErr_Occurred() != nullptr) throw py::error_already_set();
  return MakeReferences(found, text);
}

// The script's own statements, in order: those of routine bodies, which
// lie inside the statement that holds them, are left out.
py::list PyStatements(py::handle sql) {
  SqlText text = ReadSql(sql);
  ScriptReferences script;
  {
    ReleaseGilFrom release(text.bytes.size(), kReleaseGilForReferences);
    FindReferences(text.bytes, script);
  }
  static PyObject* type =
      py::object(py::module_::import("sqltables").attr("Statement")).release().ptr();
  CharacterCounter counter(text.bytes, text.counts_characters);
  py::list statements;
  std::size_t end = 0;
  for (const StatementInfo& s : script.statements) {
    if (s.offset < end) continue;
    end = s.offset + s.length;
    const std::size_t first = counter.At(s.offset);
    const std::size_t last = counter.At(end);
    statements.append(py::reinterpret_borrow<py::object>(type)(
        first, last - first, py::str(s.kind.data(), s.kind.size())));
  }
  return statements;
}

// references() of every text, the GIL released once a chunk of them.
py::list PyReferencesMany(py::handle texts) {
  py::list out;
  std::vector<Found> found;
  ForEachChunk(
      texts, "references(sql)",
      [&found](const std::vector<SqlText>& chunk) {
        found.resize(chunk.size());
        for (std::size_t i = 0; i < chunk.size(); ++i) {
          found[i] = Found();
          FindAll(chunk[i].bytes, found[i]);
        }
      },
      [&](const std::vector<SqlText>& chunk) {
        for (std::size_t i = 0; i < chunk.size(); ++i) {
          out.append(MakeReferences(found[i], chunk[i]));
        }
      });
  return out;
}

}  // namespace

void AddReferences(py::module_& m) {
  m.def("references", &PyReferences, py::arg("sql"),
        "Every table reference of an SQL script, in order of appearance.");
  m.def("statements", &PyStatements, py::arg("sql"),
        "The statements of an SQL script, in order, nested ones left out.");
  m.def("references_many", &PyReferencesMany, py::arg("texts"),
        "[references(sql) for sql in texts], with the GIL released once for "
        "many texts rather than once a text.");
}

}  // namespace sqltables::python

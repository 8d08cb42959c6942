// The native half of the Python module `sqltables`: the table list of SQL
// text, with the GIL released while the core runs. Text in gives text out,
// bytes in give bytes out.
#include <pybind11/pybind11.h>

#include <string>
#include <string_view>
#include <vector>

#include "blocks/pass_forms.h"
#include "python_text.h"
#include "text/utf8.h"
#include "uGetTables.h"

namespace py = pybind11;

namespace sqltables::python {
namespace {

// For a str, no character is cut in half by the extraction's byte limits
// (bytes keep the exact bytes).
void FinishText(const SqlText& text, std::string& result) {
  if (!text.is_bytes) DropCutCharacters(result);
}

std::string RunGetTables(const SqlText& text) {
  std::string result;
  {
    ReleaseGilFrom release(text.bytes.size(), kReleaseGilForTables);
    GetTables(text.bytes, 0, result);
  }
  FinishText(text, result);
  return result;
}

py::object PyGetTables(py::handle sql) {
  SqlText text = ReadSql(sql);
  return MakeText(RunGetTables(text), text.is_bytes);
}

// The lines of a table list, each without its CR LF.
py::list Lines(const SqlText& text, const std::string& result) {
  std::string_view rest = result;
  Py_ssize_t count = 0;
  for (std::size_t at = 0; (at = rest.find("\r\n", at)) != std::string_view::npos; at += 2) {
    ++count;
  }
  // The core ends every line with CR LF; a bare tail is kept all the same.
  const bool tail = !result.empty() && !result.ends_with("\r\n");
  py::list lines(count + (tail ? 1 : 0));
  Py_ssize_t i = 0;
  for (std::size_t end; (end = rest.find("\r\n")) != std::string_view::npos;
       rest.remove_prefix(end + 2)) {
    PyList_SET_ITEM(lines.ptr(), i++,
                    MakeSharedText(rest.substr(0, end), text.is_bytes).release().ptr());
  }
  if (tail) PyList_SET_ITEM(lines.ptr(), i, MakeSharedText(rest, text.is_bytes).release().ptr());
  return lines;
}

py::list PyTables(py::handle sql) {
  SqlText text = ReadSql(sql);
  return Lines(text, RunGetTables(text));
}

// tables() of every text, the GIL released once a chunk of them.
py::list PyTablesMany(py::handle texts) {
  py::list out;
  KeptVector<std::string> kept_results;
  std::vector<std::string>& results = *kept_results;
  ForEachChunk(
      texts, "tables(sql)",
      [&results](const std::vector<SqlText>& chunk) {
        results.resize(chunk.size());
        for (std::size_t i = 0; i < chunk.size(); ++i) {
          GetTables(chunk[i].bytes, 0, results[i]);
          FinishText(chunk[i], results[i]);
        }
      },
      [&](const std::vector<SqlText>& chunk) {
        for (std::size_t i = 0; i < chunk.size(); ++i) out.append(Lines(chunk[i], results[i]));
      });
  return out;
}

}  // namespace
}  // namespace sqltables::python

PYBIND11_MODULE(_native, m) {
  using namespace sqltables::python;
  m.doc() = "The table list and table references of SQL text";
  m.def("get_tables", &PyGetTables, py::arg("sql"),
        "The table list of a select statement, each line ended by CR LF.");
  m.def("tables", &PyTables, py::arg("sql"),
        "The lines of get_tables(sql), without their line ends.");
  m.def("tables_many", &PyTablesMany, py::arg("texts"),
        "[tables(sql) for sql in texts], with the GIL released once for many "
        "texts rather than once a text.");
  m.def(
      "_pass_form",
      [] {
        return std::string(
            sqltables::PassFormName(sqltables::ActivePassForm()));
      },
      "The form the library's passes take here: portable, avx2, avx512bw "
      "or avx512.");
  AddReferences(m);
}

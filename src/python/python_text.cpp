#include "python_text.h"

#include <string>

namespace py = pybind11;

namespace sqltables::python {

SqlText ReadSql(py::handle sql) {
  PyObject* object = sql.ptr();
  if (PyBytes_Check(object)) {
    return {py::reinterpret_borrow<py::object>(sql),
            {PyBytes_AS_STRING(object), static_cast<std::size_t>(PyBytes_GET_SIZE(object))},
            true};
  }
  if (PyByteArray_Check(object)) {
    // A bytearray may change while the GIL is released: work on a copy.
    py::bytes copy(PyByteArray_AS_STRING(object), PyByteArray_GET_SIZE(object));
    std::string_view view(PyBytes_AS_STRING(copy.ptr()),
                          static_cast<std::size_t>(PyBytes_GET_SIZE(copy.ptr())));
    return {std::move(copy), view, true};
  }
  if (PyUnicode_Check(object)) {
    Py_ssize_t size = 0;
    if (const char* utf8 = PyUnicode_AsUTF8AndSize(object, &size)) {
      return {py::reinterpret_borrow<py::object>(sql),
              {utf8, static_cast<std::size_t>(size)}, false, !PyUnicode_IS_ASCII(object)};
    }
    // Lone surrogates have no UTF-8 form; their 3-byte spelling keeps one
    // byte sequence per character, so every str gets an answer.
    PyErr_Clear();
    PyObject* encoded = PyUnicode_AsEncodedString(object, "utf-8", "surrogatepass");
    if (encoded == nullptr) throw py::error_already_set();
    py::object owner = py::reinterpret_steal<py::object>(encoded);
    return {owner,
            {PyBytes_AS_STRING(encoded), static_cast<std::size_t>(PyBytes_GET_SIZE(encoded))},
            false, true};
  }
  throw py::type_error(std::string("sql must be str or bytes, not ") +
                       Py_TYPE(object)->tp_name);
}

py::object MakeText(std::string_view bytes, bool as_bytes) {
  if (as_bytes) return py::bytes(bytes.data(), bytes.size());
  auto size = static_cast<Py_ssize_t>(bytes.size());
  PyObject* text = PyUnicode_DecodeUTF8(bytes.data(), size, "surrogatepass");
  if (text == nullptr) {
    PyErr_Clear();
    text = PyUnicode_DecodeUTF8(bytes.data(), size, "replace");
    if (text == nullptr) throw py::error_already_set();
  }
  return py::reinterpret_steal<py::object>(text);
}

}  // namespace sqltables::python

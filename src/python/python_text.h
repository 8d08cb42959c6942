// Crossing between Python objects and the bytes the core reads and writes.
#ifndef SQLTABLES_PYTHON_PYTHON_TEXT_H
#define SQLTABLES_PYTHON_PYTHON_TEXT_H

#include <pybind11/pybind11.h>

#include <string_view>

namespace sqltables::python {

// The bytes of an SQL argument. For str they are its UTF-8 form; `owner`
// keeps the object that holds them alive while the GIL is released.
struct SqlText {
  pybind11::object owner;
  std::string_view bytes;
  bool is_bytes = false;
  // A str with characters beyond ASCII: its character positions differ
  // from the positions of its UTF-8 bytes.
  bool counts_characters = false;
};

// Accepts str, bytes and bytearray; anything else (None too) raises
// TypeError.
SqlText ReadSql(pybind11::handle sql);

// `bytes` as the caller's kind of text: bytes for bytes, str otherwise.
// Never raises for bad UTF-8: such bytes become U+FFFD.
pybind11::object MakeText(std::string_view bytes, bool as_bytes);

// Adds `references` to the module.
void AddReferences(pybind11::module_& m);

}  // namespace sqltables::python

#endif  // SQLTABLES_PYTHON_PYTHON_TEXT_H

#include "python_text.h"

#include <array>
#include <cstring>
#include <functional>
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

namespace {

// The texts made last, one a slot by their hash: a slot's text gives way
// to the next one made for it.
class SharedTexts {
 public:
  static constexpr std::size_t kLongest = 128;

  py::object Get(std::string_view bytes, bool as_bytes) {
    Slot& slot = slots_[std::hash<std::string_view>()(bytes) % kSlots];
    if (slot.text != nullptr && slot.as_bytes == as_bytes && Equals(slot, bytes)) {
      return py::reinterpret_borrow<py::object>(slot.text);
    }
    py::object made = MakeText(bytes, as_bytes);
    // Only ASCII str are kept: their bytes are their characters.
    if (!as_bytes && !PyUnicode_IS_ASCII(made.ptr())) return made;
    Py_XDECREF(slot.text);
    slot.text = made.inc_ref().ptr();
    slot.as_bytes = as_bytes;
    return made;
  }

 private:
  static constexpr std::size_t kSlots = 4096;
  struct Slot {
    PyObject* text = nullptr;
    bool as_bytes = false;
  };

  static bool Equals(const Slot& slot, std::string_view bytes) {
    if (slot.as_bytes) {
      return static_cast<std::size_t>(PyBytes_GET_SIZE(slot.text)) == bytes.size() &&
             std::memcmp(PyBytes_AS_STRING(slot.text), bytes.data(), bytes.size()) == 0;
    }
    return static_cast<std::size_t>(PyUnicode_GET_LENGTH(slot.text)) == bytes.size() &&
           std::memcmp(PyUnicode_1BYTE_DATA(slot.text), bytes.data(), bytes.size()) == 0;
  }

  std::array<Slot, kSlots> slots_{};
};

}  // namespace

py::object MakeSharedText(std::string_view bytes, bool as_bytes) {
  if (bytes.size() > SharedTexts::kLongest) return MakeText(bytes, as_bytes);
  // Made once, never destroyed: the texts it keeps live as long as the
  // interpreter, and no destructor runs without the GIL at exit.
  static SharedTexts* texts = new SharedTexts();
  return texts->Get(bytes, as_bytes);
}

}  // namespace sqltables::python

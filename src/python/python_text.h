// Crossing between Python objects and the bytes the core reads and writes.
#ifndef SQLTABLES_PYTHON_PYTHON_TEXT_H
#define SQLTABLES_PYTHON_PYTHON_TEXT_H

#include <pybind11/pybind11.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// MakeText of a short text seen lately gives the object made then: a log
// names the same tables in statement after statement, and making each
// name anew took most of the time the GIL was held for. With the GIL held.
pybind11::object MakeSharedText(std::string_view bytes, bool as_bytes);

// Releasing the GIL pays only where the core works longer than taking the
// GIL back costs: with four threads calling on texts of a few KB, taking
// it back made every call several times slower than holding it. Measured
// (bench/python/threads.py): the release pays from about 64 KB for the
// table list and 32 KB for the references.
inline constexpr std::size_t kReleaseGilForTables = 64 << 10;
inline constexpr std::size_t kReleaseGilForReferences = 32 << 10;

// The GIL released for the scope when `bytes` reach `threshold`.
class ReleaseGilFrom {
 public:
  ReleaseGilFrom(std::size_t bytes, std::size_t threshold) {
    if (bytes >= threshold) release_.emplace();
  }

 private:
  std::optional<pybind11::gil_scoped_release> release_;
};

// Python's cyclic collector paused while a result is built: the objects
// are new and hold no cycles, yet every allocation counts towards a
// collection that walks them again, which took half the time of building
// a large result. The collector's state is restored afterwards.
class GcPause {
 public:
  GcPause() : was_enabled_(PyGC_Disable()) {}
  ~GcPause() {
    if (was_enabled_) PyGC_Enable();
  }
  GcPause(const GcPause&) = delete;
  GcPause& operator=(const GcPause&) = delete;

 private:
  int was_enabled_;
};

// What a kept entry may hold on to from call to call (TrimKept of each
// kind): a result of a large text is freed, not kept.
inline void TrimKept(std::string& text) {
  if (text.capacity() > (64 << 10)) std::string().swap(text);
}
inline void TrimKept(SqlText&) {}

// A vector kept on each thread from call to call: a batch's storage,
// made and freed on every call, was mapped and unmapped each time, and on
// several threads the kernel's lock on the address space made the calls
// wait for one another. A call made while one is using it (from a
// destructor run in the middle, say) gets a vector of its own. At most
// `kept` entries stay when the call ends, each trimmed.
template <typename T, std::size_t kept = 4096>
class KeptVector {
 public:
  KeptVector() : nested_(InUse()) { InUse() = true; }
  ~KeptVector() {
    if (nested_) return;
    std::vector<T>& v = Kept();
    if (v.size() > kept) v.resize(kept);
    for (T& entry : v) TrimKept(entry);
    InUse() = false;
  }
  KeptVector(const KeptVector&) = delete;
  KeptVector& operator=(const KeptVector&) = delete;
  std::vector<T>& operator*() { return nested_ ? own_ : Kept(); }
  std::vector<T>* operator->() { return &**this; }

 private:
  static std::vector<T>& Kept() {
    thread_local std::vector<T> v;
    return v;
  }
  static bool& InUse() {
    thread_local bool in_use = false;
    return in_use;
  }
  bool nested_;
  std::vector<T> own_;
};

// Runs a batch call over `texts`, an iterable of SQL texts (a lone str or
// bytes is refused: it would be taken character by character): gathers
// them in chunks of up to 4 MB or 16,384 texts, calls `run(chunk)` for each
// chunk with the GIL released once, then `emit(chunk)` with it held. A
// pending signal (Ctrl+C) is raised between chunks.
template <typename Run, typename Emit>
void ForEachChunk(pybind11::handle texts, const char* single, Run run, Emit emit) {
  constexpr std::size_t kChunkBytes = 4 << 20;
  constexpr std::size_t kChunkTexts = 16384;
  PyObject* object = texts.ptr();
  if (PyUnicode_Check(object) || PyBytes_Check(object) || PyByteArray_Check(object)) {
    throw pybind11::type_error(std::string("texts must be an iterable of texts, not one ") +
                               Py_TYPE(object)->tp_name + "; for one text call " + single);
  }
  // Emptied after each chunk, with the GIL held (its entries hold objects).
  KeptVector<SqlText, 0> kept_chunk;
  std::vector<SqlText>& chunk = *kept_chunk;
  chunk.clear();
  std::size_t bytes = 0;
  const auto flush = [&] {
    {
      pybind11::gil_scoped_release release;
      run(chunk);
    }
    {
      GcPause pause;
      emit(chunk);
    }
    chunk.clear();
    bytes = 0;
    if (PyErr_CheckSignals() != 0) throw pybind11::error_already_set();
  };
  const auto add = [&](pybind11::handle text) {
    chunk.push_back(ReadSql(text));
    bytes += chunk.back().bytes.size();
    if (chunk.size() >= kChunkTexts || bytes >= kChunkBytes) flush();
  };
  if (PyList_CheckExact(object)) {
    // A list is read by index: it may change while the GIL is released
    // between chunks, so its size is looked at each time.
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(object); ++i) {
      add(pybind11::reinterpret_borrow<pybind11::object>(PyList_GET_ITEM(object, i)));
    }
  } else {
    for (pybind11::handle text : pybind11::iter(texts)) add(text);
  }
  if (!chunk.empty()) flush();
}

// Adds `references`, `references_many`, `statements`, `qualified_name`,
// `DIALECTS` and `FOLDS` to the module.
void AddReferences(pybind11::module_& m);

}  // namespace sqltables::python

#endif  // SQLTABLES_PYTHON_PYTHON_TEXT_H

// An array of trivially copyable entries that grows with realloc rather
// than by copying into a new block: a large block then grows in place or
// is moved by remapping its pages, so that growing never holds the old
// entries and the new ones at once, as a std::vector does on the way from
// N to 2N. For the stacks that a script may make as large as itself.
#ifndef SQLTABLES_CORE_REFERENCES_SCANNER_GROWING_ARRAY_H
#define SQLTABLES_CORE_REFERENCES_SCANNER_GROWING_ARRAY_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace sqltables::refs {

template <typename T>
class GrowingArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  GrowingArray() = default;
  GrowingArray(const GrowingArray&) = delete;
  GrowingArray& operator=(const GrowingArray&) = delete;
  ~GrowingArray() { std::free(data_); }

  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T& back() { return data_[size_ - 1]; }

  void push_back(const T& value) {
    if (size_ == capacity_) Grow();
    data_[size_++] = value;
  }
  void pop_back() { --size_; }
  void clear() { size_ = 0; }
  // Only ever shortens: what was cut is not brought back.
  void resize(std::size_t size) {
    if (size < size_) size_ = size;
  }
  // Drops the first `count` entries.
  void erase_front(std::size_t count) {
    if (count == 0) return;
    std::memmove(static_cast<void*>(data_), data_ + count, (size_ - count) * sizeof(T));
    size_ -= count;
  }
  // Frees the block.
  void release() {
    std::free(data_);
    data_ = nullptr;
    size_ = capacity_ = 0;
  }

 private:
  void Grow() {
    const std::size_t capacity = capacity_ < 16 ? 16 : capacity_ + capacity_ / 2;
    if (capacity > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    void* grown = std::realloc(static_cast<void*>(data_), capacity * sizeof(T));
    if (grown == nullptr) throw std::bad_alloc();
    data_ = static_cast<T*>(grown);
    capacity_ = capacity;
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace sqltables::refs

#endif  // SQLTABLES_CORE_REFERENCES_SCANNER_GROWING_ARRAY_H

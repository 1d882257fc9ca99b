// The conversion's own allocations, checked: a store that memory can't hold
// makes the conversion fail as Status::out_of_memory, in a build with
// exceptions and in one without them (the page's WebAssembly module), where
// a failed allocation of the standard containers would end the program.
// They are the few whose size the input decides: a route's positions, its
// name, and the simplification's arrays.

#ifndef RTETRK_CONVERT_CHECKED_ARRAY_H_
#define RTETRK_CONVERT_CHECKED_ARRAY_H_

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace convert {

// Reallocates `pointer` (null for a new block) to `count` elements of
// `size` bytes: the new block, or null when it can't be had (the old one is
// then left as it was). A product that overflows fails too.
void* reallocate_checked(void* pointer, size_t count, size_t size);
void release_checked(void* pointer);

// Decides, for the tests, whether an allocation of `bytes` is tried at all:
// false fails it as if memory were short. Null (the default) tries them
// all.
using AllocationCheck = bool (*)(size_t bytes);
void set_allocation_check(AllocationCheck check);

// A growable array of trivially copyable elements whose growth says whether
// it succeeded. Elements that growth adds are not initialized.
template <typename T>
class CheckedArray {
  static_assert(std::is_trivially_copyable<T>::value,
                "elements are moved as bytes");

 public:
  CheckedArray() = default;
  ~CheckedArray() { release_checked(data_); }
  CheckedArray(const CheckedArray&) = delete;
  CheckedArray& operator=(const CheckedArray&) = delete;

  T* data() { return data_; }
  const T* data() const { return data_; }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  T& back() { return data_[size_ - 1]; }
  const T& back() const { return data_[size_ - 1]; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

  // Room for at least `count` elements; false if it can't be had.
  bool reserve(size_t count) {
    if (count <= capacity_) return true;
    void* grown = reallocate_checked(data_, count, sizeof(T));
    if (!grown) return false;
    data_ = static_cast<T*>(grown);
    capacity_ = count;
    return true;
  }

  // `count` elements: fewer keeps the first ones, more adds some that are
  // not initialized. False, with nothing changed, if they can't be had.
  bool resize(size_t count) {
    if (!reserve(count)) return false;
    size_ = count;
    return true;
  }

  // Adds one element, doubling the room when it is full.
  bool push_back(const T& value) {
    if (size_ == capacity_ &&
        !reserve(capacity_ < 8 ? 8 : capacity_ + capacity_ / 2)) {
      return false;
    }
    data_[size_++] = value;
    return true;
  }

  // Adds `count` elements from `values`.
  bool append(const T* values, size_t count) {
    if (count > capacity_ - size_ &&
        !reserve(size_ + (count > size_ ? count : size_))) {
      return false;
    }
    for (size_t i = 0; i < count; ++i) data_[size_ + i] = values[i];
    size_ += count;
    return true;
  }

  void clear() { size_ = 0; }

 private:
  T* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace convert

#endif  // RTETRK_CONVERT_CHECKED_ARRAY_H_

// Array<T>: a plain contiguous block of exactly count elements, used where
// the size is known in advance; it keeps no spare capacity.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/Fatal.h"
#include "core/Rotation.h"
#include "core/TypeName.h"

namespace lk {

// Owns its block, and each change of size allocates a new one, so pointers, references and
// iterators into the array do not survive it. T needs a default constructor and assignment.
template <typename T>
class Array {
 public:
  Array() = default;
  explicit Array(int32_t n) { Resize(n); }
  // The members start as 0 and null, so the assignment has no old block to lose.
  Array(const Array& other) { *this = other; }
  Array& operator=(const Array& other) {
    if (this == &other) return *this;
    // The new block is allocated before the old one is freed, so a failed allocation leaves the
    // array as it was.
    T* block = other.count_ > 0 ? new T[other.count_] : nullptr;
    for (int32_t i = 0; i < other.count_; ++i) block[i] = other.items_[i];
    delete[] items_;
    items_ = block;
    count_ = other.count_;
    return *this;
  }
  // The source is left empty with a null block, so its destructor frees nothing and the block has
  // one owner.
  Array(Array&& other) noexcept
      : count_(std::exchange(other.count_, 0)), items_(std::exchange(other.items_, nullptr)) {}
  Array& operator=(Array&& other) noexcept {
    if (this != &other) {
      delete[] items_;
      count_ = std::exchange(other.count_, 0);
      items_ = std::exchange(other.items_, nullptr);
    }
    return *this;
  }
  ~Array() { delete[] items_; }

  int32_t Count() const { return count_; }

  /// A new block of exactly n elements; the first min(count, n) are kept.
  void Resize(int32_t n) {
    if (n <= 0) {
      Clear();
      return;
    }
    if (n == count_) return;
    // The parentheses value-initialise the block, so added elements of a plain type such as int
    // start at 0.
    T* block = new T[n]();
    int32_t keep = n < count_ ? n : count_;
    for (int32_t i = 0; i < keep; ++i) block[i] = std::move(items_[i]);
    delete[] items_;
    items_ = block;
    count_ = n;
  }
  void Clear() {
    delete[] items_;
    items_ = nullptr;
    count_ = 0;
  }

  T& operator[](int32_t i) { return items_[CheckIndex(i)]; }
  const T& operator[](int32_t i) const { return items_[CheckIndex(i)]; }
  // Gives null for a bad index, where operator[] ends in FatalIndex.
  T* TryAt(int32_t i) { return (i >= 0 && i < count_) ? &items_[i] : nullptr; }
  const T* TryAt(int32_t i) const { return (i >= 0 && i < count_) ? &items_[i] : nullptr; }

  void Add(const T& value) {
    // Copied first: value may be an element of this array, which the
    // resize moves.
    T copy(value);
    // Every call moves all elements to a new block, so n calls cost about n²/2 moves; use Resize
    // first when the final count is known.
    Resize(count_ + 1);
    items_[count_ - 1] = std::move(copy);
  }
  void AppendAll(const Array& other) {
    if (other.count_ == 0) return;
    // The copy lets an array be appended to itself: [1, 2] becomes [1, 2, 1, 2].
    Array copy(other);
    int32_t old = count_;
    Resize(count_ + copy.count_);
    for (int32_t i = 0; i < copy.count_; ++i) items_[old + i] = copy.items_[i];
  }
  /// Removes [a, b], clipped to the valid indices.
  void RemoveRange(int32_t a, int32_t b) {
    if (a < 0) a = 0;
    if (b >= count_) b = count_ - 1;
    if (a > b) return;
    // Both ends are removed: with 5 elements, a = 1 and b = 3 leave n = 2, the old elements 0 and
    // 4.
    int32_t n = count_ - (b - a + 1);
    if (n <= 0) {
      Clear();
      return;
    }
    T* block = new T[n];
    int32_t k = 0;
    for (int32_t i = 0; i < count_; ++i)
      if (i < a || i > b) block[k++] = std::move(items_[i]);
    delete[] items_;
    items_ = block;
    count_ = n;
  }
  // The element from `a` ends up at index `b` and those between shift by one: Move(0, 2) turns A B
  // C D into B C A D. False means that nothing changed.
  bool Move(int32_t a, int32_t b) {
    if (a < 0 || a >= count_ || b < 0 || b >= count_ || a == b) return false;
    T e = std::move(items_[a]);
    if (a < b)
      for (int32_t i = a; i < b; ++i) items_[i] = std::move(items_[i + 1]);
    else
      for (int32_t i = a; i > b; --i) items_[i] = std::move(items_[i - 1]);
    items_[b] = std::move(e);
    return true;
  }
  bool Swap(int32_t i, int32_t j) {
    if (i < 0 || j < 0 || i >= count_ || j >= count_ || i == j) return false;
    std::swap(items_[i], items_[j]);
    return true;
  }
  bool RotateLeft(int32_t k) {
    const int32_t start = RotationStart(count_, k);
    if (start < 0) return false;
    Rebuild(start);
    return true;
  }
  bool RotateRight(int32_t k) {
    const int32_t start = RotationStart(count_, k);
    if (start < 0) return false;
    // Brings the last `start` elements to the front: with 5 elements and start 2, Rebuild begins
    // at index 3 and A B C D E becomes D E A B C.
    Rebuild(count_ - start);
    return true;
  }

  /// Sorts with a qsort-style comparison of two elements; elements that
  /// compare equal keep their order.
  void Sort(int (*compare)(const T& a, const T& b)) {
    if (count_ < 2) return;
    // std::stable_sort wants a "less than" test, so only a negative result counts as before.
    std::stable_sort(items_, items_ + count_, [compare](const T& a, const T& b) { return compare(a, b) < 0; });
  }

  T* begin() { return items_; }
  T* end() { return items_ + count_; }
  const T* begin() const { return items_; }
  const T* end() const { return items_ + count_; }

 private:
  int32_t CheckIndex(int32_t i) const {
    if (i < 0 || i >= count_) FatalIndex(TypeName<T>::Get(), i, count_);
    return i;
  }
  // Makes the element at `first` the new first one; the remainder wraps the index to the front.
  // `first` may equal count_, which leaves the order unchanged.
  void Rebuild(int32_t first) {
    T* block = new T[count_];
    for (int32_t i = 0; i < count_; ++i) block[i] = std::move(items_[(first + i) % count_]);
    delete[] items_;
    items_ = block;
  }

  int32_t count_ = 0;
  T* items_ = nullptr;
};

}  // namespace lk

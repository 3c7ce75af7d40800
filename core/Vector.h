// Vector<T>: individually allocated elements held by a slot array with free
// room at both ends, so adding at the front and at the back are both cheap
// and element pointers stay valid while others are inserted or removed.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/Fatal.h"
#include "core/Rotation.h"
#include "core/String.h"
#include "core/TypeName.h"

namespace lk {

template <typename T>
class Vector {
 public:
  Vector() = default;
  Vector(const Vector& other) { CopyFrom(other); }
  Vector& operator=(const Vector& other) {
    if (this != &other) {
      Clear();
      CopyFrom(other);
    }
    return *this;
  }
  Vector(Vector&& other) noexcept { TakeFrom(other); }
  Vector& operator=(Vector&& other) noexcept {
    if (this != &other) {
      Clear();
      TakeFrom(other);
    }
    return *this;
  }
  ~Vector() { Clear(); }

  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }
  int32_t Offset() const { return offset_; }
  bool IsEmpty() const { return count_ == 0; }

  /// Makes room for n elements (see the growth rule in the class comment).
  void Reserve(int32_t n) {
    // Never drops elements: a request below the count keeps them all.
    if (n < count_) n = count_;
    if (capacity_ < n || (n > 500 && n < capacity_ / 4)) {
      int32_t capacity = n + n / 2;
      int32_t offset = n / 4;
      T** slots = static_cast<T**>(HardRealloc(nullptr, sizeof(T*) * static_cast<size_t>(capacity > 0 ? capacity : 1)));
      int32_t keep = count_;
      if (keep > 0) std::memcpy(slots + offset, slots_ + offset_, sizeof(T*) * static_cast<size_t>(keep));
      std::free(slots_);
      slots_ = slots;
      capacity_ = capacity;
      offset_ = offset;
    } else if (offset_ + n > capacity_) {
      int32_t offset = (capacity_ - n) / 2;
      std::memmove(slots_ + offset, slots_ + offset_, sizeof(T*) * static_cast<size_t>(count_));
      offset_ = offset;
    }
  }

  /// Inserts an element (ownership passes to the vector); the index is
  /// clipped to 0..count. Returns the element.
  T* Insert(int32_t i, T* element) {
    if (i < 0) i = 0;
    if (i > count_) i = count_;
    if (count_ < capacity_) {
      if (offset_ > (capacity_ - count_) / 2 || offset_ + count_ == capacity_) {
        if (offset_ > 0) {
          std::memmove(slots_ + offset_ - 1, slots_ + offset_, sizeof(T*) * static_cast<size_t>(i));
          --offset_;
        } else {
          MoveBack(i);
        }
      } else {
        MoveBack(i);
      }
    } else {
      Reserve(count_ + 1);
      MoveBack(i);
    }
    slots_[offset_ + i] = element;
    ++count_;
    return element;
  }
  T* Add(T* element) { return Insert(count_, element); }
  T* Add(const T& value) { return Insert(count_, new T(value)); }
  T* Add(T&& value) { return Insert(count_, new T(std::move(value))); }
  T* AddNew() { return Insert(count_, new T()); }
  T* InsertNew(int32_t i) { return Insert(i, new T()); }

  T& operator[](int32_t i) { return *slots_[offset_ + CheckIndex(i)]; }
  const T& operator[](int32_t i) const { return *slots_[offset_ + CheckIndex(i)]; }
  T& At(int32_t i) { return (*this)[i]; }
  const T& At(int32_t i) const { return (*this)[i]; }
  T* TryAt(int32_t i) { return (i >= 0 && i < count_) ? slots_[offset_ + i] : nullptr; }
  const T* TryAt(int32_t i) const { return (i >= 0 && i < count_) ? slots_[offset_ + i] : nullptr; }
  T& First() { return (*this)[0]; }
  T& Last() { return (*this)[count_ - 1]; }

  /// Removes and deletes the element at i; false when out of range.
  bool RemoveAt(int32_t i) {
    T* e = Take(i);
    if (!e) return false;
    delete e;
    return true;
  }
  /// Removes the element at i and hands it to the caller; null when out of range.
  T* Take(int32_t i) {
    if (i < 0 || i >= count_) return nullptr;
    T* e = slots_[offset_ + i];
    if (i < count_ / 2) {
      std::memmove(slots_ + offset_ + 1, slots_ + offset_, sizeof(T*) * static_cast<size_t>(i));
      ++offset_;
    } else {
      std::memmove(slots_ + offset_ + i, slots_ + offset_ + i + 1, sizeof(T*) * static_cast<size_t>(count_ - i - 1));
    }
    --count_;
    return e;
  }

  void SetCount(int32_t n) {
    if (n <= 0) {
      Clear();
      return;
    }
    if (n > count_) {
      Reserve(n);
      while (count_ < n) AddNew();
    } else {
      while (count_ > n) RemoveAt(count_ - 1);
    }
  }

  void Clear() {
    for (int32_t i = 0; i < count_; ++i) delete slots_[offset_ + i];
    std::free(slots_);
    slots_ = nullptr;
    count_ = offset_ = capacity_ = 0;
  }

  void AppendAll(const Vector& other) {
    if (&other == this) {
      Vector copy(other);
      AppendAll(copy);
      return;
    }
    Reserve(count_ + other.count_);
    for (int32_t i = 0; i < other.count_; ++i) Add(other[i]);
  }

  bool Swap(int32_t i, int32_t j) {
    if (i < 0 || j < 0 || i >= count_ || j >= count_ || i == j) return false;
    std::swap(slots_[offset_ + i], slots_[offset_ + j]);
    return true;
  }

  /// Moves one element from index a to index b.
  bool Move(int32_t a, int32_t b) {
    if (a < 0 || a >= count_ || b < 0 || b >= count_ || a == b) return false;
    T* e = Take(a);
    Insert(b, e);
    return true;
  }

  /// Makes the element at k (mod count) the first.
  bool RotateLeft(int32_t k) {
    const int32_t start = RotationStart(count_, k);
    if (start < 0) return false;
    Rebuild(start);
    return true;
  }
  /// Makes the element at count - k (mod count) the first.
  bool RotateRight(int32_t k) {
    const int32_t start = RotationStart(count_, k);
    if (start < 0) return false;
    Rebuild(count_ - start);
    return true;
  }

  /// Sorts with a qsort-style comparison of two elements.
  void Sort(int (*compare)(const T& a, const T& b)) {
    if (count_ < 2) return;
    // qsort hands us pointers to slots; the comparison function sees elements.
    static thread_local int (*current)(const T&, const T&) = nullptr;
    auto saved = current;
    current = compare;
    std::qsort(slots_ + offset_, static_cast<size_t>(count_), sizeof(T*), [](const void* a, const void* b) {
      return current(**static_cast<T* const*>(a), **static_cast<T* const*>(b));
    });
    current = saved;
  }

  T* RandomElement() { return count_ > 0 ? slots_[offset_ + LibraryRandom().Below(count_)] : nullptr; }

  /// Index of the first element equal to value, or -1.
  int32_t IndexOf(const T& value) const {
    for (int32_t i = 0; i < count_; ++i)
      if (*slots_[offset_ + i] == value) return i;
    return -1;
  }

  // Range-for support over elements.
  class Iterator {
   public:
    Iterator(T* const* p) : p_(p) {}
    T& operator*() const { return **p_; }
    Iterator& operator++() {
      ++p_;
      return *this;
    }
    bool operator!=(const Iterator& o) const { return p_ != o.p_; }

   private:
    T* const* p_;
  };
  Iterator begin() const { return Iterator(slots_ ? slots_ + offset_ : nullptr); }
  Iterator end() const { return Iterator(slots_ ? slots_ + offset_ + count_ : nullptr); }

 private:
  int32_t CheckIndex(int32_t i) const {
    if (i < 0 || i >= count_) FatalIndex(TypeName<T>::Get(), i, count_);
    return i;
  }
  void MoveBack(int32_t i) {
    std::memmove(slots_ + offset_ + i + 1, slots_ + offset_ + i, sizeof(T*) * static_cast<size_t>(count_ - i));
  }
  void Rebuild(int32_t first) {
    int32_t capacity = count_ + count_ / 2;
    int32_t offset = count_ / 4;
    T** slots = static_cast<T**>(HardRealloc(nullptr, sizeof(T*) * static_cast<size_t>(capacity)));
    for (int32_t i = 0; i < count_; ++i) slots[offset + i] = slots_[offset_ + (first + i) % count_];
    std::free(slots_);
    slots_ = slots;
    capacity_ = capacity;
    offset_ = offset;
  }
  void CopyFrom(const Vector& other) {
    if (other.count_ == 0) return;
    capacity_ = other.count_ + other.count_ / 2;
    offset_ = other.count_ / 4;
    slots_ = static_cast<T**>(HardRealloc(nullptr, sizeof(T*) * static_cast<size_t>(capacity_)));
    for (int32_t i = 0; i < other.count_; ++i) slots_[offset_ + i] = new T(other[i]);
    count_ = other.count_;
  }
  void TakeFrom(Vector& other) {
    count_ = std::exchange(other.count_, 0);
    offset_ = std::exchange(other.offset_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    slots_ = std::exchange(other.slots_, nullptr);
  }

  int32_t count_ = 0;
  int32_t offset_ = 0;
  int32_t capacity_ = 0;
  T** slots_ = nullptr;
};

}  // namespace lk

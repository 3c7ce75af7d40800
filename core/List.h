// List<T>: a doubly linked list whose iteration cursor already holds the
// following node, so the current node may be removed while iterating.
#pragma once

#include <cstdint>
#include <utility>

#include "core/Fatal.h"

namespace lk {

// The list owns its linked nodes: Remove, Clear and the destructor delete them, while Unlink hands
// a node to the caller, who may pass it to LinkFront or LinkBack again. The link functions and
// Unlink keep both end pointers and the count in step, so an empty list has two null ends and
// count 0.
template <typename T>
class List {
 public:
  struct Node {
    Node* previous = nullptr;
    Node* next = nullptr;
    T value{};
  };

  /// Forward or backward walk; the cursor keeps the following node.
  struct Cursor {
    Node* current = nullptr;
    // Read when the cursor moves, so removing this node while it waits here leaves the cursor
    // dangling, and a node inserted right after the current one is skipped.
    Node* following = nullptr;
  };

  List() = default;
  List(const List& other) { AppendAll(other); }
  List& operator=(const List& other) {
    if (this != &other) {
      Clear();
      AppendAll(other);
    }
    return *this;
  }
  List(List&& other) noexcept { TakeFrom(other); }
  List& operator=(List&& other) noexcept {
    if (this != &other) {
      // TakeFrom overwrites the end pointers without deleting anything, so the old nodes must go
      // first.
      Clear();
      TakeFrom(other);
    }
    return *this;
  }
  ~List() { Clear(); }

  int32_t Count() const { return count_; }
  bool IsEmpty() const { return count_ == 0; }
  Node* FirstNode() const { return first_; }
  Node* LastNode() const { return last_; }

  /// Adds an element and returns it in place.
  T& AddFront(T value = T()) { return LinkFront(new Node{nullptr, nullptr, std::move(value)})->value; }
  T& AddBack(T value = T()) { return LinkBack(new Node{nullptr, nullptr, std::move(value)})->value; }

  // The node must not be linked in a list, because its old links are overwritten without repairing
  // its neighbours.
  Node* LinkFront(Node* n) {
    n->previous = nullptr;
    n->next = first_;
    if (first_) first_->previous = n; else last_ = n;
    first_ = n;
    ++count_;
    return n;
  }
  Node* LinkBack(Node* n) {
    n->next = nullptr;
    n->previous = last_;
    if (last_) last_->next = n; else first_ = n;
    last_ = n;
    ++count_;
    return n;
  }
  /// Unlinks a node without deleting it.
  void Unlink(Node* n) {
    if (n->previous) n->previous->next = n->next; else first_ = n->next;
    if (n->next) n->next->previous = n->previous; else last_ = n->previous;
    n->previous = n->next = nullptr;
    --count_;
  }
  void Remove(Node* n) {
    Unlink(n);
    delete n;
  }
  bool RemoveFirst() {
    if (!first_) return false;
    Remove(first_);
    return true;
  }
  bool RemoveLast() {
    if (!last_) return false;
    Remove(last_);
    return true;
  }
  Node* FindNode(const T& value) const {
    for (Node* n = first_; n; n = n->next)
      if (n->value == value) return n;
    return nullptr;
  }
  void Clear() {
    Node* n = first_;
    while (n) {
      Node* next = n->next;
      delete n;
      n = next;
    }
    first_ = last_ = nullptr;
    count_ = 0;
  }
  void AppendAll(const List& other) {
    if (&other == this) {
      // Appending a list to itself directly would never end, since the loop would keep reaching
      // the nodes it adds.
      List copy(other);
      AppendAll(copy);
      return;
    }
    for (Node* n = other.first_; n; n = n->next) AddBack(n->value);
  }

  /// Element at index, walking from the nearer end; fatal when out of range.
  T& At(int32_t i) {
    if (i < 0 || i >= count_) InternalFatal(kModuleCore, __LINE__);
    return NodeAt(i)->value;
  }
  T* RandomElement() { return count_ ? &NodeAt(LibraryRandom().Below(count_))->value : nullptr; }

  T* First(Cursor& c) const {
    c.current = first_;
    c.following = first_ ? first_->next : nullptr;
    return c.current ? &c.current->value : nullptr;
  }
  T* Next(Cursor& c) const {
    c.current = c.following;
    c.following = c.current ? c.current->next : nullptr;
    return c.current ? &c.current->value : nullptr;
  }
  T* Last(Cursor& c) const {
    c.current = last_;
    c.following = last_ ? last_->previous : nullptr;
    return c.current ? &c.current->value : nullptr;
  }
  // Continues a walk begun with Last; after First the cursor's following node lies the other way.
  T* Previous(Cursor& c) const {
    c.current = c.following;
    c.following = c.current ? c.current->previous : nullptr;
    return c.current ? &c.current->value : nullptr;
  }

 private:
  Node* NodeAt(int32_t i) const {
    // With 5 elements, indexes 0 and 1 walk from the front and 2 to 4 from the back, so index 3
    // takes one step. The index must already be in range.
    if (i < count_ / 2) {
      Node* n = first_;
      while (i-- > 0) n = n->next;
      return n;
    }
    Node* n = last_;
    for (int32_t k = count_ - 1; k > i; --k) n = n->previous;
    return n;
  }
  // Leaves the source empty but usable, so its destructor won't delete the moved nodes.
  void TakeFrom(List& o) {
    count_ = std::exchange(o.count_, 0);
    first_ = std::exchange(o.first_, nullptr);
    last_ = std::exchange(o.last_, nullptr);
  }

  int32_t count_ = 0;
  Node* first_ = nullptr;
  Node* last_ = nullptr;
};

}  // namespace lk

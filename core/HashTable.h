// HashTable<V,K>: chains of Bucket entries, plus one table-wide list that
// keeps the insertion order; iteration follows that order. Inserting never
// rehashes by itself: owners call Rehash() when they expect growth.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/Array.h"
#include "core/Checksum.h"
#include "core/String.h"

namespace lk {

/// Hash of a key: the additive checksum for String keys, the first 32-bit
/// word for every other key type.
template <typename K>
uint32_t HashKey(const K& key) {
  uint32_t word = 0;
  std::memcpy(&word, &key, sizeof(K) < 4 ? sizeof(K) : 4);
  if constexpr (sizeof(K) < 4) word &= (1u << (8 * sizeof(K))) - 1;
  return word;
}
template <>
inline uint32_t HashKey<String>(const String& key) {
  return Checksum(key.Data(), key.Length());
}

template <typename V, typename K>
struct Bucket {
  K key{};
  void* chain = nullptr;  // the chain it lives in
  Bucket* older = nullptr;
  Bucket* newer = nullptr;
  V value{};
  Bucket* chainNext = nullptr;  // link inside the chain
};

template <typename V, typename K>
class HashTable {
 public:
  using Entry = Bucket<V, K>;

  /// Bucket count = (expected + 1) * 1.25, truncated.
  explicit HashTable(int32_t expected = 16) {
    int32_t n = static_cast<int32_t>((expected + 1) * 1.25);
    chains_.Resize(n < 1 ? 1 : n);
  }
  HashTable(const HashTable&) = delete;
  HashTable& operator=(const HashTable&) = delete;
  ~HashTable() { Clear(); }

  int32_t Count() const { return count_; }
  int32_t BucketCount() const { return chains_.Count(); }

  /// Overwrites an existing key's value (returns false) or adds a new entry
  /// at the front of its chain and the newest end of the order (true).
  bool Set(const K& key, const V& value) {
    if (Entry* e = FindEntry(key)) {
      e->value = value;
      return false;
    }
    Entry* e = new Entry;
    e->key = key;
    e->value = value;
    Entry*& head = chains_[Index(key)];
    e->chainNext = head;
    e->chain = &head;
    head = e;
    e->older = newest_;
    if (newest_) newest_->newer = e; else oldest_ = e;
    newest_ = e;
    ++count_;
    return true;
  }
  V* Get(const K& key) {
    Entry* e = FindEntry(key);
    return e ? &e->value : nullptr;
  }
  const V* Get(const K& key) const { return const_cast<HashTable*>(this)->Get(key); }
  bool Contains(const K& key) const { return const_cast<HashTable*>(this)->FindEntry(key) != nullptr; }

  bool Remove(const K& key) {
    Entry* e = FindEntry(key);
    if (!e) return false;
    Remove(e);
    return true;
  }
  void Remove(Entry* e) {
    UnlinkFromChain(e);
    if (e->older) e->older->newer = e->newer; else oldest_ = e->newer;
    if (e->newer) e->newer->older = e->older; else newest_ = e->older;
    delete e;
    --count_;
  }

  /// n <= 0 applies the automatic rule (grow by 1.6 when overloaded).
  void Rehash(int32_t n = 0) {
    const int32_t buckets = chains_.Count();
    if (n <= 0) {
      if (count_ < 4 * buckets && (buckets < 400 || buckets < 16 * count_)) return;
      n = static_cast<int32_t>(count_ * 1.6);
      if (n < 16) n = 16;
    }
    if (n == buckets) return;
    Array<Entry*> fresh(n);
    for (int32_t i = 0; i < n; ++i) fresh[i] = nullptr;
    chains_ = std::move(fresh);
    for (Entry* e = oldest_; e; e = e->newer) {
      Entry*& head = chains_[Index(e->key)];
      e->chainNext = head;
      e->chain = &head;
      head = e;
    }
  }

  void Clear() {
    Entry* e = oldest_;
    while (e) {
      Entry* next = e->newer;
      delete e;
      e = next;
    }
    oldest_ = newest_ = nullptr;
    count_ = 0;
    for (int32_t i = 0; i < chains_.Count(); ++i) chains_[i] = nullptr;
  }

  Entry* Oldest() const { return oldest_; }
  Entry* Newest() const { return newest_; }

 private:
  int32_t Index(const K& key) const {
    return static_cast<int32_t>(HashKey<K>(key) % static_cast<uint32_t>(chains_.Count()));
  }
  Entry* FindEntry(const K& key) {
    for (Entry* e = chains_[Index(key)]; e; e = e->chainNext)
      if (e->key == key) return e;
    return nullptr;
  }
  void UnlinkFromChain(Entry* e) {
    Entry** link = static_cast<Entry**>(e->chain);
    while (*link && *link != e) link = &(*link)->chainNext;
    if (*link) *link = e->chainNext;
  }

  int32_t count_ = 0;
  Array<Entry*> chains_;
  Entry* oldest_ = nullptr;
  Entry* newest_ = nullptr;
};

}  // namespace lk

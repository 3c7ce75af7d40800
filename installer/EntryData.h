// The data of one archive entry as the writer sees it: a sequence of pieces.
//
// A large entry is never held whole: its bytes come block by block from the
// archive stream, so the writer takes them piece by piece and the data
// checksum is summed on the way. Data held in memory (or in a spool file)
// can be delivered again for a second write attempt; streamed data cannot.
#pragma once

#include <cstdint>

namespace sea {

/// The additive checksum of bytes that arrive in pieces split anywhere;
/// equals lk::Checksum of the concatenated bytes.
class RunningChecksum {
 public:
  void Add(const void* bytes, int32_t length);
  /// The checksum of everything added so far.
  uint32_t Value() const;

 private:
  uint32_t words_ = 0;     // sum of the whole 32-bit words so far
  uint8_t tail_[4] = {};   // bytes of a word not yet complete
  int32_t tailLength_ = 0;
  uint32_t length_ = 0;
};

/// Returned by EntryData::Next when a spool file cannot be read (the
/// system's last error tells why): a failed write attempt, not damage.
constexpr int kEntryDataReadFailed = -1;

/// An entry's data, delivered in pieces.
class EntryData {
 public:
  virtual ~EntryData() = default;
  /// Bytes in total.
  virtual int32_t Size() const = 0;
  /// The next piece, valid until the next call; a length of 0 once every
  /// byte was delivered. Returns 0, a corrupt code of the archive, or
  /// kEntryDataReadFailed.
  virtual int Next(const uint8_t*& piece, int32_t& length) = 0;
  /// Called after the last piece: 0, or the corrupt code (100) when the
  /// bytes delivered do not match the stored data checksum.
  virtual int End() { return 0; }
  /// True when Restart delivers the data again from its first byte.
  virtual bool CanRestart() const = 0;
  virtual void Restart() = 0;
};

/// Data that lies whole in memory (not owned); delivered as one piece.
class MemoryEntryData : public EntryData {
 public:
  MemoryEntryData(const uint8_t* data, int32_t size) : data_(data), size_(size) {}
  int32_t Size() const override { return size_; }
  int Next(const uint8_t*& piece, int32_t& length) override;
  bool CanRestart() const override { return true; }
  void Restart() override { delivered_ = false; }

 private:
  const uint8_t* data_;
  int32_t size_;
  bool delivered_ = false;
};

}  // namespace sea

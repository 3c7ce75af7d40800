// Byte streams: the abstract reading and writing halves with the helpers
// built on them, and MemoryStream over a String.
//
// The installer reads its payload, configuration block and archive records
// from memory through these interfaces, never through temporary files.
// Results are booleans; nothing here is fatal except exhausted memory.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "core/BitReader.h"
#include "core/String.h"

namespace lk {

/// The reading half of a stream.
class StreamReader {
 public:
  virtual ~StreamReader() = default;

  /// Reads exactly n bytes; true when all n were read.
  virtual bool ReadExact(void* buffer, int32_t n) = 0;
  /// Reads up to n bytes; returns the number read.
  virtual int32_t ReadUpTo(void* buffer, int32_t n) = 0;
  /// The byte at the position without moving; false at the end.
  virtual bool PeekByte(uint8_t& out) = 0;
  /// The little-endian 16-bit value at the position without moving; false
  /// when fewer than two bytes remain.
  virtual bool PeekWord16(uint16_t& out) = 0;
  /// The byte at the position; 0 at the end.
  virtual uint8_t CurrentByte() = 0;
  /// The byte before the position; 0 at the start.
  virtual uint8_t PreviousByte() = 0;
  /// The two bytes before the position, little-endian; 0 when there are
  /// fewer than two.
  virtual uint16_t PreviousWord16() = 0;
  /// SeekAbsolute(Position() + delta).
  virtual bool SeekRelative(int32_t delta);
  /// The byte offset of the position.
  virtual int32_t Position() const = 0;
  /// Moves to pos; false (position unchanged) unless 0 <= pos <= length.
  virtual bool SeekAbsolute(int32_t pos) = 0;
  /// True when 0 <= position < length.
  virtual bool HasData() const = 0;
  /// Bytes between the position and the end, or -1 when the stream cannot
  /// tell. Length-prefixed reads use it to refuse a length that cannot be
  /// satisfied before allocating room for it.
  virtual int64_t Remaining() const { return -1; }

  // ---- helpers on the operations above ----

  /// Reads n bytes at pos and returns to the old position; false when the
  /// seek fails or the read is short.
  bool ReadAt(int32_t pos, void* buffer, int32_t n);
  /// Reads 1 or 2 bytes and seeks back by the number read.
  bool PeekBytes(void* buffer, int32_t n);
  /// Consumes the byte when it equals b; otherwise leaves the position.
  bool ExpectByte(uint8_t b);
  /// Consumes the little-endian 16-bit value when it equals w.
  bool ExpectWord16(uint16_t w);
  /// A 32-bit little-endian length L, then L bytes. L < 0 fails, L = 0
  /// gives an empty string; a failed read empties out and fails.
  bool ReadLengthPrefixed(String& out);
  /// Bytes up to a zero byte (not stored). Fails only when not even the
  /// first byte can be read; an end before the zero byte still succeeds.
  bool ReadZeroTerminated(String& out);
  /// Bytes up to the delimiter (not stored) or the end; true only when the
  /// delimiter was found. out's block is trimmed to the exact length.
  bool ReadUntil(uint8_t delimiter, String& out);
  /// Extends text by n bytes read exactly from the stream; on failure text
  /// is cut back to its old length. n < 1 succeeds at once.
  bool AppendFromStream(String& text, int32_t n);
};

/// The writing half of a stream.
class StreamWriter {
 public:
  virtual ~StreamWriter() = default;

  /// Writes n bytes. A length of 0 succeeds; a negative length, or a null
  /// buffer with n > 0, fails.
  virtual bool Write(const void* buffer, int32_t n) = 0;

  // ---- helpers ----

  /// Writes n copies of the byte in pieces of at most 1,024 bytes; n <= 0
  /// fails.
  bool Fill(uint8_t byte, int32_t n);
  /// printf-style formatting through a 65,536-byte buffer (callers keep one
  /// piece shorter), then Write.
  bool WriteFormatted(const char* format, ...);
  bool WriteFormattedV(const char* format, va_list args);
  /// Writes a zero-terminated text without its terminator.
  bool WriteText(const char* text);
  /// Writes a string's bytes without a terminator.
  bool WriteString(const String& text);
};

/// A stream that can be read and written.
class Stream : public StreamReader, public StreamWriter {};

/// Both halves over a String buffer with one shared position.
class MemoryStream : public Stream {
 public:
  MemoryStream() = default;
  /// Reads (and may overwrite) a copy of the bytes, from position 0.
  explicit MemoryStream(const String& buffer) : buffer_(buffer) {}
  explicit MemoryStream(String&& buffer) : buffer_(static_cast<String&&>(buffer)) {}
  MemoryStream(const void* bytes, int32_t length) { buffer_.Assign(bytes, length); }

  /// Short reads copy what remains, zero-fill the rest of the buffer, move
  /// to the end and return false. n = 0 succeeds; n < 0 or a null buffer
  /// fails.
  bool ReadExact(void* buffer, int32_t n) override;
  int32_t ReadUpTo(void* buffer, int32_t n) override;
  bool PeekByte(uint8_t& out) override;
  bool PeekWord16(uint16_t& out) override;
  uint8_t CurrentByte() override;
  uint8_t PreviousByte() override;
  uint16_t PreviousWord16() override;
  int32_t Position() const override { return position_; }
  bool SeekAbsolute(int32_t pos) override;
  bool HasData() const override;
  int64_t Remaining() const override;

  /// Writes at the position and advances it; the buffer grows with at least
  /// 4,096 bytes of slack, and its length is the largest position written.
  bool Write(const void* buffer, int32_t n) override;
  /// Advances the position by n (growing the buffer) and returns the address
  /// of the n reserved bytes, which are zeroed; null for n <= 0. The address
  /// is valid until the next write.
  uint8_t* Reserve(int32_t n);
  /// Writes n bytes copied from source position; fails unless 0 <= source,
  /// n > 0 and source + n <= position (source and destination never overlap).
  bool CopyWithin(int32_t source, int32_t n);

  const String& Buffer() const { return buffer_; }
  /// Hands the buffer over and resets the stream to empty.
  String TakeBuffer();
  int32_t Length() const { return buffer_.Length(); }

 private:
  // Makes room up to end and returns the data pointer; null when end is
  // beyond the signed 32-bit range.
  char* GrowTo(int64_t end);

  int32_t position_ = 0;
  String buffer_;
};

}  // namespace lk

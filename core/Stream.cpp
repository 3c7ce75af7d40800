/*
 * Builds the reading and writing helpers of streams from a few basic operations, and implements
 * those operations over a memory buffer. The reader helpers combine ReadUpTo, ReadExact and the
 * seeks, stepping back over bytes that did not match; the writer helpers all end in Write. The
 * memory stream has one position for both directions, so written data is read back only after a
 * seek. A write before the end overwrites, and one that passes the end makes the buffer grow.
 */
#include "core/Stream.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/TextFormat.h"

namespace lk {

namespace {

constexpr int32_t kWriteSlack = 4096;
constexpr int32_t kFillPiece = 1024;
constexpr int kFormatBuffer = 65536;

bool Inside(const String& s, const void* p) {
  const char* c = static_cast<const char*>(p);
  return s.Data() != nullptr && c >= s.Data() && c < s.Data() + s.Allocated();
}

}  // namespace

// ---- StreamReader ----

bool StreamReader::SeekRelative(int32_t delta) {
  // The sum is formed in 64 bits: 2147483000 + 1000 would overflow int32_t before the range test
  // could refuse it.
  const int64_t target = int64_t{Position()} + delta;
  if (target < 0 || target > 0x7FFFFFFF) return false;
  return SeekAbsolute(static_cast<int32_t>(target));
}

bool StreamReader::ReadAt(int32_t pos, void* buffer, int32_t n) {
  const int32_t old = Position();
  if (!SeekAbsolute(pos)) return false;
  const bool ok = ReadExact(buffer, n);
  // The old position is restored after a failed read too; the result reports only the read.
  SeekAbsolute(old);
  return ok;
}

bool StreamReader::PeekBytes(void* buffer, int32_t n) {
  if (n < 1 || n > 2) return false;
  const int32_t got = ReadUpTo(buffer, n);
  // When two bytes were asked for and one was left, that one is put back as well.
  if (got > 0) SeekRelative(-got);
  return got == n;
}

bool StreamReader::ExpectByte(uint8_t b) {
  uint8_t c;
  const int32_t got = ReadUpTo(&c, 1);
  if (got == 1 && c == b) return true;
  if (got > 0) SeekRelative(-got);
  return false;
}

bool StreamReader::ExpectWord16(uint16_t w) {
  uint8_t c[2];
  const int32_t got = ReadUpTo(c, 2);
  // The low byte comes first: 0x34 0x12 matches 0x1234.
  if (got == 2 && static_cast<uint16_t>(c[0] | c[1] << 8) == w) return true;
  if (got > 0) SeekRelative(-got);
  return false;
}

bool StreamReader::ReadLengthPrefixed(String& out) {
  uint8_t b[4];
  if (!ReadExact(b, 4)) {
    out.Clear();
    return false;
  }
  const int32_t length = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | uint32_t{b[1]} << 8 |
                                              uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24);
  out.Clear();
  // A top byte of 0x80 or more makes the length negative; it is refused with the position just
  // after the prefix.
  if (length < 0) return false;
  if (length == 0) return true;
  // A length the stream cannot satisfy fails as a short read would (the
  // position moves to the end), without reserving room for it first: the
  // length comes from outside bytes.
  const int64_t remaining = Remaining();
  if (remaining >= 0 && length > remaining) {
    SeekRelative(static_cast<int32_t>(remaining));
    return false;
  }
  if (out.TrySetLength(length) == nullptr) return false;
  if (!ReadExact(out.Data(), length)) {
    out.Clear();
    return false;
  }
  return true;
}

// The end of the data closes the text just as a zero byte does, so false means that there was not
// one byte to read.
bool StreamReader::ReadZeroTerminated(String& out) {
  out.Clear();
  uint8_t c;
  if (ReadUpTo(&c, 1) != 1) return false;
  while (c != 0) {
    out.AppendByte(c);
    if (ReadUpTo(&c, 1) != 1) break;
  }
  return true;
}

// The delimiter is consumed but not stored. When the data ends first the result is false, yet out
// holds the bytes read, so callers can still use a last piece without delimiter.
bool StreamReader::ReadUntil(uint8_t delimiter, String& out) {
  out.Clear();
  bool found = false;
  uint8_t c;
  while (ReadUpTo(&c, 1) == 1) {
    if (c == delimiter) {
      found = true;
      break;
    }
    out.AppendByte(c);
  }
  if (out.Length() > 0) out.SetLengthExact(out.Length());
  return found;
}

bool StreamReader::AppendFromStream(String& text, int32_t n) {
  if (n < 1) return true;
  const int32_t old = text.Length();
  if (int64_t{old} + n > 0x7FFFFFFF - 2) return false;
  const int64_t remaining = Remaining();
  if (remaining >= 0 && n > remaining) {
    SeekRelative(static_cast<int32_t>(remaining));
    return false;
  }
  char* at = text.Extend(n);
  if (ReadExact(at, n)) return true;
  // Takes the added room off again, so a failed read leaves text with its former content.
  if (old == 0) {
    text.Clear();
  } else {
    text.SetLength(old);
  }
  return false;
}

// ---- StreamWriter ----

bool StreamWriter::Fill(uint8_t byte, int32_t n) {
  if (n <= 0) return false;
  uint8_t piece[kFillPiece];
  std::memset(piece, byte, sizeof piece);
  while (n > 0) {
    // 2500 bytes go out as 1024, 1024 and 452; a failure part way leaves the earlier pieces
    // written.
    const int32_t step = n < kFillPiece ? n : kFillPiece;
    if (!Write(piece, step)) return false;
    n -= step;
  }
  return true;
}

bool StreamWriter::WriteFormatted(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const bool ok = WriteFormattedV(format, args);
  va_end(args);
  return ok;
}

bool StreamWriter::WriteFormattedV(const char* format, va_list args) {
  if (format == nullptr) return false;
  char* work = static_cast<char*>(std::malloc(kFormatBuffer));
  if (work == nullptr) return false;
  int n = FormatV(work, kFormatBuffer, format, args);
  // Longer text is cut to 65535 characters and can still succeed; a negative n writes nothing and
  // fails.
  if (n > kFormatBuffer - 1) n = kFormatBuffer - 1;
  const bool ok = n >= 0 && Write(work, n);
  std::free(work);
  return ok;
}

bool StreamWriter::WriteText(const char* text) {
  return Write(text, text ? static_cast<int32_t>(std::strlen(text)) : 0);
}

bool StreamWriter::WriteString(const String& text) { return Write(text.Data(), text.Length()); }

// ---- MemoryStream ----

bool MemoryStream::ReadExact(void* buffer, int32_t n) {
  if (n == 0) return true;
  if (n < 0 || buffer == nullptr) return false;
  const int32_t remaining = buffer_.Length() - position_;
  if (n <= remaining) {
    std::memcpy(buffer, buffer_.Data() + position_, static_cast<size_t>(n));
    position_ += n;
    return true;
  }
  // Callers that ignore the result still work on defined bytes.
  if (remaining > 0) std::memcpy(buffer, buffer_.Data() + position_, static_cast<size_t>(remaining));
  // With 3 bytes left and n = 8, three are copied and five zeroed, and the position moves to the
  // end.
  std::memset(static_cast<char*>(buffer) + remaining, 0, static_cast<size_t>(n - remaining));
  position_ = buffer_.Length();
  return false;
}

int32_t MemoryStream::ReadUpTo(void* buffer, int32_t n) {
  if (n <= 0 || buffer == nullptr) return 0;
  const int32_t remaining = buffer_.Length() - position_;
  const int32_t count = n < remaining ? n : remaining;
  if (count <= 0) return 0;
  std::memcpy(buffer, buffer_.Data() + position_, static_cast<size_t>(count));
  position_ += count;
  return count;
}

bool MemoryStream::PeekByte(uint8_t& out) {
  if (position_ >= buffer_.Length()) return false;
  out = buffer_.At(position_);
  return true;
}

bool MemoryStream::PeekWord16(uint16_t& out) {
  if (buffer_.Length() - position_ < 2) return false;
  out = static_cast<uint16_t>(buffer_.At(position_) | buffer_.At(position_ + 1) << 8);
  return true;
}

uint8_t MemoryStream::CurrentByte() { return buffer_.At(position_); }

uint8_t MemoryStream::PreviousByte() { return position_ > 0 ? buffer_.At(position_ - 1) : 0; }

uint16_t MemoryStream::PreviousWord16() {
  if (position_ < 2) return 0;
  return static_cast<uint16_t>(buffer_.At(position_ - 2) | buffer_.At(position_ - 1) << 8);
}

bool MemoryStream::SeekAbsolute(int32_t pos) {
  // The length itself is a valid position: the next write there appends.
  if (pos < 0 || pos > buffer_.Length()) return false;
  position_ = pos;
  return true;
}

bool MemoryStream::HasData() const { return position_ >= 0 && position_ < buffer_.Length(); }

int64_t MemoryStream::Remaining() const { return buffer_.Length() - position_; }

// Callers must go on with the returned pointer, since growing can move the block. An end inside
// the buffer changes nothing, so overwriting never shortens the data.
char* MemoryStream::GrowTo(int64_t end) {
  if (end > 0x7FFFFFFF - kWriteSlack) return nullptr;
  if (end > buffer_.Length()) buffer_.GrowForInsertion(static_cast<int32_t>(end), kWriteSlack);
  return buffer_.Data();
}

bool MemoryStream::Write(const void* buffer, int32_t n) {
  if (n == 0) return true;
  if (n < 0 || buffer == nullptr) return false;
  // The source may lie in our own block, which growing can move.
  const bool own = Inside(buffer_, buffer);
  const ptrdiff_t offset = own ? static_cast<const char*>(buffer) - buffer_.Data() : 0;
  char* data = GrowTo(int64_t{position_} + n);
  if (data == nullptr) return false;
  const void* source = own ? data + offset : buffer;
  // A source in our own block can overlap the target, which memcpy does not allow.
  std::memmove(data + position_, source, static_cast<size_t>(n));
  position_ += n;
  return true;
}

// Hands out zeroed room to be filled in directly; the pointer holds only until the buffer next
// grows or is taken.
uint8_t* MemoryStream::Reserve(int32_t n) {
  if (n <= 0) return nullptr;
  char* data = GrowTo(int64_t{position_} + n);
  if (data == nullptr) return nullptr;
  uint8_t* at = reinterpret_cast<uint8_t*>(data + position_);
  std::memset(at, 0, static_cast<size_t>(n));
  position_ += n;
  return at;
}

bool MemoryStream::CopyWithin(int32_t source, int32_t n) {
  // The source must lie wholly before the position, so the memcpy ranges cannot overlap: at
  // position 10, source 6 allows n up to 4. Being an offset, source stays valid when growing moves
  // the block.
  if (source < 0 || n <= 0 || int64_t{source} + n > position_) return false;
  char* data = GrowTo(int64_t{position_} + n);
  if (data == nullptr) return false;
  std::memcpy(data + position_, data + source, static_cast<size_t>(n));
  position_ += n;
  return true;
}

String MemoryStream::TakeBuffer() {
  String out(static_cast<String&&>(buffer_));
  // Buffer and position are reset together, because the remaining counts rely on a position within
  // the length.
  buffer_.Clear();
  position_ = 0;
  return out;
}

}  // namespace lk

/*
 * Implements a byte string kept in one heap block, with the routines that edit, search and compare
 * it. data_, used_ and allocated_ move together: an empty string has no block, and otherwise two
 * zero bytes follow the content, so it can be read as narrow or UTF-16 text. Most edits go through
 * ReplaceImpl, which checks the range, copies a source lying in the string's own block, and
 * resizes through SetLengthWithSlack or GrowForInsertion. A call that changes the length may move
 * the block, so pointers obtained earlier must be fetched again. Lengths and positions are in
 * bytes, except in the wide routines, which take 16-bit units and double them.
 */
#include "core/String.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "core/Fatal.h"
#include "core/TextFormat.h"

namespace lk {

namespace {

// Returned by the text accessors of an empty string: two zero units, so it
// serves as empty narrow and empty UTF-16 text alike.
alignas(4) const char kEmptyText[4] = {0, 0, 0, 0};

// Null selects the built-in rules. Both hooks are plain globals without a lock and affect every
// string, so install them before other threads classify or compare text.
LetterHook g_letterHook = nullptr;
WideUpperHook g_wideUpperHook = nullptr;

// Tests against the whole allocation, not just the used bytes, because a pointer to the terminator
// or into the slack goes stale just the same when the block moves.
bool InBlock(const String& s, const void* p) {
  const char* d = s.Data();
  const char* c = static_cast<const char*>(p);
  return d != nullptr && c >= d && c < d + s.Allocated();
}

// Bytes compare as unsigned, so 0x80 and above order after ASCII. With ignoreCase both sides are
// raised to upper case, which also affects punctuation: '_' (95) orders before 'a' (97) normally,
// but after it once 'a' has become 65.
int CompareBytes(const uint8_t* a, const uint8_t* b, int32_t n, bool ignoreCase) {
  for (int32_t i = 0; i < n; ++i) {
    unsigned x = a[i], y = b[i];
    if (ignoreCase) {
      x = ToUpperAscii(x);
      y = ToUpperAscii(y);
    }
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// The zero that ends the set is not a member of it, so a zero byte in the content never matches.
bool InSet(const char* set, uint8_t c) {
  for (const char* p = set; *p; ++p)
    if (static_cast<uint8_t>(*p) == c) return true;
  return false;
}

}  // namespace

const char kDefaultTrimSet[] = " \r\n\t";

bool IsWhiteSpace(unsigned c) { return c == 9 || c == 10 || c == 13 || c == 32; }
bool IsDigit(unsigned c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(unsigned c) {
  return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
// An installed hook decides for 16-bit values, ASCII included. Larger values bypass it and are
// rejected by the ASCII test.
bool IsLetter(unsigned c) {
  if (g_letterHook && c < 0x10000) return g_letterHook(c);
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
// highIsWord lets bytes 128 to 255 count without knowing their code page. Otherwise they depend on
// IsLetter, and so on the letter hook.
bool IsWordChar(unsigned c, bool highIsWord) {
  if (c >= 128 && c <= 255 && highIsWord) return true;
  return IsLetter(c) || IsDigit(c) || c == '_';
}
unsigned ToUpperAscii(unsigned c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }
unsigned ToLowerAscii(unsigned c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
// Without a hook this covers ASCII and Latin-1, where the capital lies 0x20 lower: 0xE9 becomes
// 0xC9. The gap at 0xF7 is the division sign, which has no capital, and 0xFF needs its own line
// because its capital, 0x178, lies outside Latin-1.
uint16_t ToUpperWide(uint16_t c) {
  if (g_wideUpperHook) return g_wideUpperHook(c);
  if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xF6) || (c >= 0xF8 && c <= 0xFE))
    return static_cast<uint16_t>(c - 0x20);
  if (c == 0xFF) return 0x178;
  return c;
}
void SetLetterHook(LetterHook hook) { g_letterHook = hook; }
void SetWideUpperHook(WideUpperHook hook) { g_wideUpperHook = hook; }

// The slack includes the two terminator bytes, so no step may return less than 2. A length of 10
// gets a 12-byte block, 100 gets 140, and 20000 gets 21024.
int32_t SlackA(int32_t n) {
  if (n < 64) return 2;
  if (n < 16384) return 40;
  return 1024;
}

// The steps used for replacements and insertions, again with the terminator included: a length of
// 100 gets 114 bytes and 5000 gets 5096.
int32_t SlackB(int32_t n) {
  if (n < 128) return 14;
  if (n < 4096) return 48;
  if (n < 16384) return 96;
  return 2048;
}

// Null measures as 0 whatever length is given, which is why the callers can treat null as empty
// text. An explicit length is returned unchecked.
int32_t MeasureText(const char* text, int32_t length) {
  if (text == nullptr) return 0;
  if (length == kToEnd) return static_cast<int32_t>(std::strlen(text));
  return length;
}

namespace {
// Counts 16-bit units, not bytes; callers double the result before handing it to the byte
// routines.
int32_t MeasureWide(const uint16_t* wide, int32_t units) {
  if (wide == nullptr) return 0;
  if (units != kToEnd) return units;
  int32_t n = 0;
  while (wide[n] != 0) ++n;
  return n;
}
}  // namespace

// ---- construction ----

String::String(const String& other) { Assign(other.data_, other.used_); }

// The block changes hands without a copy. The source must be left with a null pointer and zero
// lengths, or both destructors would free the same block.
String::String(String&& other) noexcept
    : data_(other.data_), used_(other.used_), allocated_(other.allocated_) {
  other.data_ = nullptr;
  other.used_ = other.allocated_ = 0;
}

String::String(const char* text) { Assign(text, MeasureText(text, kToEnd)); }
String::String(const char* bytes, int32_t length) { Assign(bytes, MeasureText(bytes, length)); }
String::String(const uint16_t* wide, int32_t units) { AssignWide(wide, units); }
String::String(const wchar_t* wide, int32_t units) {
  static_assert(sizeof(wchar_t) == 2 || sizeof(wchar_t) == 4);
  // Two-byte wchar_t text already has the stored layout and is copied in one go. Four-byte units
  // are appended one at a time as two-byte units.
  if constexpr (sizeof(wchar_t) == 2) {
    AssignWide(reinterpret_cast<const uint16_t*>(wide), units);
  } else {
    if (!wide) return;
    int32_t n = units;
    if (n == kToEnd) n = static_cast<int32_t>(std::wcslen(wide));
    for (int32_t i = 0; i < n; ++i) AppendWideUnit(static_cast<uint16_t>(wide[i]));
  }
}
String::String(int32_t value) { Format("%d", static_cast<int>(value)); }
String::String(int64_t value) { Format("%lld", static_cast<long long>(value)); }

String::~String() { std::free(data_); }

String& String::operator=(const String& other) {
  Assign(other);
  return *this;
}

String& String::operator=(String&& other) noexcept {
  // Without this test a self-move would free the block and then keep pointing at it.
  if (this != &other) {
    std::free(data_);
    data_ = other.data_;
    used_ = other.used_;
    allocated_ = other.allocated_;
    other.data_ = nullptr;
    other.used_ = other.allocated_ = 0;
  }
  return *this;
}

String& String::operator=(const char* text) {
  Assign(text);
  return *this;
}

String String::Formatted(const char* format, ...) {
  String s;
  va_list args;
  va_start(args, format);
  s.AppendFormatV(format, args);
  va_end(args);
  return s;
}

// The argument list must end with a null pointer. A null first argument gives an empty string
// without touching the rest, and a null further on ends the list there.
String String::Concat(const char* first, ...) {
  String s;
  if (!first) return s;
  s.Append(first);
  va_list args;
  va_start(args, first);
  while (const char* t = va_arg(args, const char*)) s.Append(t);
  va_end(args);
  return s;
}

String String::Number(int64_t value) { return String(value); }

void String::Swap(String& other) noexcept {
  char* d = data_;
  int32_t u = used_, a = allocated_;
  data_ = other.data_;
  used_ = other.used_;
  allocated_ = other.allocated_;
  other.data_ = d;
  other.used_ = u;
  other.allocated_ = a;
}

// Takes ownership of the block in every case, freeing it when length is below 1. It must come from
// the allocator that std::free serves, and must not be this string's own data_, because Clear
// frees that first. The block is resized to add the two terminator bytes, so the caller's pointer
// is stale afterwards.
void String::Adopt(void* block, int32_t length) {
  Clear();
  if (block == nullptr || length < 1) {
    std::free(block);
    return;
  }
  if (length > kMaxStringLength) FailAllocation(static_cast<size_t>(length) + 2);
  char* d = static_cast<char*>(HardRealloc(block, static_cast<size_t>(length) + 2));
  d[length] = d[length + 1] = 0;
  data_ = d;
  used_ = length;
  allocated_ = length + 2;
}

// The caller becomes the owner and must pass the block to std::free. An empty string gives null.
char* String::Release() {
  char* d = data_;
  data_ = nullptr;
  used_ = allocated_ = 0;
  return d;
}

void String::Clear() {
  std::free(data_);
  data_ = nullptr;
  used_ = allocated_ = 0;
}

// ---- length management ----

char* String::SetLengthWithSlack(int32_t length, bool fatal, bool insertionSlack) {
  if (length <= 0) {
    Clear();
    return nullptr;
  }
  // An unchanged length returns at once, so this call never trims a block that merely has much
  // slack.
  if (length == used_ && data_) return data_;
  if (length > kMaxStringLength) {
    if (!fatal) return nullptr;
    FailAllocation(static_cast<size_t>(length) + 2);
  }
  // Reallocates when the text and its two zero bytes do not fit, or when over 1,024 bytes would
  // lie idle. With a 5,040-byte block a length of 4100 keeps the block, while 4000 is below 5040 -
  // 1024 = 4016 and moves to one of 4,040 bytes. The margin keeps small changes of length from
  // reallocating every time.
  if (data_ == nullptr || allocated_ - 2 < length || length < allocated_ - 1024) {
    int32_t size = length + (insertionSlack ? SlackB(length) : SlackA(length));
    if (size < length + 2) size = length + 2;
    void* p = fatal ? HardRealloc(data_, static_cast<size_t>(size))
                    : SoftRealloc(data_, static_cast<size_t>(size));
    // Reached only in the non-fatal mode. The fields have not been changed yet, so the string
    // still has its old length.
    if (!p) return nullptr;
    data_ = static_cast<char*>(p);
    allocated_ = size;
  }
  used_ = length;
  data_[used_] = data_[used_ + 1] = 0;
  return data_;
}

char* String::SetLength(int32_t length) { return SetLengthWithSlack(length, true, false); }
// Null means failure only for a positive length; a length of 0 or less empties the string and
// returns null as well.
char* String::TrySetLength(int32_t length) { return SetLengthWithSlack(length, false, false); }

// Leaves no slack: the block becomes exactly length + 2 bytes, shrinking if need be. Suited to
// strings that will not grow again, since the next append has to reallocate.
char* String::SetLengthExact(int32_t length) {
  if (length <= 0) {
    Clear();
    return nullptr;
  }
  if (length > kMaxStringLength) FailAllocation(static_cast<size_t>(length) + 2);
  if (allocated_ != length + 2) {
    data_ = static_cast<char*>(HardRealloc(data_, static_cast<size_t>(length) + 2));
    allocated_ = length + 2;
  }
  used_ = length;
  data_[used_] = data_[used_ + 1] = 0;
  return data_;
}

// Unlike SetLengthWithSlack this never shrinks the block, and it takes the slack from the caller.
// The old bytes stay where they were relative to the start, so the caller can move the tail after
// the growth.
char* String::GrowForInsertion(int32_t length, int32_t slack) {
  if (length <= 0) {
    Clear();
    return nullptr;
  }
  if (length > kMaxStringLength) FailAllocation(static_cast<size_t>(length) + 2);
  if (slack > 4096) slack = 4096;  // the room kMaxStringLength leaves
  if (data_ == nullptr || allocated_ - 2 < length) {
    int32_t size = length + (slack > 2 ? slack : 2);
    data_ = static_cast<char*>(HardRealloc(data_, static_cast<size_t>(size)));
    allocated_ = size;
  }
  used_ = length;
  data_[used_] = data_[used_ + 1] = 0;
  return data_;
}

// Returns the address of the first added byte, whose content the caller must fill in. With n <= 0
// nothing changes and the result is the end of the text, or null for an empty string.
char* String::Extend(int32_t n) {
  int32_t old = used_;
  if (n <= 0) return data_ ? data_ + old : nullptr;
  // The sum is formed in 64 bits because old + n could overflow a signed 32-bit value before the
  // limit was tested.
  if (static_cast<int64_t>(old) + n > kMaxStringLength) FailAllocation(static_cast<size_t>(old) + n);
  SetLength(old + n);
  return data_ + old;
}

// ---- access ----

const char* String::c_str() const { return data_ ? data_ : kEmptyText; }
// Units are read in the machine's byte order. The second terminator byte is what makes the text
// end in a full zero unit when the byte length is even.
const uint16_t* String::Wide() const {
  return reinterpret_cast<const uint16_t*>(data_ ? data_ : kEmptyText);
}

uint8_t String::At(int32_t pos) const {
  if (pos < 0 || pos >= used_) return 0;
  return static_cast<uint8_t>(data_[pos]);
}

bool String::SetAt(int32_t pos, uint8_t value) {
  if (pos < 0 || pos >= used_) return false;
  data_[pos] = static_cast<char>(value);
  return true;
}

// For callers that regard a bad position as a programming error: it stops the program where At
// would return 0. The terminator's position counts as out of range too.
char* String::CheckedAt(int32_t pos) {
  if (pos < 0 || pos >= used_) InternalFatal(kModuleCore, __LINE__);
  return data_ + pos;
}

// Both bytes must lie inside the text: with used_ = 2 only position 0 is accepted. The 0xFFFF
// returned otherwise can also be a stored value, so a caller that must tell them apart has to
// check the position first.
uint16_t String::Word16At(int32_t pos) const {
  if (pos < 0 || pos > used_ - 2) return 0xFFFF;
  const uint8_t* b = reinterpret_cast<const uint8_t*>(data_) + pos;
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

int32_t String::Dword32At(int32_t pos) const {
  if (pos < 0 || pos > used_ - 4) return -1;
  const uint8_t* b = reinterpret_cast<const uint8_t*>(data_) + pos;
  // The top byte is widened to unsigned before the shift, because a value of 0x80 or more shifted
  // by 24 would overflow int.
  return static_cast<int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24));
}

bool String::SetWord16At(int32_t pos, uint16_t value) {
  if (pos < 0 || pos > used_ - 2) return false;
  data_[pos] = static_cast<char>(value & 0xFF);
  data_[pos + 1] = static_cast<char>(value >> 8);
  return true;
}

bool String::SetDword32At(int32_t pos, int32_t value) {
  if (pos < 0 || pos > used_ - 4) return false;
  uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) data_[pos + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return true;
}

// Returns 0 for a sound string, otherwise the number of the first broken rule, which Verify
// prints.
int String::CheckIntegrity() const {
  if (used_ < 0) return 1;
  if (allocated_ < 0) return 2;
  if (data_ == nullptr) {
    if (used_ != 0) return 3;
    if (allocated_ != 0) return 4;
    return 0;
  }
  // Must precede the terminator test: only when allocated_ covers used_ + 2 may those two bytes be
  // read.
  if (allocated_ - 2 < used_) return 5;
  if (data_[used_] != 0 || data_[used_ + 1] != 0) return 6;
  return 0;
}

void String::Verify() const {
  int code = CheckIntegrity();
  if (code != 0)
    FatalF("Damaged String (%d):\r\nused length=%d\r\nallocated length=%d", code,
           static_cast<int>(used_), static_cast<int>(allocated_));
}

// ---- editing ----

bool String::Replace(int32_t pos, int32_t count, const void* source, int32_t sourceLength) {
  // A null source means plain removal, whatever length came with it.
  if (source == nullptr) sourceLength = 0;
  if (source != nullptr && sourceLength == kToEnd)
    sourceLength = static_cast<int32_t>(std::strlen(static_cast<const char*>(source)));
  return ReplaceImpl(pos, count, source, sourceLength);
}

bool String::ReplaceImpl(int32_t pos, int32_t count, const void* source, int32_t sourceLength) {
  // A source inside our own block moves when the block is reallocated, so it
  // is kept as an offset and re-derived afterwards.
  bool inside = source != nullptr && InBlock(*this, source);
  int32_t sourceOffset = inside ? static_cast<int32_t>(static_cast<const char*>(source) - data_) : 0;
  // pos may equal used_, which is how the append calls add at the end.
  if (pos < 0 || pos > used_) return false;
  // With count > 0 an empty source is allowed and deletes the range; with nothing to remove, an
  // empty source would change nothing and reports false. Cutting count to the bytes present also
  // keeps pos + count from overflowing below.
  if (count > 0) {
    if (sourceLength < 0) return false;
    if (count > used_ - pos) count = used_ - pos;
  } else {
    if (sourceLength <= 0) return false;
    count = 0;
  }
  // A result beyond the longest String fails like any bad argument, before
  // the length arithmetic could overflow.
  if (static_cast<int64_t>(used_) - count + sourceLength > kMaxStringLength) return false;
  if (inside) {
    // Copy first: moving the tail could overwrite the source bytes.
    String copy(data_ + sourceOffset, sourceLength);
    // The copy has its own block, so the second call takes the normal path and the recursion stops
    // there.
    return ReplaceImpl(pos, count, copy.data_, sourceLength);
  }
  const int32_t oldUsed = used_;
  // Nothing survives behind the replaced range, so no tail has to move; setting the length to pos
  // + sourceLength is enough. Appends and whole replacements come through here.
  if (pos + count >= oldUsed) {
    int32_t newLength = pos + sourceLength;
    if (newLength <= 0) {
      Clear();
      return true;
    }
    SetLengthWithSlack(newLength, true, true);
  } else if (sourceLength < count) {
    // The tail moves left before the length is cut, because SetLength writes its zeros at the new
    // end and may give up the bytes beyond it. Replacing 3 bytes at 1 of "abcdef" with "X" moves
    // "ef" from 4 to 2, and the length becomes 6 + 1 - 3 = 4: "aXef".
    std::memmove(data_ + pos + sourceLength, data_ + pos + count,
                 static_cast<size_t>(oldUsed - pos - count) + 2);
    SetLength(oldUsed + sourceLength - count);
  } else if (sourceLength > count) {
    // Here the block must grow before the tail moves right, or the move would run past its end.
    // The new terminator is already in place, so only the text bytes are moved. Inserting 2 bytes
    // at 1 of "abc" shifts "bc" from 1 to 3.
    int32_t newLength = oldUsed + sourceLength - count;
    GrowForInsertion(newLength, SlackB(newLength));
    std::memmove(data_ + pos + sourceLength, data_ + pos + count,
                 static_cast<size_t>(oldUsed - pos - count));
  }
  // Equal lengths in the middle of the text arrive here without any resizing and are overwritten
  // in place.
  if (sourceLength > 0) std::memcpy(data_ + pos, source, static_cast<size_t>(sourceLength));
  return true;
}

// Null or a length below 1 empties the string and counts as success. A length beyond
// kMaxStringLength returns false and leaves the old content alone.
bool String::Assign(const void* bytes, int32_t length) {
  if (bytes == nullptr || length < 1) {
    Clear();
    return true;
  }
  if (length > kMaxStringLength) return false;
  // Assigning a part of the string to itself: the bytes are copied into a fresh block before the
  // old one is freed. When the source is the entire content there is nothing to do.
  if (InBlock(*this, bytes)) {
    if (bytes == data_ && length == used_) return true;
    int32_t size = length + SlackA(length);
    char* fresh = static_cast<char*>(HardRealloc(nullptr, static_cast<size_t>(size)));
    std::memcpy(fresh, bytes, static_cast<size_t>(length));
    fresh[length] = fresh[length + 1] = 0;
    std::free(data_);
    data_ = fresh;
    used_ = length;
    allocated_ = size;
    return true;
  }
  if (used_ == 0) {
    SetLength(length);
    std::memcpy(data_, bytes, static_cast<size_t>(length));
    return true;
  }
  return ReplaceImpl(0, used_, bytes, length);
}

bool String::Assign(const char* text) { return Assign(text, MeasureText(text, kToEnd)); }
bool String::Assign(const String& other) {
  if (&other == this) return true;
  return Assign(other.data_, other.used_);
}
bool String::AssignWide(const uint16_t* wide, int32_t units) {
  int32_t n = MeasureWide(wide, units);
  return Assign(wide, n * 2);
}

// Null or empty input returns false, so false can simply mean that nothing was added.
bool String::Append(const void* bytes, int32_t length) {
  if (bytes == nullptr || length <= 0) return false;
  return ReplaceImpl(used_, 0, bytes, length);
}
bool String::Append(const char* text) { return Append(text, MeasureText(text, kToEnd)); }
bool String::Append(const String& other) {
  if (other.used_ == 0) return false;
  if (&other == this) {
    String copy(*this);
    return Append(copy.data_, copy.used_);
  }
  return Append(other.data_, other.used_);
}
bool String::AppendByte(uint8_t byte) { return ReplaceImpl(used_, 0, &byte, 1); }
bool String::AppendWideUnit(uint16_t unit) {
  uint8_t b[2] = {static_cast<uint8_t>(unit & 0xFF), static_cast<uint8_t>(unit >> 8)};
  return ReplaceImpl(used_, 0, b, 2);
}
bool String::AppendWide(const uint16_t* wide, int32_t units) {
  return Append(wide, MeasureWide(wide, units) * 2);
}
// The first result is ignored on purpose: a null or empty text still yields a line end, and the
// return value speaks for the line end alone.
bool String::AppendLine(const char* text) {
  Append(text);
  return Append("\r\n", 2);
}
bool String::AppendLine(const String& text) {
  Append(text);
  return Append("\r\n", 2);
}

void String::AppendList(const char* first, ...) {
  if (!first) return;
  int64_t total = 0;
  bool inside = false;
  va_list args;
  va_start(args, first);
  // The first pass only measures, so that the block grows once for all the pieces. The list must
  // end with a null pointer and is walked again from a new va_start, since the first pass uses it
  // up.
  for (const char* t = first; t; t = va_arg(args, const char*)) {
    total += static_cast<int64_t>(std::strlen(t));
    inside = inside || InBlock(*this, t);
  }
  va_end(args);
  if (total == 0) return;
  if (inside) {
    // A text from this string's own block would move with the growth: join
    // the pieces elsewhere first.
    String joined;
    va_start(args, first);
    for (const char* t = first; t; t = va_arg(args, const char*)) joined.Append(t);
    va_end(args);
    Append(joined);
    return;
  }
  if (used_ + total > kMaxStringLength) FailAllocation(static_cast<size_t>(used_ + total));
  // Each piece lands directly behind the one before. Adding "cd" and "efg" to "ab" writes at 2 and
  // 4 and ends at 7, the length set by GrowForInsertion, which has also placed the terminator.
  int32_t at = used_;
  GrowForInsertion(static_cast<int32_t>(used_ + total), 1024);
  va_start(args, first);
  for (const char* t = first; t; t = va_arg(args, const char*)) {
    size_t n = std::strlen(t);
    std::memcpy(data_ + at, t, n);
    at += static_cast<int32_t>(n);
  }
  va_end(args);
}

void String::AppendFormatV(const char* format, va_list args) {
  // One formatted piece goes through a fixed work buffer; callers keep it
  // below 65,536 bytes.
  static constexpr int kWork = 65536;
  char* work = static_cast<char*>(HardRealloc(nullptr, kWork));
  int n = FormatV(work, kWork, format, args);
  // A reported length past the buffer is cut to 65,535, so Append reads no further than the work
  // block.
  if (n > kWork - 1) n = kWork - 1;
  if (n > 0) Append(work, n);
  std::free(work);
}

void String::AppendFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  AppendFormatV(format, args);
  va_end(args);
}

void String::Format(const char* format, ...) {
  // Formatted before the old content goes: the arguments may point into it
  // (text.Format("%s\r\n", text.c_str())).
  String fresh;
  va_list args;
  va_start(args, format);
  fresh.AppendFormatV(format, args);
  va_end(args);
  // The old content moves into fresh and is freed on return, after the arguments have been used.
  Swap(fresh);
}

bool String::InsertByte(int32_t pos, uint8_t byte) { return ReplaceImpl(pos, 0, &byte, 1); }
bool String::InsertWideUnit(int32_t index, uint16_t unit) {
  uint8_t b[2] = {static_cast<uint8_t>(unit & 0xFF), static_cast<uint8_t>(unit >> 8)};
  // The index counts 16-bit units: index 2 inserts at byte 4.
  return ReplaceImpl(index * 2, 0, b, 2);
}
bool String::Insert(int32_t pos, const void* bytes, int32_t length) {
  if (bytes == nullptr) return false;
  return ReplaceImpl(pos, 0, bytes, length);
}
bool String::InsertWide(int32_t index, const uint16_t* wide, int32_t units) {
  return Insert(index * 2, wide, MeasureWide(wide, units) * 2);
}
// True means the byte was added, not merely that the string now begins with it.
bool String::PrefixByteIfAbsent(uint8_t byte) {
  if (used_ > 0 && static_cast<uint8_t>(data_[0]) == byte) return false;
  return InsertByte(0, byte);
}
bool String::AppendWideUnitIfAbsent(uint16_t unit) {
  if (used_ >= 2 && Word16At(used_ - 2) == unit) return false;
  return AppendWideUnit(unit);
}
void String::Enclose(uint8_t byte) {
  InsertByte(0, byte);
  AppendByte(byte);
}

// Returns the number of bytes really removed, which is less than n when the string is shorter. The
// remaining bytes move to the front of the block, so the cost grows with what is left.
int32_t String::RemoveFirst(int32_t n) {
  if (n <= 0 || used_ == 0) return 0;
  if (n > used_) n = used_;
  ReplaceImpl(0, n, nullptr, 0);
  return n;
}

int32_t String::RemoveLast(int32_t n) {
  if (n <= 0 || used_ == 0) return 0;
  if (n > used_) n = used_;
  SetLength(used_ - n);
  return n;
}

// Only ever shortens: a position at or past the end changes nothing, and a negative one empties
// the string.
void String::TruncateAt(int32_t pos) {
  if (pos < 0) pos = 0;
  if (pos < used_) SetLength(pos);
}

bool String::RemoveRange(int32_t pos, int32_t count) { return ReplaceImpl(pos, count, nullptr, 0); }
bool String::RemoveWideRange(int32_t index, int32_t units) {
  int32_t count = units == kToEnd ? kToEnd : units * 2;
  return ReplaceImpl(index * 2, count, nullptr, 0);
}

bool String::RemovePrefix(const char* text, bool ignoreCase) {
  int32_t n = MeasureText(text, kToEnd);
  // The test for 0 is needed because BeginsWith accepts an empty text, and true would then report
  // a removal that never happened.
  if (n == 0 || !BeginsWith(text, ignoreCase)) return false;
  RemoveFirst(n);
  return true;
}

bool String::RemoveSuffix(const char* text, bool ignoreCase) {
  int32_t n = MeasureText(text, kToEnd);
  if (n == 0 || !EndsWith(text, ignoreCase)) return false;
  RemoveLast(n);
  return true;
}

bool String::RemoveFirstByte(uint8_t byte) {
  if (used_ == 0 || static_cast<uint8_t>(data_[0]) != byte) return false;
  RemoveFirst(1);
  return true;
}

bool String::RemoveLastByte(uint8_t byte) {
  if (used_ == 0 || static_cast<uint8_t>(data_[used_ - 1]) != byte) return false;
  RemoveLast(1);
  return true;
}

bool String::RemoveEnclosingByte(uint8_t byte) {
  // At least two bytes are required so that a lone quote is not taken for both the opening and the
  // closing one.
  if (used_ < 2 || static_cast<uint8_t>(data_[0]) != byte ||
      static_cast<uint8_t>(data_[used_ - 1]) != byte)
    return false;
  RemoveLast(1);
  RemoveFirst(1);
  return true;
}

bool String::RemoveLastWideUnitIf(uint16_t unit) {
  if (used_ < 2 || Word16At(used_ - 2) != unit) return false;
  RemoveLast(2);
  return true;
}

int32_t String::TrimTrailing(const char* set) {
  // The matching bytes are counted first and removed in one step, so the length changes once
  // rather than per byte.
  int32_t n = 0;
  while (n < used_ && InSet(set, static_cast<uint8_t>(data_[used_ - 1 - n]))) ++n;
  return RemoveLast(n);
}

int32_t String::TrimLeading(const char* set) {
  int32_t n = 0;
  while (n < used_ && InSet(set, static_cast<uint8_t>(data_[n]))) ++n;
  return RemoveFirst(n);
}

int32_t String::Trim(const char* set) {
  // The end goes first, which leaves TrimLeading fewer bytes to move.
  int32_t removed = TrimTrailing(set);
  return removed + TrimLeading(set);
}

// Removes at most one pair of quotes, then trims what was inside them. Two spaces, the five bytes
// `" a "` and two more spaces give 4 + 2 + 2 = 8 removed bytes and leave "a".
int32_t String::TrimAndUnquote() {
  int32_t removed = Trim();
  if (RemoveEnclosingByte('"')) removed += 2;
  return removed + Trim();
}

// ignoreCase affects only the matching; the byte to is stored as given, so replaced letters do not
// keep their case.
int32_t String::ReplaceByte(uint8_t from, uint8_t to, bool ignoreCase) {
  int32_t count = 0;
  unsigned f = ignoreCase ? ToUpperAscii(from) : from;
  for (int32_t i = 0; i < used_; ++i) {
    unsigned c = static_cast<uint8_t>(data_[i]);
    if ((ignoreCase ? ToUpperAscii(c) : c) == f) {
      data_[i] = static_cast<char>(to);
      ++count;
    }
  }
  return count;
}

// Changes ASCII letters only and ignores both hooks; the result is the number of bytes changed.
int32_t String::ToUpper() {
  int32_t n = 0;
  for (int32_t i = 0; i < used_; ++i) {
    unsigned c = static_cast<uint8_t>(data_[i]);
    if (c >= 'a' && c <= 'z') {
      data_[i] = static_cast<char>(c - 32);
      ++n;
    }
  }
  return n;
}

int32_t String::ToLower() {
  int32_t n = 0;
  for (int32_t i = 0; i < used_; ++i) {
    unsigned c = static_cast<uint8_t>(data_[i]);
    if (c >= 'A' && c <= 'Z') {
      data_[i] = static_cast<char>(c + 32);
      ++n;
    }
  }
  return n;
}

String String::Widened() const {
  String w;
  if (used_ == 0) return w;
  // Checked before doubling, so used_ * 2 below cannot overflow.
  if (used_ > kMaxStringLength / 2) FailAllocation(static_cast<size_t>(used_) * 2);
  char* d = w.SetLength(used_ * 2);
  // Each byte becomes the low half of a little-endian unit, which reads it as Latin-1: "Az"
  // becomes 41 00 7A 00, and the byte E9 becomes U+00E9.
  for (int32_t i = 0; i < used_; ++i) {
    d[2 * i] = data_[i];
    d[2 * i + 1] = 0;
  }
  return w;
}

void String::Fill(uint8_t value) {
  if (used_ > 0) std::memset(data_, value, static_cast<size_t>(used_));
}

// ---- search and comparison (the Find engine lives in TextSearch.cpp) ----

namespace {
// Advances past a double-quoted section starting at i (which holds '"').
int32_t SkipQuoted(const char* d, int32_t used, int32_t i) {
  int32_t j = i + 1;
  while (j < used && d[j] != '"') ++j;
  return j;  // index of the closing quote, or used
}
}  // namespace

// Bit 0x1 ignores ASCII case, 0x10 passes over double-quoted sections, and 0x2000 returns the
// length instead of -1 when nothing is found. Looking for ',' in `a"b,c",d` gives 3, or 6 with
// 0x10. With 0x10, start must lie outside quotes, because the first quote met counts as an opening
// one.
int32_t String::FindByte(uint8_t byte, int32_t start, uint32_t flags) const {
  const bool ignoreCase = flags & 0x1;
  const bool skipQuotes = flags & 0x10;
  const int32_t notFound = (flags & 0x2000) ? used_ : -1;
  if (start < 0) start = 0;
  unsigned want = ignoreCase ? ToUpperAscii(byte) : byte;
  for (int32_t i = start; i < used_; ++i) {
    unsigned c = static_cast<uint8_t>(data_[i]);
    if (skipQuotes && c == '"' && byte != '"') {
      // Leaves i on the closing quote, and the loop's increment steps past it. An unclosed quote
      // puts i at the end, so the rest of the text is never searched.
      i = SkipQuoted(data_, used_, i);
      continue;
    }
    if ((ignoreCase ? ToUpperAscii(c) : c) == want) return i;
  }
  return notFound;
}

// Scans towards the front; a start past the end begins at the last byte. The 0x2000 bit has no
// effect here, so failure is always -1.
int32_t String::FindByteReverse(uint8_t byte, int32_t start, uint32_t flags) const {
  const bool ignoreCase = flags & 0x1;
  const bool skipQuotes = flags & 0x10;
  if (used_ == 0) return -1;
  if (start >= used_ || start == kToEnd) start = used_ - 1;
  unsigned want = ignoreCase ? ToUpperAscii(byte) : byte;
  for (int32_t i = start; i >= 0; --i) {
    unsigned c = static_cast<uint8_t>(data_[i]);
    // Seen from the end, the first quote met is the closing one. If no partner lies before it, the
    // search gives up: ',' in `a,b"c` is not found with 0x10, although it is at 1.
    if (skipQuotes && c == '"' && byte != '"') {
      int32_t j = i - 1;
      while (j >= 0 && data_[j] != '"') --j;
      i = j;
      if (i < 0) break;
      continue;
    }
    if ((ignoreCase ? ToUpperAscii(c) : c) == want) return i;
  }
  return -1;
}

// Start and result are unit indexes, to be doubled for a byte position, and an odd last byte is
// left out. The flag bits mean the same as in FindByte, but case folding goes through ToUpperWide
// and so through its hook.
int32_t String::FindWideUnit(uint16_t unit, int32_t start, uint32_t flags) const {
  const bool ignoreCase = flags & 0x1;
  const bool skipQuotes = flags & 0x10;
  const int32_t units = used_ / 2;
  const int32_t notFound = (flags & 0x2000) ? units : -1;
  if (start < 0) start = 0;
  const uint16_t* w = Wide();
  uint16_t want = ignoreCase ? ToUpperWide(unit) : unit;
  for (int32_t i = start; i < units; ++i) {
    uint16_t c = w[i];
    if (skipQuotes && c == '"' && unit != '"') {
      int32_t j = i + 1;
      while (j < units && w[j] != '"') ++j;
      i = j;
      continue;
    }
    if ((ignoreCase ? ToUpperWide(c) : c) == want) return i;
  }
  return notFound;
}

int32_t String::FindFirstOf(const char* set, int32_t start) const {
  if (start < 0) start = 0;
  for (int32_t i = start; i < used_; ++i)
    if (InSet(set, static_cast<uint8_t>(data_[i]))) return i;
  return -1;
}

// A zero byte is never in the set, so it ends the run and its position is returned.
int32_t String::FindFirstNotOf(const char* set, int32_t start) const {
  if (start < 0) start = 0;
  for (int32_t i = start; i < used_; ++i)
    if (!InSet(set, static_cast<uint8_t>(data_[i]))) return i;
  return -1;
}

int32_t String::FindFirstOfWide(const uint16_t* set, int32_t start) const {
  if (start < 0) start = 0;
  const uint16_t* w = Wide();
  for (int32_t i = start; i < used_ / 2; ++i)
    for (const uint16_t* p = set; *p; ++p)
      if (*p == w[i]) return i;
  return -1;
}

// Returns the start of the next line, or with 0x40 the position of the line break itself:
// "ab\r\ncd" gives 4 or 2. With 0x80 a last line without a break ends at the text's length rather
// than giving -1.
int32_t String::FindLineEnd(int32_t pos, uint32_t flags) const {
  const bool skipQuotes = flags & 0x10;
  if (pos < 0) pos = 0;
  for (int32_t i = pos; i < used_; ++i) {
    char c = data_[i];
    if (skipQuotes && c == '"') {
      i = SkipQuoted(data_, used_, i);
      continue;
    }
    if (c == '\r' || c == '\n') {
      if (flags & 0x40) return i;
      // CR LF and LF CR each count as one break, while two equal bytes are two: "\n\n" from 0
      // gives 1, so the empty line between them is kept.
      char other = c == '\r' ? '\n' : '\r';
      if (i + 1 < used_ && data_[i + 1] == other) return i + 2;
      return i + 1;
    }
  }
  return (flags & 0x80) ? used_ : -1;
}

// A sign or a point is enough and the next byte is not examined, so "a-b" gives 1. Callers still
// have to check that a number follows.
int32_t String::FindNumberStart(int32_t start) const {
  if (start < 0) start = 0;
  for (int32_t i = start; i < used_; ++i) {
    unsigned c = static_cast<uint8_t>(data_[i]);
    if (IsDigit(c) || c == '+' || c == '-' || c == '.') return i;
  }
  return -1;
}

int32_t String::CountByte(uint8_t byte) const {
  int32_t n = 0;
  for (int32_t i = 0; i < used_; ++i)
    if (static_cast<uint8_t>(data_[i]) == byte) ++n;
  return n;
}

// Counts bytes, not lines: a text ending in one CR LF gives 2.
int32_t String::CountTrailingLineEnds() const {
  int32_t n = 0;
  while (n < used_ && (data_[used_ - 1 - n] == '\r' || data_[used_ - 1 - n] == '\n')) ++n;
  return n;
}

bool String::Equals(const String& other) const {
  return used_ == other.used_ && (used_ == 0 || std::memcmp(data_, other.data_, static_cast<size_t>(used_)) == 0);
}

// Null equals an empty string, and testing n first keeps memcmp away from a null pointer.
bool String::Equals(const char* text) const {
  int32_t n = MeasureText(text, kToEnd);
  return n == used_ && (n == 0 || std::memcmp(data_, text, static_cast<size_t>(n)) == 0);
}

bool String::EqualsIgnoreCase(const char* text) const {
  int32_t n = MeasureText(text, kToEnd);
  return n == used_ && CompareBytes(Bytes(), reinterpret_cast<const uint8_t*>(text), n, true) == 0;
}

bool String::EqualsIgnoreCase(const String& other) const {
  return used_ == other.used_ && CompareBytes(Bytes(), other.Bytes(), used_, true) == 0;
}

int String::Compare(const char* text, bool ignoreCase) const {
  // At least one byte is always read from text below, so null has to be replaced by real empty
  // text.
  if (!text) text = kEmptyText;
  int32_t n = MeasureText(text, kToEnd);
  int32_t common = used_ < n ? used_ : n;
  // The terminator takes part, so a prefix orders before the longer text.
  return CompareBytes(Bytes(), reinterpret_cast<const uint8_t*>(text), common + 1, ignoreCase);
}

// The common part decides first, then the length: "ab" orders before "abc". Zero bytes are
// ordinary data here, because no terminator is consulted.
int String::Compare(const String& other, bool ignoreCase) const {
  int32_t common = used_ < other.used_ ? used_ : other.used_;
  int r = CompareBytes(Bytes(), other.Bytes(), common, ignoreCase);
  if (r != 0) return r;
  if (used_ == other.used_) return 0;
  return used_ < other.used_ ? -1 : 1;
}

int String::CompareWide(const String& other, bool ignoreCase) const {
  const uint16_t* a = Wide();
  const uint16_t* b = other.Wide();
  int32_t na = used_ / 2, nb = other.used_ / 2;
  int32_t common = na < nb ? na : nb;
  // Runs one unit past the shorter text, where the missing unit reads as 0. A prefix therefore
  // orders first, and equal texts compare 0 with 0.
  for (int32_t i = 0; i <= common; ++i) {
    uint16_t x = i < na ? a[i] : 0, y = i < nb ? b[i] : 0;
    if (ignoreCase) {
      x = ToUpperWide(x);
      y = ToUpperWide(y);
    }
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// An empty or null text is a prefix of every string, including an empty one; EndsWith treats it
// likewise.
bool String::BeginsWith(const char* text, bool ignoreCase) const {
  int32_t n = MeasureText(text, kToEnd);
  return n <= used_ && CompareBytes(Bytes(), reinterpret_cast<const uint8_t*>(text), n, ignoreCase) == 0;
}

bool String::EndsWith(const char* text, bool ignoreCase) const {
  int32_t n = MeasureText(text, kToEnd);
  return n <= used_ &&
         CompareBytes(Bytes() + used_ - n, reinterpret_cast<const uint8_t*>(text), n, ignoreCase) == 0;
}

bool String::BeginsWith(char c) const { return used_ > 0 && data_[0] == c; }
bool String::EndsWith(char c) const { return used_ > 0 && data_[used_ - 1] == c; }

// Looks at whole units only and holds for an empty string, so true does not mean that there is any
// text.
bool String::IsAsciiWide() const {
  const uint16_t* w = Wide();
  for (int32_t i = 0; i < used_ / 2; ++i)
    if (w[i] > 127) return false;
  return true;
}

// Returns 3 for FF FE (UTF-16 little-endian), 2 for FE FF (big-endian) and 1 for anything else,
// including texts under two bytes. The mark is not removed.
int String::ByteOrderMark() const {
  if (used_ < 2) return 1;
  uint8_t a = static_cast<uint8_t>(data_[0]), b = static_cast<uint8_t>(data_[1]);
  if (a == 0xFF && b == 0xFE) return 3;
  if (a == 0xFE && b == 0xFF) return 2;
  return 1;
}

String operator+(const String& a, const String& b) {
  String s(a);
  s.Append(b);
  return s;
}
String operator+(const String& a, const char* b) {
  String s(a);
  s.Append(b);
  return s;
}
// A null a makes an empty string, so the result is then simply a copy of b.
String operator+(const char* a, const String& b) {
  String s(a);
  s.Append(b);
  return s;
}

}  // namespace lk

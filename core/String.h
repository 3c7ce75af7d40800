// The one text and byte-buffer type of Brisolt.
//
// A String owns a single heap block obtained with realloc/free and keeps two
// zero bytes after its content at all times, so the content can be passed to
// any API as NUL-terminated narrow text, or as NUL-terminated UTF-16 text when
// its length is even. Content may contain zero bytes: lengths, not
// terminators, define it. The same class holds ANSI text, UTF-16 text
// (two bytes a unit; wide operations take unit indices) and binary data.
//
// Conventions: positions and lengths are signed 32-bit byte counts; a length
// of kToEnd (0x7FFFFFFF) means "measure up to the terminator" for text
// arguments and "to the end" for counts. Failing operations return false or
// -1 and leave the string unchanged. Running out of memory is fatal.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace lk {

class String;

/// Length/count meaning "up to the terminator" or "to the end".
constexpr int32_t kToEnd = 0x7FFFFFFF;
/// The longest content a String holds: the block (content, slack and the two
/// zero bytes) has to stay within the signed 32-bit allocated length.
constexpr int32_t kMaxStringLength = 0x7FFFFFFF - 4096;

/// Character classes, independent of the locale.
bool IsWhiteSpace(unsigned c);  ///< TAB, LF, CR and SPACE only
bool IsDigit(unsigned c);
bool IsHexDigit(unsigned c);
bool IsLetter(unsigned c);  ///< A-Z, a-z unless a letter hook is set
/// Letters, digits and "_"; bytes 128-255 only when highIsWord is set.
bool IsWordChar(unsigned c, bool highIsWord);
unsigned ToUpperAscii(unsigned c);
unsigned ToLowerAscii(unsigned c);
/// Wide upper-casing: a-z, U+00E0-U+00F6, U+00F8-U+00FE down by 0x20,
/// U+00FF to U+0178, unless a case hook is set.
uint16_t ToUpperWide(uint16_t c);

/// Process-wide hooks; set them at start-up before threads exist.
using LetterHook = bool (*)(unsigned c);
using WideUpperHook = uint16_t (*)(uint16_t c);
void SetLetterHook(LetterHook hook);
void SetWideUpperHook(WideUpperHook hook);

/// The default trim set " \r\n\t".
extern const char kDefaultTrimSet[];

/// An object that can give memory back when allocation fails.
class LowMemoryHandler {
 public:
  virtual ~LowMemoryHandler() = default;
  /// Releases memory; true when something was freed.
  virtual bool ReleaseMemory() = 0;
};

void AddLowMemoryHandler(LowMemoryHandler* handler);
void RemoveLowMemoryHandler(LowMemoryHandler* handler);
void ClearLowMemoryHandlers();
/// Runs every handler (swallowing exceptions); true when any released memory.
/// After 50,000 runs in a process, calls nobody and reports false.
bool RunLowMemoryHandlers();

/// Out-of-memory state shared with the crash report.
bool OutOfMemoryOccurred();
void SetOutOfMemoryAdvice(const char* advice);
const char* OutOfMemoryAdvice();
/// Installs the library's new-handler (ends the program with the
/// out-of-memory text when no low-memory handler can help).
void InstallNewHandler();
/// Writes the out-of-memory report for a failed request into a caller's
/// buffer without allocating: "Out Of Memory.", the advice, the requested
/// size in decimal and hex, then "Stack contents:" and the words as "%08X",
/// a CR before words 0, 8, 16, ... and a space before the others.
void FormatOutOfMemoryReport(char* buffer, size_t size, size_t requested, const uint32_t* stackWords,
                             int wordCount);

/// Soft allocation: up to 100 realloc attempts with the low-memory handlers
/// run in between; null on failure (the old block stays valid).
void* SoftRealloc(void* block, size_t size);
/// Hard allocation: retries through the new-handler; never returns null
/// (with the library's new-handler installed the process ends instead).
void* HardRealloc(void* block, size_t size);
/// The end of a hard allocation that cannot be met at all (a String longer
/// than kMaxStringLength): the new-handler as for a failed HardRealloc, then
/// std::bad_alloc.
[[noreturn]] void FailAllocation(size_t size);

/// Slack tables for growth (n = the new used length).
int32_t SlackA(int32_t n);
int32_t SlackB(int32_t n);

class String {
 public:
  // ---- construction and ownership ----
  String() = default;
  String(const String& other);
  String(String&& other) noexcept;
  String(const char* text);  // NOLINT: implicit on purpose, texts are everywhere
  String(const char* bytes, int32_t length);
  /// From UTF-16 text and a unit count (kToEnd: up to the zero unit).
  String(const uint16_t* wide, int32_t units);
  String(const wchar_t* wide, int32_t units);
  explicit String(int32_t value);
  explicit String(int64_t value);
  ~String();

  String& operator=(const String& other);
  String& operator=(String&& other) noexcept;
  String& operator=(const char* text);

  /// A string from a printf-style format.
  static String Formatted(const char* format, ...);
  /// A string from a null-terminated list of zero-terminated texts.
  static String Concat(const char* first, ...);
  /// Decimal text of a number (base 10, leading "-" for negatives).
  static String Number(int64_t value);
  /// A byte size as text ("1.5 MB" and so on, see core/SizeText.h).
  static String FromSize(int64_t bytes);

  void Swap(String& other) noexcept;
  /// Takes ownership of a realloc'd block; reallocated to length + 2 and
  /// terminated. A null block or length < 1 frees it and leaves the string empty.
  void Adopt(void* block, int32_t length);
  /// Hands the block to the caller (who frees it) and becomes empty.
  char* Release();
  /// Frees the block.
  void Clear();

  // ---- length management ----
  int32_t Length() const { return used_; }
  int32_t Allocated() const { return allocated_; }
  bool IsEmpty() const { return used_ == 0; }
  /// Sets the used length with slack A; fatal on allocation failure and
  /// above kMaxStringLength. A length <= 0 empties the string and returns
  /// null. New bytes are not initialised.
  char* SetLength(int32_t length);
  /// As SetLength, but returns null on allocation failure (string unchanged).
  char* TrySetLength(int32_t length);
  /// As SetLength, but the block becomes exactly length + 2.
  char* SetLengthExact(int32_t length);
  /// Grows the block for an insertion (slack max(2, slack)); never shrinks.
  char* GrowForInsertion(int32_t length, int32_t slack);
  /// Grows the used length by n and returns a pointer to the first new byte.
  char* Extend(int32_t n);

  // ---- text access ----
  /// The text; never null (a shared empty text when there is no block).
  const char* c_str() const;
  const char* Text() const { return c_str(); }
  /// Writable data; null when empty.
  char* Data() { return data_; }
  const char* Data() const { return data_; }
  const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(c_str()); }
  /// The content as UTF-16 (never null).
  const uint16_t* Wide() const;
  const wchar_t* WideW() const { return reinterpret_cast<const wchar_t*>(Wide()); }
  int32_t WideLength() const { return used_ / 2; }

  /// Bounds-checked byte access: out of range reads 0, writes report false.
  uint8_t At(int32_t pos) const;
  bool SetAt(int32_t pos, uint8_t value);
  /// Checked pointer; out of range is an internal fatal error of lk_core.
  char* CheckedAt(int32_t pos);
  /// Little-endian values at a byte offset; out of range reads 0xFFFF / -1.
  uint16_t Word16At(int32_t pos) const;
  int32_t Dword32At(int32_t pos) const;
  bool SetWord16At(int32_t pos, uint16_t value);
  bool SetDword32At(int32_t pos, int32_t value);
  /// The integrity check: 0 when valid, else the first failing code 1-6.
  int CheckIntegrity() const;
  /// Ends the program with the damaged-string text when the check fails.
  void Verify() const;

  // ---- editing ----
  /// The primitive: replaces count bytes at pos by the source bytes.
  bool Replace(int32_t pos, int32_t count, const void* source, int32_t sourceLength);
  bool Assign(const void* bytes, int32_t length);
  bool Assign(const char* text);
  bool Assign(const String& other);
  bool AssignWide(const uint16_t* wide, int32_t units);
  bool Append(const void* bytes, int32_t length);
  bool Append(const char* text);
  bool Append(const String& other);
  bool AppendByte(uint8_t byte);
  bool AppendChar(char c) { return AppendByte(static_cast<uint8_t>(c)); }
  bool AppendWideUnit(uint16_t unit);
  bool AppendWide(const uint16_t* wide, int32_t units);
  /// Appends the text, then "\r\n".
  bool AppendLine(const char* text);
  bool AppendLine(const String& text);
  /// Appends a null-terminated list of texts with one growth (slack 1024).
  void AppendList(const char* first, ...);
  /// printf-style append through a 65,536-byte work buffer.
  void AppendFormat(const char* format, ...);
  void AppendFormatV(const char* format, va_list args);
  /// Empties the string, then appends formatted.
  void Format(const char* format, ...);
  bool InsertByte(int32_t pos, uint8_t byte);
  bool InsertWideUnit(int32_t index, uint16_t unit);
  bool Insert(int32_t pos, const void* bytes, int32_t length);
  bool InsertWide(int32_t index, const uint16_t* wide, int32_t units);
  /// Inserts the byte at 0 unless the first byte already equals it.
  bool PrefixByteIfAbsent(uint8_t byte);
  /// Appends the unit unless the last unit already equals it.
  bool AppendWideUnitIfAbsent(uint16_t unit);
  /// Inserts the byte at the start and appends it at the end.
  void Enclose(uint8_t byte);
  /// Removes the first/last n bytes (clipped); returns the count removed.
  int32_t RemoveFirst(int32_t n);
  int32_t RemoveLast(int32_t n);
  void TruncateAt(int32_t pos);
  bool RemoveRange(int32_t pos, int32_t count);
  bool RemoveWideRange(int32_t index, int32_t units);
  bool RemovePrefix(const char* text, bool ignoreCase = false);
  bool RemoveSuffix(const char* text, bool ignoreCase = false);
  bool RemoveFirstByte(uint8_t byte);
  bool RemoveLastByte(uint8_t byte);
  bool RemoveEnclosingByte(uint8_t byte);
  bool RemoveLastWideUnitIf(uint16_t unit);
  /// Trims the default set (trailing, then leading); returns the count removed.
  int32_t Trim(const char* set = kDefaultTrimSet);
  int32_t TrimLeading(const char* set = kDefaultTrimSet);
  int32_t TrimTrailing(const char* set = kDefaultTrimSet);
  /// Trim, remove one enclosing pair of double quotes, trim again.
  int32_t TrimAndUnquote();
  /// Replaces every occurrence of one byte; returns the count.
  int32_t ReplaceByte(uint8_t from, uint8_t to, bool ignoreCase = false);
  /// ASCII case mapping; returns the number of bytes changed.
  int32_t ToUpper();
  int32_t ToLower();
  /// A new string holding each byte zero-extended to a UTF-16 unit.
  String Widened() const;
  void Fill(uint8_t value);

  // ---- search and comparison ----
  /// The search engine with its flag word (core/TextSearch.h).
  int32_t Find(const void* needle, int32_t needleLength, int32_t start, uint32_t flags) const;
  int32_t Find(const char* needle, int32_t start = 0, uint32_t flags = 0) const;
  /// Flags: 0x1 ignore case, 0x10 skip double-quoted sections,
  /// 0x2000 return the length instead of -1 when not found.
  int32_t FindByte(uint8_t byte, int32_t start = 0, uint32_t flags = 0) const;
  /// Backwards from start (kToEnd: from the last byte); 0x1 and 0x10 as above.
  int32_t FindByteReverse(uint8_t byte, int32_t start = kToEnd, uint32_t flags = 0) const;
  int32_t FindWideUnit(uint16_t unit, int32_t start = 0, uint32_t flags = 0) const;
  int32_t FindFirstOf(const char* set, int32_t start = 0) const;
  int32_t FindFirstNotOf(const char* set, int32_t start = 0) const;
  int32_t FindFirstOfWide(const uint16_t* set, int32_t start = 0) const;
  /// Index just past the line end at or after pos (CR LF / LF CR count once);
  /// 0x40 the index of the line-end byte, 0x10 skip quotes, 0x80 length
  /// instead of -1.
  int32_t FindLineEnd(int32_t pos = 0, uint32_t flags = 0) const;
  /// First index at or after start holding a digit, "+", "-" or ".".
  int32_t FindNumberStart(int32_t start = 0) const;
  int32_t CountByte(uint8_t byte) const;
  int32_t CountTrailingLineEnds() const;
  bool Equals(const String& other) const;
  bool Equals(const char* text) const;
  bool EqualsIgnoreCase(const char* text) const;
  bool EqualsIgnoreCase(const String& other) const;
  /// Ordering over the common length plus the terminator.
  int Compare(const char* text, bool ignoreCase = false) const;
  int Compare(const String& other, bool ignoreCase = false) const;
  int CompareWide(const String& other, bool ignoreCase = false) const;
  bool BeginsWith(const char* text, bool ignoreCase = false) const;
  bool EndsWith(const char* text, bool ignoreCase = false) const;
  bool BeginsWith(char c) const;
  bool EndsWith(char c) const;
  /// Every UTF-16 unit <= 127.
  bool IsAsciiWide() const;
  /// 3 for FF FE, 2 for FE FF, otherwise 1.
  int ByteOrderMark() const;

  bool operator==(const String& other) const { return Equals(other); }
  bool operator!=(const String& other) const { return !Equals(other); }
  bool operator==(const char* text) const { return Equals(text); }
  bool operator!=(const char* text) const { return !Equals(text); }
  bool operator<(const String& other) const { return Compare(other) < 0; }
  String& operator+=(const String& other) { Append(other); return *this; }
  String& operator+=(const char* text) { Append(text); return *this; }
  String& operator+=(char c) { AppendChar(c); return *this; }
  char operator[](int32_t pos) const { return static_cast<char>(At(pos)); }

 private:
  friend class StringTestAccess;
  bool ReplaceImpl(int32_t pos, int32_t count, const void* source, int32_t sourceLength);
  char* SetLengthWithSlack(int32_t length, bool fatal, bool insertionSlack);

  char* data_ = nullptr;
  int32_t used_ = 0;
  int32_t allocated_ = 0;
};

String operator+(const String& a, const String& b);
String operator+(const String& a, const char* b);
String operator+(const char* a, const String& b);

/// Measures a text argument: kToEnd means up to the terminator.
int32_t MeasureText(const char* text, int32_t length);

}  // namespace lk

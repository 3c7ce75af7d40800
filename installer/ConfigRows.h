// The rows of the configuration block: one table, read and written by the
// same generic code, so that the engine and the builder agree on the order.
//
// Each row names a SetupConfig field, its encoding and, where the block
// carries a count or a bounded number, the range the engine accepts with the
// corrupt code for a value outside it. The engine adds its defaults and side
// effects around ReadConfigRows through the row hook.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "installer/MessageTable.h"
#include "installer/SetupConfig.h"

namespace sea {

/// How a row is encoded (all integers little-endian).
enum class RowKind : uint8_t {
  U8,
  U16,
  U32,
  I32,
  U64,     ///< two u32, low word first
  F64,     ///< 8-byte IEEE double
  Text,    ///< bytes up to a zero byte
  Blob,    ///< i32 length n, then n bytes
  Raw,     ///< RawSize bytes into a fixed record
  Custom,  ///< lists and groups with their own reader and writer
};

class ConfigReader;
class ConfigWriter;

/// One row of the block.
struct ConfigRow {
  int Number;        ///< row number 1-66
  char Sub;          ///< 'a'-'d' for the copyright group, else 0
  const char* Name;  ///< the field name
  RowKind Kind;
  /// The field's address (null for Custom rows).
  void* (*Field)(SetupConfig& config);
  /// Null when the row is always present.
  bool (*Present)(const SetupConfig& config);
  /// Accepted range of a number; CheckCode 0 means unchecked.
  int64_t Min;
  int64_t Max;
  int CheckCode;
  /// Custom rows: read (returns a corrupt code or 0) and write (returns false
  /// with `error` set when the field cannot be written).
  int (*Read)(ConfigReader& reader, SetupConfig& config);
  bool (*Write)(ConfigWriter& writer, const SetupConfig& config, lk::String& error);
  int32_t RawSize;   ///< bytes of a Raw row
};

/// The rows in block order.
const ConfigRow* ConfigRows(int32_t& count);

/// Markers that end the two repeated lists (they differ on purpose: a space
/// in the first, a tilde in the second).
constexpr char kDeletionListEnd[] = "~~THE END~~";
constexpr char kCloseListEnd[] = "~~THE~END~~";

/// Largest counts of the lists.
constexpr int32_t kMaxPageTexts = 20;
constexpr int32_t kMaxConfigRecords = 1000;
constexpr int32_t kMaxDeletions = 1001;
constexpr int32_t kMaxCloseRecords = 1000;
// kMaxLanguages and kMaxMessages: the message table's limits (MessageTable.h).

/// Reading cursor over the decoded block. A read past the end delivers zero
/// bytes for the missing part, so a short block decodes to zeros.
class ConfigReader {
 public:
  ConfigReader(const uint8_t* data, int32_t length) : data_(data), length_(length) {}
  uint8_t U8();
  uint16_t U16();
  uint32_t U32();
  int32_t I32() { return static_cast<int32_t>(U32()); }
  uint64_t U64();
  double F64();
  /// Bytes up to a zero byte (consumed, not stored) or the end of the block.
  void Text(lk::String& out);
  /// An i32 length, then that many bytes; a length <= 0 is empty. Bytes
  /// beyond the block are zeros and are not stored.
  void Blob(lk::String& out);
  /// The body of a blob whose length n was read already.
  void BlobBody(int32_t n, lk::String& out);
  /// Copies n bytes, zero-filling what lies beyond the block.
  void Bytes(void* out, int32_t n);
  int32_t Position() const { return pos_; }
  /// True once a read has reached past the end of the block.
  bool Overrun() const { return overrun_; }

 private:
  const uint8_t* data_;
  int32_t length_;
  int32_t pos_ = 0;
  bool overrun_ = false;
};

/// Writing side: appends the encodings to a String.
class ConfigWriter {
 public:
  explicit ConfigWriter(lk::String& out) : out_(out) {}
  void U8(uint8_t v) { Put(&v, 1); }
  void U16(uint16_t v);
  void U32(uint32_t v);
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void U64(uint64_t v);
  void F64(double v);
  /// False when the text holds a zero byte (it would end the field early).
  bool Text(const lk::String& text);
  void Blob(const lk::String& bytes);
  void Put(const void* bytes, int32_t n);

 private:
  lk::String& out_;
};

/// Called after each row with the offset just behind it; a non-zero result
/// (a corrupt code) stops reading.
using RowHook = int (*)(void* context, const ConfigRow& row, SetupConfig& config, int32_t endOffset);

/// Reads every row in order into `config`, checking each count and bounded
/// number as it is read. Returns kCorruptNone or the first failing code.
int ReadConfigRows(const uint8_t* block, int32_t length, SetupConfig& config,
                   RowHook hook = nullptr, void* context = nullptr);

/// Writes the rows of `config` in order (EndMarker is always the block's end
/// marker). Returns false with a reason naming the field when the block
/// would not read back: a list above its limit, a text holding a zero byte,
/// a list end marker inside a list, or messages that do not fill the table.
bool WriteConfigRows(const SetupConfig& config, lk::String& block, lk::String& error);

/// The label of a row as "12" or "39a".
lk::String RowLabel(const ConfigRow& row);

}  // namespace sea

// The product's registry text: comma-separated records, one per line, that
// name keys to create and values to write. This file reads the records and
// turns a value's data text into the bytes of its registry type; the
// Windows side (installer/win/shell/RegistryEntries.h) applies them and the
// uninstaller reads the same text back to remove them.
#pragma once

#include <cstdint>
#include <vector>

#include "core/String.h"

namespace sea {

/// The root prefix that means "below every user's hive".
constexpr char kEveryUserPrefix[] = "\\HKAU\\";

/// Registry type numbers of the records.
constexpr uint32_t kRegTypeString = 1;    ///< REG_SZ, install variables expanded
constexpr uint32_t kRegTypeExpand = 2;    ///< REG_EXPAND_SZ
constexpr uint32_t kRegTypeBinary = 3;    ///< REG_BINARY from hexadecimal pairs
constexpr uint32_t kRegTypeDword = 4;     ///< REG_DWORD from a signed decimal
constexpr uint32_t kRegTypeMulti = 7;     ///< REG_MULTI_SZ, one item per line of the data
constexpr uint32_t kRegTypeQword = 11;    ///< REG_QWORD from an unsigned decimal

/// The fields of a value record, by position.
enum RegistryField : int {
  kRegFieldKey = 0,
  kRegFieldName,
  kRegFieldType,
  kRegFieldData,
  kRegFieldInstallFlag,  ///< "1": not written at installation; the row serves the uninstaller alone
  kRegFieldKeepFlag,     ///< "1": the uninstaller leaves the value in place
  kRegValueFieldCount
};

/// One record of the text.
struct RegistryTextRecord {
  std::vector<lk::String> Fields;
  /// The record as it stood in the text, without its line end (for reports).
  lk::String Raw;
  /// A quoted field ran to the end of the text without its closing quote;
  /// the record was cut at its first line end and is not to be applied.
  bool UnclosedQuote = false;
};

/// Walks the records of a registry text. Empty lines are skipped. A field
/// that begins with a double quote runs to the closing quote (two double
/// quotes inside stand for one) and may span lines. A text that begins with
/// "|" holds UTF-8; its fields come back as marked Unicode text ("|" + UTF-8)
/// when they hold anything beyond ASCII, so the registry layer takes the
/// wide calls for them.
class RegistryTextReader {
 public:
  explicit RegistryTextReader(const lk::String& text);
  /// The next record; false at the end of the text.
  bool Next(RegistryTextRecord& record);

 private:
  const lk::String& text_;
  int32_t pos_ = 0;
  bool marked_ = false;
};

/// All records of a text, in order.
std::vector<RegistryTextRecord> ReadRegistryText(const lk::String& text);

/// Why a value record cannot be applied.
enum class RegistryRecordProblem {
  kNone,
  kUnclosedQuote,  ///< see RegistryTextRecord::UnclosedQuote
  kFieldCount,     ///< neither 1 nor 6 fields
  kUnknownType,    ///< the type field is not a decimal number
  kBadData,        ///< the data does not fit its type
  kKeyTooLong,     ///< a part of the key path exceeds the registry's limit
};

/// Reads a type field: a decimal number (blanks around it allowed).
bool ParseRegistryType(const lk::String& field, uint32_t& type);

/// Turns a data text into the value's bytes. Binary: hexadecimal digit
/// pairs, spaces ignored (an odd digit or another character is bad data).
/// Dword: a decimal number with an optional sign, its low 32 bits. Qword: an
/// unsigned decimal within 64 bits. Both little-endian. Texts gain their
/// terminating zero; a list takes one item per line (LF or CR LF) and ends
/// with an empty item. Any other type
/// keeps the text unchanged. False on bad data, with bytes undefined.
bool ConvertRegistryData(uint32_t type, const lk::String& data, lk::String& bytes);

/// True when a flag field holds "1" (blanks around it allowed).
bool RegistryFlagSet(const lk::String& field);

/// The longest name of one key in the path, in characters.
constexpr int32_t kMaxRegistryKeyNameLength = 255;

/// True when every backslash-separated part of a key path stays within the
/// registry's name limit (marked Unicode text counts its characters).
bool RegistryKeyPathFits(const lk::String& key);

/// Checks a record before anything of it is written: the problem that stops
/// it, kNone for a record that can be applied.
RegistryRecordProblem CheckRegistryRecord(const RegistryTextRecord& record);

/// The failure-summary report of a record that cannot be applied:
/// "Illegal registry entry: " + the record + CR LF.
lk::String IllegalRegistryEntryReport(const RegistryTextRecord& record);

/// True when a key field names every user's hive; `rest` gets the key below it.
bool SplitEveryUserKey(const lk::String& key, lk::String& rest);

}  // namespace sea

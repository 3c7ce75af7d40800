// The ArchiveEntry record: one file of the payload archive.
//
// The archive stream yields length-prefixed records; this file turns one
// record into an ArchiveEntry and back. The installer reads the header
// fields from the stream and leaves the data there (RecordData delivers it
// in pieces), so a large file is never assembled or copied.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "installer/SetupConfig.h"

namespace sea {

/// Entry types.
enum ArchiveEntryType : uint32_t {
  kEntryPlainFile = 0,
  kEntrySharedFile = 1,
  kEntryFont = 4,
  kEntryStartupProgram = 5,
  kEntrySystemFile = 6,
  kEntryComServer = 7,
  kEntryTypeLibrary = 8,
  kEntryVersionedFile = 9,
  kEntryDriverPackage = 10,
  kEntryMsiPackage = 11,
  kEntryControlPanelApplet = 12,
};

/// Entry flag bits.
constexpr uint32_t kEntryDesktopShortcut = 0x1;
constexpr uint32_t kEntryStartMenuShortcut = 0x2;
constexpr uint32_t kEntryOverwriteMask = 0x1C;
constexpr uint32_t kEntryPermanent = 0x20;
constexpr uint32_t kEntryInUninstallFolder = 0x40;
constexpr uint32_t kEntryMsiRemoveAtUninstall = 0x80;
/// Attributes value that leaves the written file's attributes alone.
constexpr uint32_t kKeepAttributes = 0xFFFFFFFFu;

/// One archive record, fields in stream order.
struct ArchiveEntry {
  lk::String Name;          ///< at least one character; may hold a relative folder
  uint32_t Type = 0;
  uint32_t Flags = 0;
  uint32_t Attributes = kKeepAttributes;
  StampRecord Stamp;
  lk::String Text1;         ///< version, display name or font name by type
  lk::String Text2;         ///< shortcut icon; stored only with flag bit 0 or 1
  lk::String Text3;         ///< shortcut arguments
  lk::String Destination;   ///< explicit destination; empty for the default place
  lk::String Text4;         ///< shortcut working folder
  uint32_t UiLevel = 0;     ///< stored only for MSI packages (type 11)
  const uint8_t* Data = nullptr;  ///< points into the record bytes (records in memory only)
  int32_t DataSize = 0;
  uint32_t DataChecksum = 0;

  /// Overwrite mode (flags bits 2-4).
  uint32_t OverwriteMode() const { return (Flags >> 2) & 7u; }
  /// True when flag bits 0 or 1 carry the icon text.
  bool HasIconText() const { return (Flags & (kEntryDesktopShortcut | kEntryStartMenuShortcut)) != 0; }
};

/// Parses one record of `length` bytes whose data size is `dataSize` (the
/// entry's EntrySizes value). Returns kCorruptNone or a corrupt code: 71/72
/// for a size outside 0..0x40000000, 70 for an empty name, 90 when the
/// record ends before its fields, 100 when the data checksum differs.
int ReadArchiveEntry(const uint8_t* record, int32_t length, int32_t dataSize, ArchiveEntry& entry);

class ArchiveStream;

/// Reads the fields of the stream's current record (ArchiveStream::OpenRecord)
/// from the name up to the UI level, in the same order and with the same
/// codes as ReadArchiveEntry, plus the block codes of the stream; the data
/// and its checksum are left in the stream. Sets DataSize; Data stays null.
int ReadArchiveEntryHeader(ArchiveStream& stream, int32_t dataSize, ArchiveEntry& entry);

/// Appends the record bytes of `entry` (without the length prefix) to `out`,
/// with the checksum computed from the data. Returns false when a text holds
/// a zero byte or the name is empty.
bool WriteArchiveEntry(const ArchiveEntry& entry, lk::String& out);

}  // namespace sea

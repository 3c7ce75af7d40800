// The engine's side of entries that share their data (DataReference.h):
// the data of an entry marked as used again is first kept in a temporary
// file, and that entry and every copy are written from it. The copies do not
// depend on what happened to the first entry's own destination (skipped by
// the overwrite policy, locked, deferred to the next start).
#pragma once

#include <cstdint>
#include <vector>

#include "core/String.h"
#include "core/win/File.h"
#include "installer/ArchiveRecord.h"
#include "installer/EntryData.h"

namespace sea::win {

/// The kept data of one entry, read from its temporary file in pieces, with
/// the checksum compared after the last piece. A missing file reads as a
/// failed read (kEntryDataReadFailed), which the writer reports as a file it
/// could not write.
class KeptData : public EntryData {
 public:
  KeptData() = default;
  void Use(const lk::String& path, int32_t size, uint32_t checksum);
  int32_t Size() const override { return size_; }
  int Next(const uint8_t*& piece, int32_t& length) override;
  int End() override;
  bool CanRestart() const override { return true; }
  void Restart() override;

 private:
  lk::String path_;
  int32_t size_ = 0;
  uint32_t checksum_ = 0;
  int32_t done_ = 0;
  RunningChecksum sum_;
  lk::File file_;
  std::vector<uint8_t> buffer_;
};

/// The temporary files of one archive walk; they are deleted when the walk
/// ends (ReleaseKeptData) or at the latest with the process's end of this
/// object.
class KeptDataFiles {
 public:
  ~KeptDataFiles() { Release(); }
  /// Chooses the data entry `index` is written from. For an entry marked as
  /// used again the data is drained into a temporary file first (a damaged
  /// archive ends the program through Corrupt) and `kept` delivers it; for
  /// a copy the reference is read and checked (Corrupt on damage) and
  /// `kept` delivers the earlier entry's kept data; any other entry uses
  /// `data` itself. Returns the data to write.
  EntryData& Choose(int32_t index, const ArchiveEntry& entry, EntryData& data, KeptData& kept);
  /// Deletes every temporary file.
  void Release();

 private:
  struct Kept {
    int32_t Entry = -1;
    lk::String Path;  // empty when the data could not be kept
    int32_t Size = 0;
    uint32_t Checksum = 0;
  };
  std::vector<Kept> kept_;
};

}  // namespace sea::win

/*
 * Decides where the bytes of an archive entry come from when several entries share the same data.
 * Data marked as used again is drained into a temporary file while its checksum is computed, and a
 * record of it is added to a list. A later copy carries only a short reference, which is looked up
 * in that list. In both cases the caller's KeptData is pointed at the file and then read like any
 * other entry data.
 */
#include "installer/win/SharedData.h"

#include <algorithm>

#include "core/FileError.h"
#include "core/win/FileSystem.h"
#include "core/win/WinApi.h"
#include "installer/DataReference.h"
#include "installer/PayloadFormat.h"
#include "installer/win/Payload.h"

namespace sea::win {
namespace {

constexpr int32_t kKeptPiece = 64 * 1024;

// Every byte of the data, for the reference field of a copy (12 bytes).
int ReadWhole(EntryData& data, lk::String& out) {
  for (;;) {
    const uint8_t* piece = nullptr;
    int32_t length = 0;
    if (int code = data.Next(piece, length)) return code;
    if (length == 0) return data.End();
    // The length is tested before the append, so a damaged entry cannot grow the field past 12
    // bytes.
    if (out.Length() + length > kDataReferenceSize) return kCorruptEntryTruncated;
    out.Append(piece, length);
  }
}

}  // namespace

void KeptData::Use(const lk::String& path, int32_t size, uint32_t checksum) {
  path_ = path;
  size_ = size;
  checksum_ = checksum;
  // Needed when the object is used for another file: with the old one still open, Next would go on
  // reading it.
  Restart();
}

int KeptData::Next(const uint8_t*& piece, int32_t& length) {
  piece = nullptr;
  length = 0;
  if (done_ >= size_) {
    file_.Close();
    return 0;
  }
  if (path_.IsEmpty()) {
    ::SetLastError(ERROR_FILE_NOT_FOUND);
    return kEntryDataReadFailed;
  }
  if (!file_.IsOpen() && file_.Open(path_, lk::kOpenExisting | lk::kOpenNoWrite | lk::kOpenShareRead) != lk::kFileOk)
    return kEntryDataReadFailed;
  buffer_.resize(kKeptPiece);
  // For 150000 bytes the pieces are 65536, 65536 and 18928 long.
  const int32_t n = size_ - done_ < kKeptPiece ? size_ - done_ : kKeptPiece;
  if (!file_.ReadExact(buffer_.data(), n)) return kEntryDataReadFailed;
  sum_.Add(buffer_.data(), n);
  // The piece points into the buffer, so it holds only until the next call.
  piece = buffer_.data();
  length = n;
  done_ += n;
  return 0;
}

int KeptData::End() {
  // The kept file was written by this run from checked data; a difference
  // means it was changed underneath.
  return done_ == size_ && sum_.Value() == checksum_ ? kCorruptNone : kCorruptEntryChecksum;
}

void KeptData::Restart() {
  file_.Close();
  done_ = 0;
  sum_ = RunningChecksum();
}

EntryData& KeptDataFiles::Choose(int32_t index, const ArchiveEntry& entry, EntryData& data, KeptData& kept) {
  if (entry.Flags & kEntryDataOfEarlierEntry) {
    lk::String field;
    if (int code = ReadWhole(data, field)) Corrupt(code);
    DataReference reference;
    if (int code = ReadDataReference(field.Bytes(), field.Length(), index, reference)) Corrupt(code);
    // The kept entries arrive in index order.
    const auto k = std::lower_bound(kept_.begin(), kept_.end(), reference.Entry,
                                    [](const Kept& a, int32_t entry) { return a.Entry < entry; });
    // The search gives the first entry not below the reference: with 2 and 7 kept, a reference to
    // 5 lands on 7 and is refused.
    if (k != kept_.end() && k->Entry == reference.Entry) {
      if (k->Size != reference.Size || k->Checksum != reference.Checksum) Corrupt(kCorruptEntryTruncated);
      kept.Use(k->Path, k->Size, k->Checksum);
      return kept;
    }
    // Only an entry marked as used again can be referred to.
    Corrupt(kCorruptEntryTruncated);
  }
  if ((entry.Flags & kEntryDataUsedAgain) == 0) return data;

  Kept k;
  k.Entry = index;
  k.Size = data.Size();
  lk::File file;
  bool ok = lk::MakeTempFileName(k.Path) &&
            file.Open(k.Path, lk::kCreateAlways | lk::kOpenNoRead | lk::kOpenNoSharingRetry) == lk::kFileOk;
  RunningChecksum sum;
  for (;;) {
    const uint8_t* piece = nullptr;
    int32_t length = 0;
    const int code = data.Next(piece, length);
    if (code != 0) {
      file.Close();
      // This file is not in the list yet, so Release would not delete it.
      if (!k.Path.IsEmpty()) lk::DeleteFileAt(k.Path);
      Corrupt(code);
    }
    if (length == 0) break;
    sum.Add(piece, length);
    // After a failed write the loop still reads on, so damage in the archive is found all the
    // same.
    if (ok) ok = file.Write(piece, length);
  }
  if (int code = data.End()) {
    file.Close();
    if (!k.Path.IsEmpty()) lk::DeleteFileAt(k.Path);
    Corrupt(code);
  }
  if (!file.Close()) ok = false;
  if (!ok) {
    // No room for the kept copy: this entry and its copies fail to be
    // written, each with its own report.
    if (!k.Path.IsEmpty()) lk::DeleteFileAt(k.Path);
    k.Path.Clear();
  }
  k.Checksum = sum.Value();
  // Recorded even with an empty path: later copies then fail as unreadable files, not as a corrupt
  // archive.
  kept_.push_back(k);
  kept.Use(k.Path, k.Size, k.Checksum);
  return kept;
}

void KeptDataFiles::Release() {
  for (const Kept& k : kept_)
    if (!k.Path.IsEmpty()) lk::DeleteFileAt(k.Path);
  kept_.clear();
}

}  // namespace sea::win

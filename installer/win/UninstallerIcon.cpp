/*
 * Translates the directory of an icon file into the resource form of Windows executables: each
 * image becomes an icon resource of its own, and a group resource lists the images by id. The
 * writes share one update handle and reach the executable together when it is committed. A
 * malformed icon file or a failed write discards them.
 */
#include "installer/win/UninstallerIcon.h"

#include <vector>

#include "core/win/FileSystem.h"
#include "core/win/WinApi.h"
#include "installer/InstallRun.h"

namespace sea::win {

namespace {

constexpr WORD kEnglishUs = 1033;
constexpr int32_t kDirectorySize = 6;
constexpr int32_t kFileEntrySize = 16;
// A group entry repeats the first 12 bytes of a file entry but ends in a 2-byte id (12 + 2 = 14)
// where the file has a 4-byte offset (12 + 4 = 16).
constexpr int32_t kGroupEntrySize = 14;

uint16_t Word(const lk::String& bytes, int32_t pos) { return bytes.Word16At(pos); }
uint32_t Dword(const lk::String& bytes, int32_t pos) { return static_cast<uint32_t>(bytes.Dword32At(pos)); }

// The update handle, discarded unless committed.
class ResourceUpdate {
 public:
  explicit ResourceUpdate(const lk::String& path) {
    const lk::String wide = lk::WidePathOf(path);
    // FALSE keeps the resources the file already has; only those written through this handle
    // change.
    handle_ = ::BeginUpdateResourceW(wide.WideW(), FALSE);
  }
  ~ResourceUpdate() {
    if (handle_ != nullptr) ::EndUpdateResourceW(handle_, TRUE);
  }
  ResourceUpdate(const ResourceUpdate&) = delete;
  ResourceUpdate& operator=(const ResourceUpdate&) = delete;
  HANDLE Handle() const { return handle_; }
  bool Commit() {
    const bool done = ::EndUpdateResourceW(handle_, FALSE) != FALSE;
    // Cleared even after a failed commit, so the destructor does not end the same update twice.
    handle_ = nullptr;
    return done;
  }

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace

bool ReplaceUninstallerIcon(const lk::String& path, const lk::String& iconFile) {
  // A file too short for the directory header counts as holding no images, which the check below
  // rejects.
  const int32_t count = iconFile.Length() >= kDirectorySize ? Word(iconFile, 4) : 0;
  ResourceUpdate update(path);
  if (update.Handle() == nullptr) {
    Log("Failed to open uninstaller for icon replacement.\r\n");
    return false;
  }
  // An icon file starts with the words 0 and 1. Two images, for example, need a directory of 6 + 2
  // * 16 = 38 bytes.
  bool ok = count > 0 && Word(iconFile, 0) == 0 && Word(iconFile, 2) == 1 &&
            kDirectorySize + count * kFileEntrySize <= iconFile.Length();
  lk::String group;
  for (int32_t i = 0; ok && i < count; ++i) {
    const int32_t entry = kDirectorySize + i * kFileEntrySize;
    const uint32_t size = Dword(iconFile, entry + 8);
    // The test below subtracts the offset from the length; adding size and offset could wrap
    // around for large values.
    const uint32_t offset = Dword(iconFile, entry + 12);
    // The image must lie inside the file.
    if (size == 0 || offset > static_cast<uint32_t>(iconFile.Length()) ||
        size > static_cast<uint32_t>(iconFile.Length()) - offset) {
      ok = false;
      break;
    }
    // The count comes from a 16-bit word, so ids from 1 to count fit a WORD.
    const WORD id = static_cast<WORD>(i + 1);
    ok = ::UpdateResourceW(update.Handle(), MAKEINTRESOURCEW(3), MAKEINTRESOURCEW(id), kEnglishUs,
                           const_cast<char*>(iconFile.Data() + offset), size) != FALSE;
    group.Append(iconFile.Data() + entry, 12);
    group.AppendByte(static_cast<uint8_t>(id & 0xFF));
    group.AppendByte(static_cast<uint8_t>(id >> 8));
  }
  if (ok) {
    lk::String header;
    // Both formats start with the same 4 bytes; the count and the ids follow low byte first.
    header.Append(iconFile.Data(), 4);
    header.AppendByte(static_cast<uint8_t>(count & 0xFF));
    header.AppendByte(static_cast<uint8_t>(count >> 8));
    header.Append(group);
    ok = header.Length() == kDirectorySize + count * kGroupEntrySize &&
         ::UpdateResourceW(update.Handle(), MAKEINTRESOURCEW(14), MAKEINTRESOURCEW(1), kEnglishUs, header.Data(),
                           static_cast<DWORD>(header.Length())) != FALSE;
  }
  if (ok) ok = update.Commit();
  if (!ok) Log("Failed to replace uninstaller icon.\r\n");
  return ok;
}

}  // namespace sea::win

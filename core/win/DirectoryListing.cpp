/*
 * Walks folders with the system's find calls and turns the matches into path lists. ListDirectory
 * is the base: it offers each usable entry to a callback whose answer stops or continues the walk.
 * ListFiles runs it through ListInto, which gathers paths by callback and descends into
 * sub-folders, then sorts and strips what was added. ExpandFileSpec splits a specification into
 * items, calls ListFiles for each, drops duplicates and sorts the joined list. An abort by the
 * caller's filter travels up as -2.
 */
#include "core/win/DirectoryListing.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/FileError.h"
#include "core/MarkedText.h"
#include "core/Path.h"
#include "core/win/FileSystem.h"
#include "core/win/WinApi.h"

namespace lk {

namespace {

class ScopedFind {
 public:
  explicit ScopedFind(HANDLE h) : h_(h) {}
  ScopedFind(const ScopedFind&) = delete;
  ScopedFind& operator=(const ScopedFind&) = delete;
  ~ScopedFind() {
    if (Valid()) ::FindClose(h_);
  }
  // FindFirstFileW reports failure as INVALID_HANDLE_VALUE, not null, so a null test would not do.
  bool Valid() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return h_; }

 private:
  HANDLE h_;
};

// Names a listing never reports: the folder's own links and names no file
// system should hold (they could not be used as paths again).
bool IsListableName(const wchar_t* name) {
  if (!name[0]) return false;
  // Matches exactly "." and ".."; names such as ".git" or "..x" pass.
  if (name[0] == L'.' && (!name[1] || (name[1] == L'.' && !name[2]))) return false;
  for (const wchar_t* p = name; *p; ++p)
    for (const char* bad = "/\"<>|*?:;"; *bad; ++bad)
      if (*p == static_cast<wchar_t>(*bad)) return false;
  return true;
}

uint64_t FileTimeValue(const FILETIME& ft) {
  // Widened before the shift, which would otherwise overflow 32 bits: high 1 and low 5 give
  // 4294967301.
  return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

void Fill(const WIN32_FIND_DATAW& data, bool localTimes, FileInfo& info) {
  info.attributes = data.dwFileAttributes;
  info.size = (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  info.name.Clear();
  info.name.AppendWide(reinterpret_cast<const uint16_t*>(data.cFileName), kToEnd);
  info.shortName.Clear();
  info.shortName.AppendWide(reinterpret_cast<const uint16_t*>(data.cAlternateFileName), kToEnd);
  info.lastAccess = FileStamp();
  info.lastWrite = FileStamp();
  info.creation = FileStamp();
  FileStamp::FromFileTime(FileTimeValue(data.ftLastAccessTime), localTimes, info.lastAccess);
  FileStamp::FromFileTime(FileTimeValue(data.ftLastWriteTime), localTimes, info.lastWrite);
  FileStamp::FromFileTime(FileTimeValue(data.ftCreationTime), localTimes, info.creation);
}

// Keeps the caller's windows responsive during a long search.
void DispatchPendingMessages() {
  MSG message;
  // At most 100 messages per call, so a steady stream of them cannot hold up the listing.
  for (int i = 0; i < 100 && ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
    if (message.message == WM_QUIT) {
      // Leave the quit request for the loop that owns it.
      ::PostQuitMessage(static_cast<int>(message.wParam));
      // Going on would let the next peek remove the quit request again.
      return;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

// What CollectEntry needs from ListInto, handed through the context pointer; one is made for each
// folder searched.
struct Collector {
  uint32_t flags;
  String folder;
  Vector<String>* taken;
  int64_t total = 0;
  ListingFilter filter;
  void* context;
  bool aborted = false;
};

// Answers kSkip even for an entry it takes, since kAccept would end ListDirectory at the first
// match.
ListingAnswer CollectEntry(const FileInfo& entry, void* context) {
  Collector& c = *static_cast<Collector*>(context);
  // Files are taken unless kListFoldersOnly is set; folders need one of the two folder flags.
  bool take = entry.IsFolder() ? (c.flags & (kListFolders | kListFoldersOnly)) != 0
                               : (c.flags & kListFoldersOnly) == 0;
  if (!take) return ListingAnswer::kSkip;
  if (c.filter) {
    ListingAnswer answer = c.filter(entry, c.context);
    if (answer == ListingAnswer::kAbort) {
      c.aborted = true;
      return answer;
    }
    if (answer == ListingAnswer::kSkip) return ListingAnswer::kSkip;
  }
  c.taken->Add(JoinPath(c.folder, entry.NarrowName()));
  c.total += entry.size;
  return ListingAnswer::kSkip;
}

// Gathers bare folder names for the descent, whatever the folder flags or the caller's filter say
// about them.
ListingAnswer CollectSubfolder(const FileInfo& entry, void* context) {
  if (entry.IsFolder()) static_cast<Vector<String>*>(context)->Add(entry.NarrowName());
  return ListingAnswer::kSkip;
}

// Lists one pattern and, when recursive, the same name pattern in every
// sub-folder after it: a folder's matches come before its sub-folders'.
int64_t ListInto(const String& pattern, uint32_t flags, Vector<String>& taken, ListingFilter filter,
                 void* context) {
  bool recursive = false;
  String bare = ListPatternWithoutSuffix(pattern, recursive);
  // The suffix is gone from bare, so the flag carries the recursion to the deeper levels.
  if (recursive) flags |= kListRecursive;
  Collector collector{flags, FolderPart(bare), &taken, 0, filter, context};
  FileInfo entry;
  ListDirectory(bare, entry, CollectEntry, &collector);
  // -2 stands for an abort, apart from any total; the paths taken so far stay in taken.
  if (collector.aborted) return -2;
  int64_t total = collector.total;
  if (!(flags & kListRecursive)) return total;
  Vector<String> subfolders;
  // A second walk, because a name pattern such as "*.txt" would miss most folders. It finishes
  // before the descent, so no find handle stays open across the recursion. For "C:\a\*.txt" and a
  // sub-folder "b", the next call lists "C:\a\b\*.txt".
  ListDirectory(JoinPath(collector.folder, "*.*"), entry, CollectSubfolder, &subfolders);
  const String name = NamePart(bare);
  for (const String& sub : subfolders) {
    int64_t part = ListInto(JoinPath(JoinPath(collector.folder, sub), name), flags, taken, filter, context);
    if (part == -2) return -2;
    total += part;
  }
  return total;
}

FileStamp LastWriteOf(const String& path) {
  FileInfo info;
  // With no filter the first match is accepted; a path that is not found gets a default stamp.
  if (!ListDirectory(path, info, nullptr, nullptr)) return FileStamp();
  return info.lastWrite;
}

// The sorts of 0x20, 0x40 and 0x80 over list[from..]; stable, so entries
// with equal keys keep the order in which they were found.
void SortByTime(Vector<String>& list, int32_t from, bool reverse) {
  // Each stamp is read once up front, not in the comparison, which would search the disk
  // repeatedly and could see a time change mid-sort.
  std::vector<std::pair<FileStamp, String>> rows;
  for (int32_t i = from; i < list.Count(); ++i) rows.emplace_back(LastWriteOf(list[i]), list[i]);
  std::stable_sort(rows.begin(), rows.end(), [reverse](const auto& a, const auto& b) {
    int c = FileStamp::Compare(a.first, b.first);
    // The comparison is turned round, not the result, so equal times keep their found order in
    // both directions.
    return reverse ? c > 0 : c < 0;
  });
  for (size_t i = 0; i < rows.size(); ++i) list[from + static_cast<int32_t>(i)] = rows[i].second;
}

void SortAndStrip(Vector<String>& list, int32_t from, uint32_t flags) {
  const uint32_t sort = flags & (kListByTime | kListByName);
  const bool reverse = flags & kListReverse;
  // Times are looked up by path, so this sort precedes the stripping; the name sort follows it and
  // compares the text that is left.
  if (sort == kListByTime) SortByTime(list, from, reverse);
  StripPaths(list, from, flags);
  if (sort == kListByName) SortPathsByText(list, from, reverse);
}

String ExpandEnvironment(const String& text) {
  if (text.FindByte('%') < 0) return text;
  String wide = MarkedToWide(text);
  // The first call returns the size needed in UTF-16 units, terminator included. A result of
  // "C:\t\x" gives 7: 14 bytes are reserved, and 6 units are converted at the end.
  DWORD units = ::ExpandEnvironmentStringsW(wide.WideW(), nullptr, 0);
  if (units == 0) return text;
  String out;
  out.SetLength(static_cast<int32_t>(units) * 2);
  DWORD n = ::ExpandEnvironmentStringsW(wide.WideW(), reinterpret_cast<wchar_t*>(out.Data()), units);
  // A count above units means the value grew between the two calls; the text is then returned
  // unexpanded.
  if (n == 0 || n > units) return text;
  return WideToMarked(out.Wide(), static_cast<int32_t>(n) - 1);
}

}  // namespace

String FileInfo::NarrowName() const { return WideToMarked(name); }

bool ListDirectory(const String& pattern, FileInfo& entry, ListingFilter filter, void* context,
                   bool localTimes) {
  WIN32_FIND_DATAW data;
  ScopedFind find(::FindFirstFileW(WidePathOf(pattern).WideW(), &data));
  if (!find.Valid()) return false;
  do {
    // In a do-while loop, continue goes to the condition, so the next entry is still fetched.
    if (!IsListableName(data.cFileName)) continue;
    FileInfo info;
    Fill(data, localTimes, info);
    ListingAnswer answer = filter ? filter(info, context) : ListingAnswer::kAccept;
    if (answer == ListingAnswer::kAccept) {
      // The caller's entry is written here alone; after a false return it holds what it held
      // before.
      entry = info;
      return true;
    }
    if (answer == ListingAnswer::kAbort) {
      ::SetLastError(winerror::kRequestAborted);
      return false;
    }
  } while (::FindNextFileW(find.Get(), &data));
  return false;
}

// A pattern with wildcards gives the size of the first entry found.
int64_t FileSize(const String& path) {
  FileInfo info;
  return ListDirectory(path, info, nullptr, nullptr) ? info.size : -1;
}

int64_t ListFiles(const String& pattern, Vector<String>& list, uint32_t flags, ListingFilter filter,
                  void* context) {
  if (!(flags & kListNoMessagePump)) DispatchPendingMessages();
  if (!(flags & kListAppend)) list.Clear();
  // With kListAppend, entries already in the list lie before this index and are neither sorted nor
  // stripped.
  const int32_t from = list.Count();
  Vector<String> taken;
  int64_t total = ListInto(pattern, flags, taken, filter, context);
  // Runs before the abort test, so an aborted listing still hands over its paths, unsorted and
  // unstripped.
  for (const String& path : taken) list.Add(path);
  if (total == -2) {
    ::SetLastError(winerror::kRequestAborted);
    return -2;
  }
  SortAndStrip(list, from, flags);
  return total;
}

void ExpandFileSpec(const String& spec, Vector<String>& list, const String& defaultFolder, uint32_t flags,
                    String* errors, ListingFilter filter, void* context) {
  if (errors && !defaultFolder.IsEmpty() && !IsFolder(defaultFolder)) {
    errors->Append("The default directory \"");
    errors->Append(defaultFolder);
    errors->Append("\" does not exist.\r\n");
  }
  if (flags & kSpecReportEmpty) {
    String trimmed = spec;
    trimmed.Trim();
    if (trimmed.IsEmpty()) {
      if (errors) errors->Append("No files were specified.\r\n");
      // Returns before kSpecClearList is looked at, so an empty specification leaves the list as
      // it was.
      return;
    }
  }
  if (flags & kSpecClearList) list.Clear();
  const String current = WorkingFolder();
  const String base = defaultFolder.IsEmpty() ? current : ResolvePath(defaultFolder, current);
  // The sort flags are held back: sorting each item's matches would be wasted, as the joined list
  // is sorted at the end.
  const uint32_t listFlags = flags & (kListFolders | kListRecursive | kListNamesOnly | kListNoMessagePump);
  // Keys of the paths added by this call; entries the list held before are not compared.
  std::set<std::string> seen;
  int32_t lineCount = 0;
  for (const FileSpecLine& line : FileSpecLines(spec, flags, lineCount)) {
    // Variables are expanded before the split, so a value may itself bring a folder or several
    // items.
    FileSpecItems split = SplitFileSpecLine(ExpandEnvironment(line.text), flags);
    const String folder = split.folder.IsEmpty() ? base : ResolvePath(split.folder, base);
    const String reference = FileSpecLineReference(line.number, lineCount, flags);
    for (const String& item : split.items) {
      // Without any base folder a relative item cannot be resolved; it is reported and the others
      // go on.
      if (folder.IsEmpty() && !IsAbsolutePath(item)) {
        if (errors) AppendNotAbsoluteMessage(*errors, item, reference);
        continue;
      }
      const String resolved = ResolvePath(item, folder);
      Vector<String> found;
      // An abort drops this item's matches and leaves the list unsorted, with the paths of earlier
      // items in it.
      if (ListFiles(resolved, found, listFlags | (line.recursive ? uint32_t{kListRecursive} : 0u), filter, context) == -2)
        return;
      if (found.IsEmpty()) {
        if (errors && !(flags & kSpecQuietNoMatch)) AppendNoMatchMessage(*errors, item, resolved, reference);
        continue;
      }
      for (const String& path : found) {
        if (!(flags & kSpecKeepDuplicates)) {
          String key = DuplicateKey(path);
          // insert reports false for a key already present, so the first occurrence is kept.
          if (!seen.insert(std::string(key.c_str(), key.Length())).second) {
            if (errors) AppendDuplicateMessage(*errors, path);
            continue;
          }
        }
        list.Add(path);
      }
    }
  }
  // Starts at 0, so entries kept from before the call are sorted and stripped along with the new
  // ones.
  SortAndStrip(list, 0, flags);
}

}  // namespace lk

/*
 * Makes the uninstaller's decisions as functions from text to text or to a yes or no, without
 * touching files or keeping state. The path checks, the folder order, the shared item parser and
 * the batch text are independent of each other. VersionMajorMinor serves the other side, the
 * writing of the uninstall entry.
 */
#include "installer/UninstallRules.h"

#include <algorithm>

#include "core/NumberParse.h"
#include "installer/Variables.h"

namespace sea {

namespace {

constexpr int32_t kMaxSubfolderLines = 50;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

bool IsRemovablePathRecord(const lk::String& path) {
  // Also makes the reads of path[0] to path[2] below valid.
  if (path.Length() <= 3) return false;
  const bool drive = ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':' &&
                     IsSeparator(path[2]);
  const bool unc = IsSeparator(path[0]) && IsSeparator(path[1]);
  // Marked Unicode text carries its path after the "|".
  const bool marked = path[0] == '|';
  // The recursion applies the length rule again without the marker: "|C:\" has 4 characters and
  // passes the first test, but "C:\" is then refused.
  if (marked) return IsRemovablePathRecord(lk::Substring(path, 1));
  if (!drive && !unc) return false;
  if (path.FindFirstOf("*?") >= 0) return false;
  // Every component after the root: "." and ".." would lead elsewhere.
  int32_t start = drive ? 3 : 2;
  // With `<=`, a trailing separator yields one last empty component, which is accepted.
  // "C:\App\..\Windows" fails at its second component.
  while (start <= path.Length()) {
    int32_t end = start;
    while (end < path.Length() && !IsSeparator(path[end])) ++end;
    const lk::String component = lk::Substring(path, start, end - start);
    if (component.Equals(".") || component.Equals("..")) return false;
    start = end + 1;
  }
  return true;
}

bool IsInsideFolder(const lk::String& path, const lk::String& folder) {
  lk::String base = folder;
  RemoveTrailingSeparator(base);
  // The path needs a separator and at least one more character after the base, which also keeps
  // the index below in range. For folder "C:\App", "C:\App\" is too short, and "C:\Apple\x" fails
  // because "l" stands where the separator must be.
  if (base.IsEmpty() || path.Length() <= base.Length() + 1) return false;
  return path.BeginsWith(base.c_str(), true) && IsSeparator(path[base.Length()]);
}

void SortFoldersLongestFirst(std::vector<lk::String>& folders) {
  // Insertion sort: stable, and far smaller in the engine than std::stable_sort
  // for lists of a few hundred folders.
  for (size_t i = 1; i < folders.size(); ++i) {
    // The strict comparison never swaps equal lengths, which keeps their order.
    for (size_t j = i; j > 0 && folders[j - 1].Length() < folders[j].Length(); --j) folders[j - 1].Swap(folders[j]);
  }
}

std::vector<SharedFileItem> ParseSharedFiles(const lk::String& sharedFiles) {
  std::vector<SharedFileItem> items;
  int32_t pos = 0;
  const int32_t length = sharedFiles.Length();
  while (pos < length) {
    lk::String item;
    bool quoted = false;
    for (; pos < length; ++pos) {
      const char c = sharedFiles[pos];
      if (c == '"') {
        // A doubled quote counts as a character only inside quotes; outside, the two open and
        // close an empty stretch.
        if (quoted && pos + 1 < length && sharedFiles[pos + 1] == '"') {
          item.AppendChar('"');
          ++pos;
          continue;
        }
        quoted = !quoted;
        continue;
      }
      if (c == ';' && !quoted) break;
      item.AppendChar(c);
    }
    ++pos;  // past the ";"
    SharedFileItem parsed;
    // The order of the three tests matters, as each looks at the end left by the one before:
    // "C:\S\a.dll ^" loses "^", then the space, and sets both ComServer and Keep.
    if (item.EndsWith('^')) {
      parsed.ComServer = true;
      item.RemoveLast(1);
    }
    if (item.EndsWith(' ')) {
      parsed.Keep = true;
      item.RemoveLast(1);
    }
    if (item.EndsWith('\xA9')) {
      parsed.TypeLibrary = true;
      item.RemoveLast(1);
    }
    if (item.IsEmpty()) continue;
    parsed.Path = item;
    items.push_back(parsed);
  }
  return items;
}

lk::String SelfRemovalBatchText(const lk::String& uninstallerPath, const lk::String& installDir,
                                const lk::String& uninstallSubdir, const lk::String& batchPath) {
  lk::String text;
  if (!uninstallerPath.IsEmpty())
    text.AppendFormat(":Repeat\r\ndel \"%s\"\r\nif exist \"%s\" goto Repeat\r\n", uninstallerPath.c_str(),
                    uninstallerPath.c_str());
  // CHOICE answers Y by itself after 3 seconds, which serves as the wait.
  text.Append("CHOICE /T 3 /D Y\r\n");
  lk::String sub = uninstallSubdir;
  RemoveTrailingSeparator(sub);
  // For "C:\App" and "Data\Un" this writes rd for C:\App\Data\Un, then for C:\App\Data; the
  // install folder follows after the loop. Plain rd removes only empty folders, so one that still
  // has content stays, and so do its parents.
  for (int32_t lines = 0; !sub.IsEmpty() && lines < kMaxSubfolderLines; ++lines) {
    text.AppendFormat("rd \"%s\"\r\n", JoinFolder(installDir, sub).c_str());
    const int32_t cut = std::max(sub.FindByteReverse('\\'), sub.FindByteReverse('/'));
    if (cut < 0) break;
    sub.TruncateAt(cut);
  }
  text.AppendFormat("rd \"%s\"\r\n", installDir.c_str());
  text.AppendFormat("del \"%s\"\r\n", batchPath.c_str());
  return text;
}

bool VersionMajorMinor(const lk::String& version, uint32_t* major, uint32_t* minor) {
  const int32_t dot = version.FindByte('.');
  // Both outputs stay untouched on this path.
  if (dot < 0) return false;
  int32_t cursor = 0;
  const lk::String before = lk::Substring(version, 0, dot);
  const lk::String after = lk::Substring(version, dot + 1);
  *major = static_cast<uint32_t>(lk::ParseInteger(before, cursor));
  cursor = 0;
  *minor = static_cast<uint32_t>(lk::ParseInteger(after, cursor));
  return true;
}

}  // namespace sea

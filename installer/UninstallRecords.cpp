/*
 * Holds the undo data in a single static Records object that the free functions share. The file
 * list is the text handed out, the folder set only serves to refuse repeats, and the count follows
 * the list.
 */
#include "installer/UninstallRecords.h"

#include <set>
#include <string>

namespace sea {

namespace {

struct Records {
  lk::String fileList;
  std::set<std::string> folders;  // lower-cased folder paths
  int32_t count = 0;
  lk::String sections[static_cast<int>(UninstallSection::kCount)];
};

// Built on the first call, so it is ready even for code that runs during static initialisation.
Records& TheRecords() {
  static Records records;
  return records;
}

}  // namespace

bool AddUninstallRecord(const lk::String& path, UninstallRecordKind kind) {
  // A drive root ("C:\") or anything shorter is never a thing to remove.
  if (path.Length() <= 3) return false;
  Records& records = TheRecords();
  if (kind == UninstallRecordKind::kFolder) {
    lk::String lower(path);
    lower.ToLower();
    // The test comes before any append, so a repeat changes neither list nor count: "C:\App"
    // followed by "c:\APP" leaves the one line "~C:\App".
    if (!records.folders.insert(std::string(lower.Data(), lower.Length())).second) return false;
    records.fileList.AppendChar('~');
  }
  records.fileList.Append(path);
  records.fileList.Append("\r\n");
  ++records.count;
  return true;
}

const lk::String& UninstallFileList() { return TheRecords().fileList; }

void ReplaceUninstallFileList(const lk::String& list) {
  Records& records = TheRecords();
  records.fileList = list;
  // Each record ends in one LF, so the LFs give the count.
  records.count = list.CountByte('\n');
}

int32_t UninstallRecordCount() { return TheRecords().count; }

void ClearUninstallRecords() {
  Records& records = TheRecords();
  records.fileList.Clear();
  records.folders.clear();
  records.count = 0;
  for (lk::String& rows : records.sections) rows.Clear();
}

void ClearUninstallFileRecords() {
  Records& records = TheRecords();
  records.fileList.Clear();
  records.folders.clear();
  records.count = 0;
}

lk::String& UninstallSectionRows(UninstallSection section) {
  return TheRecords().sections[static_cast<int>(section)];
}

}  // namespace sea

/*
 * Builds and reads the two text forms of a shared item. A destination gains its marker from the
 * entry's type and flags, and the same marker is stripped again to get the value name. Separately,
 * items are kept quoted in a semicolon-separated text, where the lookup runs before each addition
 * to prevent duplicates.
 */
#include "installer/SharedFiles.h"

#include "core/TextSearch.h"
#include "installer/ArchiveRecord.h"

namespace sea {
namespace {

lk::String Quoted(const lk::String& item) {
  lk::String quoted("\"");
  quoted.Append(item);
  quoted.AppendChar('"');
  return quoted;
}

}  // namespace

bool IsSharedType(uint32_t type) {
  return type == kEntrySharedFile || type == kEntrySystemFile || type == kEntryComServer ||
         type == kEntryTypeLibrary;
}

lk::String SharedMarker(uint32_t type, uint32_t flags) {
  // Tested first, so a permanent COM server or type library gets the blank instead of its own
  // marker.
  if (type == kEntrySystemFile || (IsSharedType(type) && (flags & kEntryPermanent) != 0))
    return lk::String(" ");
  if (type == kEntryComServer) return lk::String("^");
  if (type == kEntryTypeLibrary) return lk::String("\xA9");
  return lk::String();
}

lk::String SharedListItem(const lk::String& destination, uint32_t type, uint32_t flags) {
  return destination + SharedMarker(type, flags);
}

lk::String SharedValueName(const lk::String& item) {
  lk::String name = item;
  const char markers[] = {kSharedComMarker, kSharedKeepMarker, kSharedTypeLibraryMarker};
  for (char marker : markers) {
    if (name.EndsWith(marker)) {
      name.RemoveLast(1);
      // Stopping here keeps the rest of the name intact: "a^ " becomes "a^", not "a".
      break;
    }
  }
  return name;
}

bool SharedFilesContains(const lk::String& sharedFiles, const lk::String& item) {
  // The quotes take part in the search, so "C:\a.dll" does not match inside "C:\a.dll.bak".
  const lk::String quoted = Quoted(item);
  return sharedFiles.Find(quoted.Data(), quoted.Length(), 0, lk::kFindIgnoreCase) >= 0;
}

bool AddSharedFilesItem(lk::String& sharedFiles, const lk::String& item) {
  if (SharedFilesContains(sharedFiles, item)) return false;
  if (!sharedFiles.IsEmpty()) sharedFiles.AppendChar(';');
  sharedFiles.Append(Quoted(item));
  return true;
}

}  // namespace sea

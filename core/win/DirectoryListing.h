// Directory listings: a find over a folder and a pattern that offers each
// entry to a filter, and on it ListFiles (the paths matching one pattern)
// and ExpandFileSpec (the paths matching a multi-line file specification,
// with its messages). The flag words are in core/FileSpec.h.
#pragma once

#include <cstdint>

#include "core/FileStamp.h"
#include "core/FileSpec.h"
#include "core/String.h"
#include "core/Vector.h"

namespace lk {

/// One directory entry.
struct FileInfo {
  uint32_t attributes = 0;
  int64_t size = 0;
  String name;       ///< UTF-16
  String shortName;  ///< UTF-16 8.3 name; empty when the system made none
  FileStamp lastAccess;
  FileStamp lastWrite;
  FileStamp creation;

  bool IsFolder() const { return (attributes & 0x10) != 0; }  // FILE_ATTRIBUTE_DIRECTORY
  /// The name in the narrow path convention (ANSI or "|" + UTF-8).
  String NarrowName() const;
};

/// What a listing filter answers for one entry.
enum class ListingAnswer {
  kAccept,  ///< stop and return this entry
  kSkip,    ///< go on with the next entry
  kAbort,   ///< stop; the listing fails with error 1235
};

/// A caller-given filter with its context.
using ListingFilter = ListingAnswer (*)(const FileInfo& entry, void* context);

/// Lists the entries of a pattern ("C:\dir\*.txt"), skipping ".", ".." and
/// names holding / " < > | * ? : ;, and offers each to the filter (null
/// accepts the first). True when an entry was accepted (it is in entry);
/// false at the end or on an abort (last error 1235). Times are converted as
/// local time when localTimes is set, else as UTC.
bool ListDirectory(const String& pattern, FileInfo& entry, ListingFilter filter, void* context,
                   bool localTimes = false);

/// The size of one file, or -1 when it does not exist.
int64_t FileSize(const String& path);

/// Adds the paths that match a pattern to a list and returns their total
/// size, or -2 when the optional filter aborted (error 1235; what was taken
/// stays). A pattern ending with " /s" searches the sub-folders too. The
/// filter, when given, is asked about every entry ListFiles would take:
/// skip leaves it out, abort ends the listing.
int64_t ListFiles(const String& pattern, Vector<String>& list, uint32_t flags,
                  ListingFilter filter = nullptr, void* context = nullptr);

/// Expands a file specification (lines of folders, names and wildcards,
/// items separated by ";") into full paths. Messages go to errors when it is
/// given; none of them stops the expansion, only an abort of the filter
/// does (passed on to ListFiles as there).
void ExpandFileSpec(const String& spec, Vector<String>& list, const String& defaultFolder,
                    uint32_t flags, String* errors, ListingFilter filter = nullptr,
                    void* context = nullptr);

}  // namespace lk

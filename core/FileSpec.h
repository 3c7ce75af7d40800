// The portable half of file listings: the flag words of ListFiles and
// ExpandFileSpec, the parsing of file specifications (lines of folders,
// names and wildcards), their messages, and the sorting and stripping of the
// resulting path lists. The directory walk itself is in
// core/win/DirectoryListing.h.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "core/Vector.h"

namespace lk {

/// Flags of ListFiles (and the list flags that ExpandFileSpec passes on).
constexpr uint32_t kListFolders = 0x1;         ///< take folders as well as files
constexpr uint32_t kListRecursive = 0x2;       ///< search the sub-folders, at every depth
constexpr uint32_t kListNamesOnly = 0x4;       ///< keep only the name part of every path
constexpr uint32_t kListNoExtension = 0x8;     ///< remove the extension of every path
constexpr uint32_t kListAppend = 0x10;         ///< append instead of emptying the list first
constexpr uint32_t kListReverse = 0x20;        ///< reverse the sort order of 0x40 or 0x80
constexpr uint32_t kListByTime = 0x40;         ///< sort by last-write time (without 0x80)
constexpr uint32_t kListByName = 0x80;         ///< sort by path text (without 0x40)
constexpr uint32_t kListNoMessagePump = 0x4000;  ///< do not dispatch pending window messages
constexpr uint32_t kListFoldersOnly = 0x10000;   ///< take folders only

/// Further flags of ExpandFileSpec.
constexpr uint32_t kSpecNoLineNumbers = 0x100;   ///< leave line numbers out of the messages
constexpr uint32_t kSpecKeepDuplicates = 0x200;  ///< keep paths that occur more than once
constexpr uint32_t kSpecReportEmpty = 0x400;     ///< report an empty specification
constexpr uint32_t kSpecClearList = 0x1000;      ///< empty the list first
constexpr uint32_t kSpecQuietNoMatch = 0x8000;   ///< do not report items that match nothing
constexpr uint32_t kSpecComments = 0x40000;      ///< lines beginning with ";" are comments

/// A list pattern with its " /s" suffix (any letter case) and a trailing
/// backslash taken off; recursive tells whether the suffix was there.
String ListPatternWithoutSuffix(const String& pattern, bool& recursive);

/// One line of a file specification, trimmed, its " /s" suffix removed.
struct FileSpecLine {
  int32_t number = 0;      ///< 1-based line number
  String text;
  bool recursive = false;  ///< the line ended with " /s"
};

/// Splits a specification into lines. A line ends at CR or LF; CR LF and
/// LF CR count as one line end so that line numbers match what an editor
/// shows. Empty lines, and with kSpecComments lines beginning with ";", are
/// left out but keep their numbers. lineCount receives the number of lines.
Vector<FileSpecLine> FileSpecLines(const String& spec, uint32_t flags, int32_t& lineCount);

/// A specification line split into its folder part and its items.
struct FileSpecItems {
  String folder;         ///< empty when the line has no folder part
  Vector<String> items;  ///< non-empty items, each marked when the line was
};

/// Takes the folder part (the text before the last backslash, keeping a
/// backslash that follows a drive colon) off a line and splits the rest at
/// ";". With kListFolders a line that ends with a backslash and holds no ";"
/// is one item naming a folder.
FileSpecItems SplitFileSpecLine(const String& line, uint32_t flags);

/// "on line %d " unless flags hold kSpecNoLineNumbers or the file list
/// has a single line; then empty.
String FileSpecLineReference(int32_t lineNumber, int32_t lineCount, uint32_t flags);

/// Appends the message for an item that is not absolute and has no folder.
void AppendNotAbsoluteMessage(String& errors, const String& item, const String& lineReference);
/// Appends the message for an item that matched nothing.
void AppendNoMatchMessage(String& errors, const String& item, const String& resolved,
                          const String& lineReference);
/// Appends the message for a path listed a second time.
void AppendDuplicateMessage(String& errors, const String& path);

/// The key under which a path counts as already taken: ASCII letters
/// lower-cased.
String DuplicateKey(const String& path);

/// Stable sort of list[from..] by path text, letter case ignored, ties broken
/// by exact comparison; reversed with reverse.
void SortPathsByText(Vector<String>& list, int32_t from, bool reverse);
/// Applies kListNamesOnly and kListNoExtension to list[from..].
void StripPaths(Vector<String>& list, int32_t from, uint32_t flags);

}  // namespace lk

LK_DECLARE_TYPE_NAME(lk::FileSpecLine, "FileSpecLine");

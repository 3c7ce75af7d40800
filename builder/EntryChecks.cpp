/*
 * Walks a project's entries once and reports names that could not be installed as given: bad
 * stored names, paths that are too long, bad destinations, and two entries landing on one file. An
 * entry meets the checks in that order and drops out at its first error, so it gets at most one.
 * Entries that pass go into a map under a key made of folder and name, where a second entry with
 * the same key shows up as a clash.
 */
#include "builder/EntryChecks.h"

#include <map>

#include "core/MarkedText.h"
#include "core/PathKey.h"
#include "installer/ArchiveRecord.h"
#include "installer/StoredName.h"

namespace builder {

namespace {

// The builder's form of a text: "|" + UTF-8 when it holds more than ASCII.
lk::String Stored(const std::string& text) {
  // One byte from 0x80 up is enough to mark the whole text; the length then counts the marker too,
  // so the two UTF-8 bytes of "é" give 3.
  for (unsigned char c : text)
    if (c >= 0x80) return lk::String(("|" + text).c_str(), static_cast<int32_t>(text.size() + 1));
  return lk::String(text.c_str(), static_cast<int32_t>(text.size()));
}

// Skips continuation bytes (binary 10xxxxxx), so "é", stored as C3 A9, counts once.
int32_t Characters(const std::string& text) {
  int32_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// Which default folder an entry goes to, so that equal names in different
// folders are no clash.
const char* FolderGroup(const ProjectFile& file) {
  // The flag wins over the type: a font that has it set is grouped under "uninstall".
  if (file.Flags & sea::kEntryInUninstallFolder) return "uninstall";
  switch (file.Type) {
    case sea::kEntrySharedFile: return "shared";
    case sea::kEntryFont: return "fonts";
    case sea::kEntrySystemFile:
    case sea::kEntryComServer:
    case sea::kEntryTypeLibrary: return "system";
    default: return "install";
  }
}

}  // namespace

bool IsValidUtf8(const std::string& text) {
  // Bytes that do not survive the trip to wide text and back unchanged are refused; comparing
  // lengths first also catches a result that is merely a prefix.
  const lk::String wide = lk::Utf8ToWide(text.c_str(), static_cast<int32_t>(text.size()));
  const lk::String back = lk::WideToUtf8(wide.Wide(), wide.WideLength());
  return back.Length() == static_cast<int32_t>(text.size()) && text.compare(0, text.size(), back.c_str(), back.Length()) == 0;
}

void CheckEntryNames(const Project& project, Diagnostics& diagnostics) {
  const std::string& file = project.ProjectPath;
  std::map<std::string, const ProjectFile*> seen;
  for (const ProjectFile& entry : project.Files) {
    const sea::StoredNameFault nameFault = sea::CheckStoredName(Stored(entry.Name));
    if (nameFault != sea::StoredNameFault::kNone) {
      diagnostics.Error(file, entry.Line,
                        "stored name '" + entry.Name + "' " + sea::StoredNameFaultText(nameFault) +
                            "; it must name a file inside the installation folder");
      continue;
    }
    // "C:\" and a one-letter folder are the shortest place a name can go.
    if (Characters(entry.Name) + 5 > kMaxWindowsPath) {
      // A name of 254 characters makes a path of exactly 259 and passes; 255 ends up here.
      diagnostics.Error(file, entry.Line,
                        "stored name '" + entry.Name + "' has " + std::to_string(Characters(entry.Name)) +
                            " characters; below even the shortest folder (\"C:\\x\\\") the path passes Windows' limit of " +
                            std::to_string(kMaxWindowsPath) + " characters");
      continue;
    }
    // A bare name renames the entry in its folder; a path is the
    // publisher's own place, free but for characters and devices.
    const bool rename = !entry.Destination.empty() && entry.Destination.find('\\') == std::string::npos;
    const sea::StoredNameFault destinationFault = rename ? sea::CheckStoredName(Stored(entry.Destination))
                                                         : sea::CheckDestinationName(Stored(entry.Destination));
    // An empty destination means that none was given, so the result of checking it is ignored.
    if (!entry.Destination.empty() && destinationFault != sea::StoredNameFault::kNone) {
      diagnostics.Error(file, entry.Line,
                        "destination '" + entry.Destination + "' " + sea::StoredNameFaultText(destinationFault));
      continue;
    }
    const std::string& placed = rename ? entry.Destination : entry.Name;
    const std::string folder = rename || entry.Destination.empty() ? std::string(FolderGroup(entry)) : entry.Destination;
    // The line feed keeps folder and name apart, so that folder "ab" with "c" differs from "a"
    // with "bc". Each part is marked by itself before ConcatMarked joins them.
    const lk::String key = lk::PathKey(lk::ConcatMarked(Stored(folder + "\n"), Stored(placed)));
    // The first entry stays in the map when a key repeats, so a third one is also reported against
    // the first.
    auto [at, added] = seen.emplace(std::string(key.c_str(), key.Length()), &entry);
    if (!added) {
      const ProjectFile& first = *at->second;
      diagnostics.Error(file, entry.Line,
                        "stored name '" + placed + "' (from '" + entry.SourcePath + "') is already used by the [[file]] at line " +
                            std::to_string(first.Line) + " (from '" + first.SourcePath +
                            "'); Windows does not tell names apart by letter case");
    }
  }
}

}  // namespace builder

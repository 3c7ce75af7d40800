// Whether an archive entry may be written over what is at its destination:
// the overwrite modes of the entry flags, then the up-to-date test by time
// stamp (shared files, fonts) or by version and time stamp (system files,
// COM servers, type libraries, versioned files). Pure: the caller supplies
// what it found on disk and carries out the answer.
#pragma once

#include <cstdint>

#include "core/FileStamp.h"
#include "core/String.h"
#include "installer/SetupConfig.h"

namespace sea {

/// What the destination holds before the write.
struct ExistingFile {
  bool Exists = false;
  bool HasStamp = false;  ///< the last-write time could be read
  lk::FileStamp Stamp;    ///< last-write time, when HasStamp
  lk::String Version;     ///< normalised version text of its resource; empty for none
};

/// The entry's side of the decision.
struct OverwriteQuestion {
  uint32_t Type = 0;
  uint32_t Flags = 0;
  lk::FileStamp Stamp;    ///< the entry's time stamp
  lk::String Version;     ///< text 1 (used for types 6 to 9)
  lk::String Destination; ///< the resolved target path, for the log lines
  ExistingFile Existing;
};

/// The answer.
struct OverwriteAnswer {
  bool Write = true;              ///< false: the entry ends here
  lk::String Log;                 ///< text for the log body (may be empty)
  bool RecordForRemoval = false;  ///< record the existing file for removal at uninstall
};

/// Decides one entry.
OverwriteAnswer DecideOverwrite(const OverwriteQuestion& question);

/// The version text of a version resource in the form the test compares:
/// commas become dots, blanks, tabs and line ends are removed.
lk::String NormaliseVersionText(const lk::String& raw);

/// True for an empty version text or one made only of blanks, tabs and line
/// ends.
bool IsBlankVersion(const lk::String& text);

/// The stored stamp as a FileStamp.
lk::FileStamp ToFileStamp(const StampRecord& stamp);

}  // namespace sea

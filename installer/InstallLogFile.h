// The text of one block of Install.LOG: the separator from an earlier
// installation's block, the header that identifies this installation and the
// ending (completion line or failure summary). The Windows side copies the
// log body between header and ending; composing the texts here keeps them
// testable without a file system.
#pragma once

#include "core/String.h"

namespace sea {

/// Written in front of a block when the file already has content.
constexpr char kInstallLogSeparator[] = "\r\n\r\n**********************************************\r\n";

/// Heads the failure summary at the end of a block.
constexpr char kFailureSummaryHeading[] = "*** FAILURE SUMMARY ***\r\n";

/// The fields of the header block.
struct InstallLogHeader {
  lk::String ProductName;
  lk::String InstallDate;         ///< local time, "d-M-yy h:ii:ssap"
  bool HasUninstaller = false;    ///< ProductFlags bit 2: the install type line appears
  bool Reinstall = false;
  lk::String InstallLocation;
  lk::String EngineVersion;
  lk::String ProductVersion;      ///< no line when blank
  lk::String OverwritingVersion;  ///< the earlier installation's version; no line when blank
  lk::String OperatingSystem;
};

/// True when a text is empty or holds white space only.
bool IsBlankText(const lk::String& text);

/// The header lines, each ending with CR LF, followed by one empty line.
lk::String ComposeInstallLogHeader(const InstallLogHeader& header);

/// What follows the log body: a line end, then the failure summary under its
/// heading, or the completion message and a line end when the summary is
/// empty.
lk::String ComposeInstallLogEnding(const lk::String& failureSummary, const lk::String& completionMessage);

/// A successful run keeps a log only when the product asks for one; a run
/// with failures always does.
bool ShouldWriteInstallLog(bool alwaysLog, const lk::String& failureSummary);

/// The command that shows the log when the shell cannot open it; the
/// program is quoted when it is a path.
lk::String NotepadCommandForLog(const lk::String& logPath, const lk::String& notepad = lk::String("notepad.exe"));

}  // namespace sea

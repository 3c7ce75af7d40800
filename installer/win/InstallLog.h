// The installation log: the log body kept in a temporary file while the
// steps run, and Install.LOG in the uninstall data folder, to which every
// installation that keeps a log appends one block.
#pragma once

#include "core/String.h"

namespace sea::win {

/// Creates the temporary file of the log body and sends every later log
/// line there as well; the orderly exit closes and deletes it. Called once,
/// when the installation begins. Without the file the body stays in memory.
void StartInstallLogBody();

/// Closes and deletes the temporary file of the log body (idempotent).
void CloseInstallLogBody();

/// The path of Install.LOG: the uninstall data folder joined with the name.
lk::String InstallLogPath();

/// The end of an installation that ran to its end: the completion box or,
/// with failures, the question whether to show the log (only when
/// `showMessages` and not in automatic mode); then, when the product keeps
/// a log or there are failures, one block appended to Install.LOG (header,
/// body, completion line or failure summary); then the log is shown when the
/// user asked; finally the temporary body is deleted.
void FinishInstallLog(bool reinstall, bool showMessages, const lk::String& failureSummary);

/// Appends a text to Install.LOG (for the finishing steps that run after it
/// was written). False when the file cannot be opened.
bool AppendToInstallLogFile(const lk::String& text);

/// Opens Install.LOG with its associated program, or with Notepad when the
/// shell cannot.
void ShowInstallLog();

}  // namespace sea::win

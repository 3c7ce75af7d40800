/*
 * Composes the text around the log body of one installation, and decides whether a log is kept and
 * which command shows it. ComposeInstallLogHeader supplies what stands before the body and
 * ComposeInstallLogEnding what follows it. The failure summary that selects the ending also makes
 * ShouldWriteInstallLog return true, so both need the same summary. Nothing here holds state or
 * touches a file.
 */
#include "installer/InstallLogFile.h"

namespace sea {

namespace {

void AppendLine(lk::String& out, const char* label, const lk::String& value) {
  out.Append(label);
  out.Append(value);
  out.Append("\r\n");
}

}  // namespace

bool IsBlankText(const lk::String& text) {
  for (int32_t i = 0; i < text.Length(); ++i)
    if (!lk::IsWhiteSpace(text.At(i))) return false;
  return true;
}

lk::String ComposeInstallLogHeader(const InstallLogHeader& header) {
  lk::String out;
  AppendLine(out, "Installation log for: ", header.ProductName);
  AppendLine(out, "Install date: ", header.InstallDate);
  if (header.HasUninstaller) AppendLine(out, "Install type: ", lk::String(header.Reinstall ? "Reinstall" : "New"));
  AppendLine(out, "Install location: ", header.InstallLocation);
  AppendLine(out, "Installer version: ", header.EngineVersion);
  // The blank test only decides whether the line appears; the value itself is written untrimmed.
  if (!IsBlankText(header.ProductVersion)) AppendLine(out, "Product version: ", header.ProductVersion);
  if (!IsBlankText(header.OverwritingVersion)) AppendLine(out, "Overwriting version: ", header.OverwritingVersion);
  AppendLine(out, "Operating system: ", header.OperatingSystem);
  out.Append("\r\n");
  return out;
}

lk::String ComposeInstallLogEnding(const lk::String& failureSummary, const lk::String& completionMessage) {
  lk::String out("\r\n");
  // No line end is added after the summary, unlike after the completion message, so the summary
  // has to bring its own.
  if (!failureSummary.IsEmpty()) {
    out.Append(kFailureSummaryHeading);
    out.Append(failureSummary);
  } else {
    out.Append(completionMessage);
    out.Append("\r\n");
  }
  return out;
}

bool ShouldWriteInstallLog(bool alwaysLog, const lk::String& failureSummary) {
  return alwaysLog || !failureSummary.IsEmpty();
}

lk::String NotepadCommandForLog(const lk::String& logPath, const lk::String& notepad) {
  lk::String command;
  // A bare name stays unquoted; a path gets quotes so that a space in a folder name does not split
  // it.
  if (notepad.FindByte('\\') >= 0) {
    command.AppendChar('"');
    command.Append(notepad);
    command.AppendChar('"');
  } else {
    command.Append(notepad);
  }
  command.Append(" \"");
  command.Append(logPath);
  command.AppendChar('"');
  return command;
}

}  // namespace sea

#include "installer/win/InstallLog.h"

#include "core/DateTime.h"
#include "core/FileError.h"
#include "core/win/File.h"
#include "core/win/FileSystem.h"
#include "core/win/OsInfo.h"
#include "core/win/Process.h"
#include "core/win/SystemFolders.h"
#include "core/win/WinApi.h"
#include "installer/InstallLogFile.h"
#include "installer/LogEncoding.h"
#include "installer/InstallRun.h"
#include "installer/win/ReparsePoints.h"
#include "installer/win/StaleTemporaries.h"
#include "installer/MessageTable.h"
#include "installer/OptionBits.h"
#include "installer/PayloadFormat.h"
#include "installer/SetupConfig.h"
#include "installer/Variables.h"
#include "installer/win/AutomaticRoad.h"
#include "installer/win/ExitInstaller.h"
#include "installer/win/MessageBoxes.h"

namespace sea::win {

namespace {

constexpr int kMessageLogQuestion = 40;
constexpr int kMessageLogQuestionCaption = 41;
constexpr int kMessageCompleted = 42;
constexpr int kMessageCompletedCaption = 43;

constexpr char kInstallLogName[] = "Install.LOG";
constexpr char kInstallDateFormat[] = "d-M-yy h:ii:ssap";

// The log body's temporary file, written as the steps log.
class TemporaryBody : public LogBodySink {
 public:
  bool Open() {
    if (file_.Open(lk::String(), lk::kTempInTempFolder | lk::kOpenShareRead) != lk::kFileOk) return false;
    return true;
  }
  void Write(const char* bytes, int32_t length) override {
    if (file_.IsOpen()) file_.Write(bytes, length);
  }
  bool IsOpen() const { return file_.IsOpen(); }
  // Reads everything written so far.
  bool ReadAll(lk::String& out) {
    const int64_t length = file_.Position64();
    if (length < 0 || length > 0x7FFFFFFF) return false;
    const bool read = file_.ReadRange(0, static_cast<int32_t>(length), out);
    file_.Seek(length);
    return read;
  }
  void CloseAndDelete() {
    if (!file_.IsOpen()) return;
    const lk::String path = file_.Path();
    file_.Close();
    lk::DeleteFileAt(path);
  }

 private:
  lk::File file_;
};

TemporaryBody& Body() {
  static TemporaryBody body;
  return body;
}

bool OpenLogForAppending(lk::File& file) {
  // Not through a link a user placed in the installation folder.
  if (RefusesLinks() && CrossesReparsePoint(GlobalSetupConfig().InstallDir, InstallLogPath())) return false;
  return file.Open(InstallLogPath(), lk::kOpenOrCreate | lk::kOpenAppend | lk::kOpenShareRead) == lk::kFileOk;
}

InstallLogHeader HeaderOfThisRun(bool reinstall) {
  const SetupConfig& config = GlobalSetupConfig();
  InstallLogHeader header;
  header.ProductName = config.DisplayName;
  header.InstallDate = lk::DateTime::NowLocal().Format(kInstallDateFormat);
  header.HasUninstaller = config.Flag(kUninstaller);
  header.Reinstall = reinstall;
  header.InstallLocation = config.InstallDir;
  header.EngineVersion = kEngineVersion;
  header.ProductVersion = config.DisplayVersion;
  // An uninstall entry whose folder is gone is no installation that this
  // one overwrites (the header says "New" then, too).
  const EarlierInstallation& earlier = TheEarlierInstallation();
  if (earlier.Found) header.OverwritingVersion = earlier.PrevVersion;
  header.OperatingSystem = lk::win::OsDescriptionText();
  return header;
}

// Appends a text to Install.LOG in the file's one encoding (installer/
// LogEncoding.h), with the separator first when the file has content and
// `separate` asks for it; false when the file cannot be opened or read.
bool AppendLogText(const lk::String& text, bool separate) {
  lk::File file;
  if (!OpenLogForAppending(file)) return false;
  const int64_t length = file.Length();
  lk::String head;
  if (length < 0 || (length > 0 && !file.ReadRange(0, length < 3 ? static_cast<int32_t>(length) : 3, head)))
    return false;
  const lk::String whole = separate && length > 0 ? lk::String(kInstallLogSeparator) + text : text;
  const EncodedLogText encoded = EncodeLogText(whole, EncodingOfLog(head), length > 0);
  bool written = true;
  if (encoded.ConvertEarlierContent) {
    // The earlier blocks were ANSI: the whole file becomes UTF-8.
    lk::String earlier;
    if (length > 0x7FFFFFFF || !file.ReadRange(0, static_cast<int32_t>(length), earlier)) return false;
    if (!file.Seek(0) || !file.Truncate()) return false;
    written = file.Write(AnsiLogToUtf8(earlier));
  } else if (!file.Seek(length)) {
    return false;
  }
  written = written && file.Write(encoded.Bytes);
  if (written && file.Close()) return true;
  // A full disk: no empty or cut-short log is left behind; an earlier log
  // keeps what it held when it was not being converted.
  if (length > 0) {
    if (file.IsOpen() && !encoded.ConvertEarlierContent && file.Seek(length)) file.Truncate();
    file.Close();
  } else {
    file.Close();
    lk::DeleteFileAt(InstallLogPath());
  }
  return false;
}

// Appends this run's block; false when Install.LOG cannot be opened.
bool WriteLogBlock(bool reinstall, const lk::String& failureSummary) {
  lk::String block = ComposeInstallLogHeader(HeaderOfThisRun(reinstall));
  lk::String body;
  TemporaryBody& temporary = Body();
  if (!temporary.IsOpen() || !temporary.ReadAll(body)) body = LogBodyText();
  block.Append(body);
  block.Append(ComposeInstallLogEnding(failureSummary, Message(kMessageCompletedCaption)));
  return AppendLogText(block, true);
}

}  // namespace

void StartInstallLogBody() {
  TemporaryBody& body = Body();
  if (!body.IsOpen()) RemoveStaleTemporaries();
  if (!body.IsOpen() && body.Open()) {
    // What was logged before the file existed goes in first.
    const lk::String& earlier = LogBodyText();
    body.Write(earlier.Data(), earlier.Length());
    SetLogBodySink(&body);
  }
  ExitSteps().CloseLogFile = &CloseInstallLogBody;
}

void CloseInstallLogBody() {
  SetLogBodySink(nullptr);
  Body().CloseAndDelete();
}

lk::String InstallLogPath() { return JoinFolder(UninstallDataFolder(), lk::String(kInstallLogName)); }

void FinishInstallLog(bool reinstall, bool showMessages, const lk::String& failureSummary) {
  const SetupConfig& config = GlobalSetupConfig();
  bool showLog = false;
  if (showMessages && !config.AutomaticMode) {
    if (failureSummary.IsEmpty()) {
      // The finish page takes this place once the wizard exists.
      if (!config.Flag(kNoFinishPage))
        ShowBox(Message(kMessageCompleted).c_str(), Message(kMessageCompletedCaption).c_str(),
                MB_OK | MB_ICONINFORMATION);
    } else {
      showLog = AskYesNo(FormatMessageText(Message(kMessageLogQuestion), InstallLogPath()),
                         Message(kMessageLogQuestionCaption).c_str());
    }
  }
  if (ShouldWriteInstallLog(config.Flag(kAlwaysLog), failureSummary)) {
    // A log that cannot be written cannot be shown either.
    if (!WriteLogBlock(reinstall, failureSummary)) showLog = false;
  } else {
    showLog = false;
  }
  if (showLog) ShowInstallLog();
  CloseInstallLogBody();
}

bool AppendToInstallLogFile(const lk::String& text) { return AppendLogText(text, false); }

void ShowInstallLog() {
  const lk::String path = InstallLogPath();
  if (lk::win::ShellOpen(path)) return;
  const lk::String notepad = lk::win::SystemProgramPath("notepad.exe");
  lk::win::RunProcess(notepad.IsEmpty() ? NotepadCommandForLog(path) : NotepadCommandForLog(path, notepad));
}

}  // namespace sea::win

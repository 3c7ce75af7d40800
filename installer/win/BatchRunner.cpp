/*
 * Runs a batch text by way of a temporary file and the command interpreter, and removes its traces
 * afterwards. RunBatch composes and writes the file, starts the interpreter, waits, and reports
 * through BatchBox if either step fails. With a log title, the output is redirected to a second
 * file, which LogOutput copies into the installation log before both files are deleted.
 */
#include "installer/win/BatchRunner.h"

#include "core/win/ErrorText.h"
#include "core/win/FileSystem.h"
#include "core/win/Process.h"
#include "core/win/WinApi.h"
#include "installer/BatchText.h"
#include "installer/InstallRun.h"
#include "installer/SetupConfig.h"
#include "installer/Variables.h"
#include "installer/win/MessageBoxes.h"
#include "installer/win/UninstallDataFile.h"
#include "installer/win/VariableValues.h"

namespace sea::win {

namespace {

constexpr char kBatchName[] = "SETUPBAT.BAT";
constexpr char kOutputName[] = "bs_batch.log";
// The environment size asked of the interpreter, for the SET lines.
constexpr int kEnvironmentSize = 10000;

void BatchBox(const char* format, const lk::String& path, const lk::String& error) {
  if (GlobalSetupConfig().AutomaticMode) return;
  lk::String text;
  text.Format(format, path.c_str(), error.c_str());
  ShowBox(text.c_str(), "Error", MB_ICONSTOP | MB_OK);
}

// Output that cannot be read or is only white space leaves no trace in the log, not even the
// heading.
void LogOutput(const lk::String& outputPath, const char* title) {
  lk::String output;
  if (ReadWholeFile(outputPath, output) != 0) return;
  output.Trim(" \t\r\n");
  if (output.IsEmpty()) return;
  output.Append("\r\n");
  LogTexts("\r\nRunning ", title, "...\r\n", output.c_str(), "\r\n", nullptr);
}

}  // namespace

bool RunBatch(const lk::String& folder, bool hidden, const lk::String& batch, const char* logTitle) {
  if (IsBlankBatch(batch)) return true;
  const SetupConfig& config = GlobalSetupConfig();
  const lk::String batchPath = JoinFolder(folder, lk::String(kBatchName));
  EngineVariables variables;
  const lk::String text = ComposeBatchFile(config.InstallDir, batch, config.AutomaticMode || hidden, variables);
  lk::String error;
  if (!WriteWholeFile(batchPath, text, &error)) {
    BatchBox("Unable to create batch file \"%s\".\r\n\r\n%s", batchPath, error);
    return false;
  }
  lk::String command = lk::ShortPath(batchPath);
  const lk::String outputPath = JoinFolder(folder, lk::String(kOutputName));
  if (logTitle != nullptr) {
    // Creating the file empty first gives the short-path look-up an existing file and keeps output
    // of an earlier run out of the log.
    WriteWholeFile(outputPath, lk::String());
    command.Append(" > ");
    command.Append(lk::ShortPath(outputPath));
  }
  lk::String commandLine;
  commandLine.Format("\"%s\" /e:%d /c %s", lk::win::CommandInterpreter().c_str(), kEnvironmentSize, command.c_str());
  const uint32_t flags = lk::win::kRunWait | lk::win::kRunPumpMessages | (hidden ? lk::win::kRunHidden : 0);
  const uint32_t result = lk::win::RunProcess(commandLine, flags, folder);
  bool started = true;
  if (result == lk::win::kRunNotStarted) {
    started = false;
    // The error text is taken here, before the deletions below can replace the last error.
    BatchBox("Unable to launch batch file \"%s\".\r\n\r\n%s", batchPath, lk::win::LastErrorText());
  } else if (logTitle != nullptr) {
    LogOutput(outputPath, logTitle);
  }
  // Both files go even when the interpreter did not start; the output file exists only if a title
  // was given.
  if (logTitle != nullptr) lk::DeleteFileAt(outputPath);
  lk::DeleteFileAt(batchPath);
  return started;
}

}  // namespace sea::win

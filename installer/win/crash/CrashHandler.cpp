#include "installer/win/crash/CrashHandler.h"

#include "core/Threads.h"

#include "core/win/FileSystem.h"
#include "core/win/ThreadStack.h"
#include "core/win/WinApi.h"
#include "installer/InstallRun.h"
#include "installer/SetupConfig.h"
#include "installer/win/AutomaticRoad.h"
#include "installer/win/ExitInstaller.h"
#include "installer/win/InstallLog.h"
#include "installer/win/crash/CrashDialog.h"
#include "installer/win/crash/CrashFacts.h"
#include "installer/win/crash/CrashFilter.h"
#include "installer/win/crash/CrashSubmit.h"

namespace sea::win {
namespace {

lk::String ExecutableName() {
  char path[MAX_PATH + 1] = {};
  ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/') name = p + 1;
  return lk::String(name);
}

// Every worker thread, before its first job: marked as the library's for the
// crash filter, and the stack that Wine cleared for it handed back.
void StartWorkerThread() {
  MarkWorkerThread();
  lk::win::ReleaseUnusedStack();
}

}  // namespace

void InstallCrashReporter() {
  InstallCrashFilter(HandleEngineCrash);
  // The block decoders run on the library's worker threads.
  lk::SetWorkerStartHook(&StartWorkerThread);
}

bool HandleEngineCrash(const CrashRecord& record) {
  const SetupConfig& config = GlobalSetupConfig();
  const lk::String report = ComposeCrashReport(record, GatherCrashFacts(record));

  // The log first: whatever happens in the dialog, the report is kept.
  AppendFailure("\r\n\r\nINSTALLER CRASHED!\r\n");
  FailureSummary().Append(report);
  // Without a destination folder there is no place for Install.LOG yet; a
  // crash before the sequence made the uninstall data folder makes it here.
  if (!config.InstallDir.IsEmpty() && lk::IsFolder(config.InstallDir)) {
    lk::MakeDirectories(UninstallDataFolder());
    FinishInstallLog(TheEarlierInstallation().Found, false, FailureSummary());
  }

  const bool canInform = !config.CrashReportURL.IsEmpty() && !config.CrashReportSender.IsEmpty();
  const lk::String maker = !config.CrashReportMaker.IsEmpty() ? config.CrashReportMaker : config.Publisher;
  const CrashDialogResult choice = ShowCrashDialog(report, maker, canInform);
  if (choice.Inform) {
    const CrashForm form = ComposeCrashForm(report, choice.Email, choice.Comments, ExecutableName(),
                                            config.CrashReportSender, config.CrashReportHeader);
    const HCURSOR previous = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
    SubmitCrashForm(config.CrashReportURL, form);
    ::SetCursor(previous);
  }
  // A fault of the library would go on to the fatal box; the dialog said it all.
  if (record.Code == kLibraryFatalCode) ExitInstaller(1);
  return choice.Inform;
}

}  // namespace sea::win

/*
 * Keeps the one run record and the stage clock: BeginStage notes the tick count from which
 * HoldStage measures.
 */
#include "installer/win/uninstall/UninstallRun.h"

#include "core/win/WinApi.h"
#include "installer/MessageTable.h"
#include "installer/SetupConfig.h"
#include "installer/win/Progress.h"

namespace sea::win {

namespace {

constexpr uint32_t kMinimumStageMilliseconds = 600;
constexpr int kStageSleepMilliseconds = 50;
// Bounds the wait: 600 rounds of 50 ms make about 30 seconds.
constexpr int kMaxStageRounds = 600;

}  // namespace

UninstallRun& TheUninstallRun() {
  static UninstallRun run;
  return run;
}

void BeginStage(int messageNumber, int percent) {
  if (messageNumber != 0) SetStatus(Message(messageNumber));
  SetProgress(percent);
  TheUninstallRun().StageStart = ::GetTickCount();
}

void HoldStage() {
  if (GlobalSetupConfig().AutomaticMode) return;
  const uint32_t start = TheUninstallRun().StageStart;
  for (int round = 0; round < kMaxStageRounds; ++round) {
    // Unsigned subtraction survives the wrap of the tick count: from 0xFFFFFF00 to 0x100 gives 512
    // ms.
    if (::GetTickCount() - start >= kMinimumStageMilliseconds) return;
    PumpMessages();
    ::Sleep(kStageSleepMilliseconds);
  }
}

lk::String UninstallKeyPath(const lk::String& keyName) {
  lk::String path(kUninstallKeyParent);
  path.AppendChar('\\');
  path.Append(keyName);
  return path;
}

}  // namespace sea::win

#include "installer/win/FatalDisplay.h"

#include "core/Fatal.h"
#include "core/String.h"
#include "core/win/WinApi.h"
#include "installer/DeploymentExit.h"
#include "installer/win/ExitInstaller.h"
#include "installer/win/MessageBoxes.h"

namespace sea::win {

void ShowFatalText(const char* text) {
  // A fatal stop fails the run even after the sequence decided its outcome;
  // a damaged payload keeps its own code.
  if (CurrentRunOutcome() != RunOutcome::kDamaged) CurrentRunOutcome() = RunOutcome::kFailed;
  // Unlike ErrorBox this box ignores automatic mode: a fatal stop must
  // always be seen, or an unattended run would fail without a word.
  ShowBox(text, ErrorCaption().c_str(), MB_ICONERROR | MB_OK);
  ExitInstaller(1);
}

void RegisterFatalDisplay() {
  lk::SetFatalDisplay(&ShowFatalText);
  // Exhausted memory then ends in the out-of-memory report through the same
  // display, instead of an unexplained abort.
  lk::InstallNewHandler();
}

}  // namespace sea::win

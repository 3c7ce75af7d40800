/*
 * Asks for the installation folder until one passes all checks. The dialog procedure only stores
 * the typed path in config.InstallDir and closes; RunDestinationPage then checks the path itself,
 * and AcceptFolder deals with free space, confirmation and creating the folder. After a failed
 * check the page opens again, filled from config.InstallDir, so the user can correct the entry.
 * The test file left by the folder check is deleted at the very end.
 */
#include "installer/win/wizard/DestinationPage.h"

#include "core/SizeText.h"
#include "core/win/FileSystem.h"
#include "core/win/Window.h"
#include "installer/DestinationRules.h"
#include "installer/MessageTable.h"
#include "installer/OptionBits.h"
#include "installer/SetupConfig.h"
#include "installer/WizardRules.h"
#include "installer/win/AutomaticRoad.h"
#include "installer/win/MessageBoxes.h"
#include "installer/win/Payload.h"
#include "installer/win/wizard/Page.h"

namespace sea::win {

namespace {

constexpr int kMessagePrompt = 11;
constexpr int kMessageLowSpace = 19;
constexpr int kMessageFolderExists = 22;
constexpr int kMessageFolderCreated = 23;
constexpr int kMessageSubtitle = 24;
constexpr int kMessageInstallButton = 90;
constexpr int kMessageRequired = 92;
constexpr int kMessageAvailable = 93;
// MAX_PATH is 260 characters including the closing zero, which leaves 259 for the text.
constexpr int kMaxPathCharacters = 259;

// What the page shows about a path's drive.
struct DriveSpace {
  bool Known = false;  // the drive exists
  int64_t Free = 0;
  int64_t Required = 0;
};

// "D:\Apps" gives "D:\"; a path without a drive letter gives an empty text.
lk::String DriveRootOf(const lk::String& path) {
  const char letter = DriveLetterOf(path);
  if (letter == 0) return lk::String();
  const char root[4] = {letter, ':', '\\', 0};
  return lk::String(root);
}

DriveSpace SpaceFor(const lk::String& path) {
  const SetupConfig& config = GlobalSetupConfig();
  DriveSpace space;
  const char letter = DriveLetterOf(path);
  const lk::String root = DriveRootOf(path);
  const int32_t cluster = root.IsEmpty() ? 0 : lk::DriveClusterSize(root);
  // An unknown cluster size is replaced by 4096 bytes, so the required size can be worked out even
  // when the path names no usable drive.
  space.Required = RequiredSpace(config.Pages.ExtraSpace, ThePayload().UninstallerSize(),
                                 ThePayload().Header().EntrySizes, cluster > 0 ? cluster : 4096);
  // For a missing drive Free stays 0, which does not mean a full disk; callers have to look at
  // Known first.
  if (letter != 0 && lk::DriveExists(letter)) {
    space.Known = true;
    space.Free = lk::DriveFreeSpace(root);
  }
  return space;
}

void ShowSpace(HWND page) {
  // Reads the edit control and not config.InstallDir, so that the figures follow the typing.
  const lk::String path = ControlText(page, kIdFolder);
  const DriveSpace space = SpaceFor(path);
  SetControlText(page, kIdRequiredSpace, Message(kMessageRequired) + " " + lk::SizeText(space.Required));
  SetControlText(page, kIdFreeSpace,
                 space.Known ? Message(kMessageAvailable) + " " + lk::SizeText(space.Free) : lk::String());
}

// Validation 8 to 11 after the checks of the path itself. True when the
// page may close; `probe` is the test file to delete afterwards.
bool AcceptFolder(HWND page, const lk::String& path, lk::String& probe) {
  const SetupConfig& config = GlobalSetupConfig();
  // The space check is left out over an earlier installation and in automatic mode.
  if (!TheEarlierInstallation().Found && !config.AutomaticMode) {
    const DriveSpace space = SpaceFor(path);
    // Exactly enough space passes without a warning, and so does a drive whose space is not known.
    // The warning itself can be overruled with OK.
    if (space.Known && space.Free < space.Required) {
      // Message 19 holds three values: the required size, the drive letter
      // and the free size, in this order.
      const char letter = DriveLetterOf(path);
      const lk::String text = FormatMessageValues(
          Message(kMessageLowSpace), {lk::SizeText(space.Required), lk::String(&letter, 1), lk::SizeText(space.Free)});
      if (!AskOkCancel(text, Message(kMessageConfirmCaption).c_str())) return false;
    }
  }
  if (config.Flag(kConfirmDestination)) {
    // Has to be decided before CreateAndProbeFolder, after which the folder would exist in either
    // case.
    const int message = lk::IsFolder(path) ? kMessageFolderExists : kMessageFolderCreated;
    if (!AskYesNo(FormatMessageText(Message(message), path), Message(kMessageSubtitle).c_str())) return false;
  }
  lk::String refusal;
  // Comes last because it changes the disk: declining one of the questions above leaves no new
  // folder behind.
  if (!CreateAndProbeFolder(path, refusal, probe)) {
    ShowBox(refusal.c_str(), ErrorCaption().c_str(), MB_ICONERROR | MB_OK, page);
    return false;
  }
  return true;
}

INT_PTR CALLBACK DestinationProcedure(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR result = 0;
  // The shared page handling comes first; what it takes does not reach the switch below.
  if (HandlePageMessage(page, message, wParam, lParam, result)) return result;
  SetupConfig& config = GlobalSetupConfig();
  switch (message) {
    case WM_INITDIALOG: {
      DecoratePage(page, kMessagePageHeader, kMessageSubtitle);
      SetControlText(page, kIdPrompt, Message(kMessagePrompt));
      ::SendDlgItemMessageW(page, kIdFolder, EM_LIMITTEXT, kMaxPathCharacters, 0);
      // The length limit set above applies to what the user enters; a longer text set by the
      // program is not cut by it.
      SetControlText(page, kIdFolder, config.InstallDir);
      SetButtonText(page, kIdBrowse, Message(kMessageBrowseButton), 6);
      // The button offers to install when the Start menu page is not going to be shown.
      SetNextCancel(page, config.Flag(kStartMenuPage) ? kMessageNextButton : kMessageInstallButton);
      ShowSpace(page);
      HWND edit = ::GetDlgItem(page, kIdFolder);
      ::SetFocus(edit);
      ::SendMessageW(edit, EM_SETSEL, 0, -1);
      // FALSE tells the dialog manager that the focus has been set here; TRUE would let it move
      // the focus to its own choice. The whole path is selected, so typing replaces it.
      return FALSE;
    }
    case WM_COMMAND: {
      // Sent on each change of the text, so the space figures are refreshed while the user types.
      if (LOWORD(wParam) == kIdFolder && HIWORD(wParam) == EN_CHANGE) {
        ShowSpace(page);
        return TRUE;
      }
      const int command = PageCommand(page, wParam);
      if (command == kIdBrowse) {
        lk::String chosen;
        // When no folder is chosen, the edit control keeps its text.
        if (lk::win::BrowseForFolder(page, Message(kMessagePrompt), lk::win::kBrowseDesktop,
                                     ControlText(page, kIdFolder), chosen))
          SetControlText(page, kIdFolder, chosen);
      } else if (command == kIdNext) {
        // The text has to be fetched while the dialog still exists. It is stored unchecked, since
        // the checks run after the page has closed; Cancel leaves the stored folder as it was.
        config.InstallDir = ControlText(page, kIdFolder);
        ::EndDialog(page, IDOK);
      } else if (command == kIdCancel) {
        ::EndDialog(page, IDCANCEL);
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

void RunDestinationPage() {
  SetupConfig& config = GlobalSetupConfig();
  lk::String probe;
  for (;;) {
    const INT_PTR pressed = RunPage(PageKind::kDestination, DestinationProcedure, 0);
    // Any result but IDOK cancels, which includes the -1 of a dialog that could not be created.
    if (pressed != IDOK) CancelInstallation();
    lk::String refusal;
    const DestinationVerdict verdict = CheckDestinationFolder(config.InstallDir, refusal);
    // Shows the page again without a message from here, unlike a refusal, whose text is shown
    // first.
    if (verdict == DestinationVerdict::kAskAgain) continue;
    if (verdict == DestinationVerdict::kRefused) {
      // Refusals are shown whatever the mode: the page is only shown when a
      // person can answer.
      ShowBox(refusal.c_str(), ErrorCaption().c_str(), MB_ICONERROR | MB_OK);
      continue;
    }
    // The page is closed by now, so there is no window to own the error box.
    if (AcceptFolder(nullptr, config.InstallDir, probe)) break;
  }
  // The path stays empty when no test file has to be removed.
  if (!probe.IsEmpty()) lk::DeleteFileAt(probe);
}

}  // namespace sea::win

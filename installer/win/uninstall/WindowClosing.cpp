/*
 * Finds the windows of other programs that match the product's records and gets them closed.
 * CloseApplicationWindows first lets VisitWindow collect all matches and acts on them only
 * afterwards, so no prompt is shown while Windows is still enumerating.
 */
#include "installer/win/uninstall/WindowClosing.h"

#include <vector>

#include "core/MarkedText.h"
#include "core/win/WinApi.h"
#include "installer/MessageTable.h"
#include "installer/SetupConfig.h"
#include "installer/win/MessageBoxes.h"

namespace sea::win {

namespace {

constexpr int kMessageClosePrompt = 99;
constexpr int kMessageUninstallCaption = 55;

// The record pointer refers into the process-wide ApplicationsToClose list, which must not change
// until the pass is over.
struct Found {
  HWND window;
  const ApplicationToClose* record;
};

// A record's class or title: empty matches anything, "*" + text matches a
// value that contains the text, anything else must be equal (case included).
bool Matches(const lk::String& pattern, const lk::String& value) {
  if (pattern.IsEmpty()) return true;
  // The text after the star may stand anywhere: "*Edit" matches "My Editor".
  if (pattern.BeginsWith('*')) return value.Find(pattern.c_str() + 1) >= 0;
  return pattern.Equals(value);
}

lk::String WindowText(HWND window, bool className) {
  wchar_t buffer[512] = {};
  const int length = className ? ::GetClassNameW(window, buffer, 512) : ::GetWindowTextW(window, buffer, 512);
  // A failed call counts as length 0 and gives an empty text; longer titles are cut at 511
  // characters.
  return lk::WideToMarked(reinterpret_cast<const uint16_t*>(buffer), length > 0 ? length : 0);
}

struct Search {
  uint8_t mask;
  std::vector<Found> found;
};

BOOL CALLBACK VisitWindow(HWND window, LPARAM context) {
  Search& search = *reinterpret_cast<Search*>(context);
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  // Keeps the uninstaller from closing its own windows.
  if (process == ::GetCurrentProcessId()) return TRUE;
  const lk::String windowClass = WindowText(window, true);
  const lk::String title = WindowText(window, false);
  for (const ApplicationToClose& record : GlobalSetupConfig().ApplicationsToClose) {
    // Flags of 6 would take part in both passes, as 6 has bit 2 and bit 4.
    if ((record.Flags & search.mask) == 0) continue;
    // Two empty patterns would match every window on the desktop.
    if (record.WindowClass.IsEmpty() && record.WindowTitle.IsEmpty()) continue;
    if (Matches(record.WindowClass, windowClass) && Matches(record.WindowTitle, title)) {
      search.found.push_back({window, &record});
      // The first matching record wins, so a window is collected once at most.
      break;
    }
  }
  return TRUE;
}

void BringForward(HWND window) {
  if (::IsIconic(window)) ::ShowWindow(window, SW_RESTORE);
  ::ShowWindow(window, SW_SHOW);
  ::SetForegroundWindow(window);
}

}  // namespace

void CloseApplicationWindows(uint8_t mask) {
  if (GlobalSetupConfig().ApplicationsToClose.empty()) return;
  Search search{mask, {}};
  ::EnumWindows(VisitWindow, reinterpret_cast<LPARAM>(&search));
  for (const Found& found : search.found) {
    switch (found.record->Mode) {
      case 0:
      case 1:
        // The message is only posted, so the loop goes on without waiting for the window to close.
        BringForward(found.window);
        ::PostMessageW(found.window, found.record->Mode == 0 ? WM_CLOSE : WM_QUIT, 0, 0);
        break;
      case 2:
        // Retry leads back to this test, and a window that has gone since it was collected brings
        // up no question.
        while (::IsWindow(found.window)) {
          const lk::String text = FormatMessageText(Message(kMessageClosePrompt), found.record->ProgramName);
          if (ShowBox(text.c_str(), Message(kMessageUninstallCaption).c_str(),
                      MB_RETRYCANCEL | MB_ICONWARNING) == IDCANCEL) {
            CancelInstallation();
          }
        }
        break;
      default:
        break;
    }
  }
}

}  // namespace sea::win

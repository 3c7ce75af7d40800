// Window helpers of the installer's own windows: the screen and work-area
// rectangles, centring and edge placement, the message pumps that keep the
// windows alive while the main thread works, the folder browser, and the
// font-change broadcast. The placement rules themselves are portable
// (core/WindowGeometry.h).
#pragma once

#include "core/String.h"
#include "core/WindowGeometry.h"
#include "core/win/WinApi.h"

namespace lk::win {

/// (0, 0, screen width - 1, screen height - 1) of the primary screen.
Rect ScreenRect();

/// The desktop work area (the screen without task bars); `ScreenRect` and
/// false when the system cannot say.
Rect WorkArea(bool* fromSystem = nullptr);

/// Moves the window to the middle of the screen (size capped at the
/// screen's, coordinates at least 0) and repaints it.
void CentreOnScreen(HWND window);

/// Moves the window by a placement code inside the screen (`container` 0)
/// or the work area (1), keeping its size.
void PlaceWindow(HWND window, uint32_t code, int container);

/// Removes and dispatches every waiting message of the calling thread
/// (keyboard messages of `dialog`, when given, go through the dialog
/// manager). True when a dispatched message was a destroy or quit message,
/// otherwise the process-wide quit-requested flag.
bool PumpMessages(HWND dialog = nullptr);

/// Dispatches at most 99 waiting messages, stopping early once a quit was
/// requested.
void PumpSome(HWND dialog = nullptr);

/// True once a quit message was seen by one of the pumps.
bool QuitRequested();

/// Roots of the folder browser (the low bits of its flag word).
enum BrowseRoot : uint32_t {
  kBrowseDesktop = 0,
  kBrowseComputer = 1,
  kBrowseUserPrograms = 2,
  kBrowseCommonPrograms = 3,
};
/// Flags of the folder browser.
constexpr uint32_t kBrowseRelative = 0x80000;    ///< initial and chosen folders relative to the root
constexpr uint32_t kBrowseNoShared = 0x20000;    ///< no shared resources of other computers
constexpr uint32_t kBrowseEditBox = 0x40000;     ///< an edit box for the folder name

/// The shell's folder browser. True with `folder` set when the user chose
/// a folder; false when cancelled.
bool BrowseForFolder(HWND owner, const String& title, uint32_t flags, const String& initialFolder, String& folder);

/// Posts WM_FONTCHANGE to every top-level window without waiting.
bool BroadcastFontChange();

/// A window text as UTF-8-marked text (plain when ASCII).
String WindowText(HWND window);
/// Sets a window text from a marked or ANSI text.
void SetWindowTextMarked(HWND window, const String& text);
/// Sets a dialog item's text from a marked or ANSI text.
void SetItemText(HWND dialog, int id, const String& text);

}  // namespace lk::win

/*
 * Wraps Win32 calls for placing windows, pumping messages, browsing for folders and moving text.
 * Positions are computed with Rect, whose right and bottom edges are inclusive, unlike those of
 * the system's RECT. Both pumps hand their messages to DispatchOne, which records a quit in a flag
 * they share. BrowseForFolder lends its start path to two callbacks through pointers to its own
 * local variable, so those pointers are valid only while the dialog runs.
 */
#include "core/win/Window.h"

#include "core/MarkedText.h"
#include "core/win/SystemFolders.h"

namespace lk::win {

namespace {

// Set by DispatchOne and never cleared, so a quit stays visible to later calls after its message
// has left the queue.
bool g_quitRequested = false;

// RECT's right and bottom lie one past the last pixel, Rect's on it: a width of 1920 from 0 is
// right 1920 here and Right 1919 there.
RECT ToRECT(const Rect& r) { return RECT{r.Left, r.Top, r.Right + 1, r.Bottom + 1}; }
Rect FromRECT(const RECT& r) { return Rect{r.left, r.top, r.right - 1, r.bottom - 1}; }

// Dispatches one message; true when it was a destroy or quit message.
bool DispatchOne(MSG& message, HWND dialog) {
  // A quit message belongs to no window, so it is remembered instead of dispatched.
  if (message.message == WM_QUIT) {
    g_quitRequested = true;
    return true;
  }
  const bool ending = message.message == WM_DESTROY;
  // An earlier message may have destroyed the dialog, hence the IsWindow test. When
  // IsDialogMessageW returns true it has already processed the message, and dispatching it again
  // would handle it twice.
  if (dialog != nullptr && ::IsWindow(dialog) && ::IsDialogMessageW(dialog, &message)) return ending;
  ::TranslateMessage(&message);
  ::DispatchMessageW(&message);
  return ending;
}

struct BrowseStart {
  String Initial;  // the wide path the dialog opens at
};

// The browser that is open (one at a time, on the thread that owns the
// windows), for the second selection request.
const BrowseStart* g_browseStart = nullptr;

constexpr UINT_PTR kReselectTimer = 0x5EA;
constexpr UINT kReselectDelayMs = 400;

// Some systems fill the browser's tree after it reports that it is
// initialised and drop the first selection request (the tree then opens at
// its root); the same request once more, 400 ms later, selects the folder
// there too.
void CALLBACK ReselectInitialFolder(HWND window, UINT, UINT_PTR timer, DWORD) {
  ::KillTimer(window, timer);
  // The pointer is null once the browser has returned, so a late timer does not touch a path that
  // is gone.
  if (g_browseStart != nullptr && !g_browseStart->Initial.IsEmpty())
    ::PostMessageW(window, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(g_browseStart->Initial.WideW()));
}

int CALLBACK BrowseCallback(HWND window, UINT message, LPARAM, LPARAM data) {
  if (message == BFFM_INITIALIZED) {
    // This is the lParam set in BrowseForFolder, the address of its local BrowseStart.
    const BrowseStart* start = reinterpret_cast<const BrowseStart*>(data);
    if (start != nullptr && !start->Initial.IsEmpty()) {
      ::SendMessageW(window, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(start->Initial.WideW()));
      ::SetTimer(window, kReselectTimer, kReselectDelayMs, ReselectInitialFolder);
    }
  }
  return 0;
}

String RootFolderPath(uint32_t root) {
  switch (root) {
    case kBrowseUserPrograms:
      return SystemFolder(SpecialFolder::Programs);
    case kBrowseCommonPrograms:
      return SystemFolder(SpecialFolder::CommonPrograms);
    // The desktop and computer roots have no path; the empty result switches off relative handling
    // in BrowseForFolder.
    default:
      return String();
  }
}

}  // namespace

Rect ScreenRect() {
  return Rect{0, 0, ::GetSystemMetrics(SM_CXSCREEN) - 1, ::GetSystemMetrics(SM_CYSCREEN) - 1};
}

Rect WorkArea(bool* fromSystem) {
  RECT area;
  const bool ok = ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0) != 0;
  if (fromSystem != nullptr) *fromSystem = ok;
  return ok ? FromRECT(area) : ScreenRect();
}

void CentreOnScreen(HWND window) {
  RECT r;
  if (!::GetWindowRect(window, &r)) return;
  const Rect screen = ScreenRect();
  // RECT's exclusive edges make the plain difference the size, with no conversion needed.
  const Rect place = CentredOnScreen(r.right - r.left, r.bottom - r.top, screen.Width(), screen.Height());
  ::MoveWindow(window, place.Left, place.Top, place.Width(), place.Height(), TRUE);
}

void PlaceWindow(HWND window, uint32_t code, int container) {
  RECT r;
  if (!::GetWindowRect(window, &r)) return;
  // Any container value other than 1 selects the whole screen.
  const Rect box = container == 1 ? WorkArea() : ScreenRect();
  const Rect place = PlaceRect(FromRECT(r), code, box);
  ::SetWindowPos(window, nullptr, place.Left, place.Top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool PumpMessages(HWND dialog) {
  bool ending = false;
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    // Only ever raised, so an ordinary message after a destroy message does not hide it. The queue
    // is still emptied to its end.
    if (DispatchOne(message, dialog)) ending = true;
  }
  return ending || g_quitRequested;
}

void PumpSome(HWND dialog) {
  MSG message;
  // The count and the quit flag are tested before PeekMessageW, because PM_REMOVE takes the
  // message out: tested afterwards, the last message fetched would be lost.
  for (int i = 0; i < 99 && !g_quitRequested && ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i)
    DispatchOne(message, dialog);
}

bool QuitRequested() { return g_quitRequested; }

bool BrowseForFolder(HWND owner, const String& title, uint32_t flags, const String& initialFolder, String& folder) {
  // The two low bits pick the root: 0x80002 is the user programs folder with relative paths.
  const uint32_t root = flags & 3u;
  const String rootPath = RootFolderPath(root);
  BrowseStart start;
  String initial = initialFolder;
  // With the root C:\Programs, an initial folder of Tools becomes C:\Programs\Tools, and an empty
  // one becomes the root itself.
  if ((flags & kBrowseRelative) != 0 && !rootPath.IsEmpty()) {
    String joined = rootPath;
    if (!initial.IsEmpty()) {
      if (!joined.EndsWith('\\')) joined.AppendChar('\\');
      joined.Append(initial);
    }
    initial = joined;
  }
  start.Initial = MarkedToWide(initial);

  // The root as a shell item list; the desktop when it cannot be found.
  LPITEMIDLIST rootList = nullptr;
  if (root == kBrowseComputer) {
    ::SHGetSpecialFolderLocation(owner, CSIDL_DRIVES, &rootList);
  } else if (!rootPath.IsEmpty()) {
    ::SHGetSpecialFolderLocation(owner, root == kBrowseUserPrograms ? CSIDL_PROGRAMS : CSIDL_COMMON_PROGRAMS,
                                 &rootList);
  }
  // Held in a local because BROWSEINFOW stores only the pointer, which has to last until the
  // dialog closes.
  const String wideTitle = MarkedToWide(title);
  BROWSEINFOW info = {};
  info.hwndOwner = owner;
  info.pidlRoot = rootList;
  info.lpszTitle = wideTitle.WideW();
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  // The flag is inverted: shared resources are shown unless the caller asks for none.
  if ((flags & kBrowseNoShared) == 0) info.ulFlags |= BIF_SHAREABLE;
  if ((flags & kBrowseEditBox) != 0) info.ulFlags |= BIF_EDITBOX;
  info.lpfn = BrowseCallback;
  info.lParam = reinterpret_cast<LPARAM>(&start);
  // Set before the dialog opens, since its callback starts the timer that reads this, and cleared
  // before start goes out of scope.
  g_browseStart = &start;
  LPITEMIDLIST chosen = ::SHBrowseForFolderW(&info);
  g_browseStart = nullptr;
  bool ok = false;
  if (chosen != nullptr) {
    wchar_t path[MAX_PATH + 1] = {};
    // An item without a file system path fails here; the result is then false and folder keeps its
    // old value.
    if (::SHGetPathFromIDListW(chosen, path)) {
      folder = WideToMarked(reinterpret_cast<const uint16_t*>(path), static_cast<int32_t>(::lstrlenW(path)));
      // C:\Programs\Tools under the root C:\Programs comes back as Tools, and the root itself as
      // an empty text with a true result. A choice that does not begin with the root path stays
      // absolute.
      if ((flags & kBrowseRelative) != 0 && !rootPath.IsEmpty() && folder.BeginsWith(rootPath.c_str(), true)) {
        folder.RemoveFirst(rootPath.Length());
        if (folder.BeginsWith('\\')) folder.RemoveFirst(1);
      }
      ok = true;
    }
    ::CoTaskMemFree(chosen);
  }
  // The shell allocated both item lists, and the caller has to free them.
  if (rootList != nullptr) ::CoTaskMemFree(rootList);
  return ok;
}

bool BroadcastFontChange() { return ::PostMessageW(HWND_BROADCAST, WM_FONTCHANGE, 0, 0) != 0; }

String WindowText(HWND window) {
  const int length = ::GetWindowTextLengthW(window);
  if (length <= 0) return String();
  String wide;
  // The length is in bytes: 5 characters and the terminator need 12.
  wide.SetLength((length + 1) * 2);
  // The count really copied is used below, as it can be smaller than the length reported before.
  const int got = ::GetWindowTextW(window, reinterpret_cast<wchar_t*>(wide.Data()), length + 1);
  return WideToMarked(reinterpret_cast<const uint16_t*>(wide.Data()), got);
}

void SetWindowTextMarked(HWND window, const String& text) { ::SetWindowTextW(window, MarkedToWide(text).WideW()); }

void SetItemText(HWND dialog, int id, const String& text) {
  // An id the dialog does not have is silently ignored.
  HWND item = ::GetDlgItem(dialog, id);
  if (item != nullptr) SetWindowTextMarked(item, text);
}

}  // namespace lk::win

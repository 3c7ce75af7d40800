// uidriver: finds a top-level window of a program under test and reads or
// drives it, so end-to-end scripts can check dialogs and message boxes.
//
//   uidriver wait [--class NAME] [--caption TEXT] [--timeout SECONDS] [--poll MS] ACTION...
//   uidriver list
//
// "wait" polls until a visible top-level window matches (class exactly, caption
// as a substring; both optional; every MS milliseconds, default 100), then
// runs the actions in the order given:
//   --found-time         the wall-clock time the window was found, as Unix
//                        time in nanoseconds (the same clock as `date +%s%N`),
//                        so a benchmark need not count the driver's own exit
//   --dump               "window\t<class>\t<caption>" and one line
//                        "control\t<id>\t<class>\t<text>" per child control
//   --caption-text       the caption on one line
//   --text-of ID         the text of control ID on one line
//   --raw-text-of ID     the text of control ID as raw UTF-8, no newline
//   --set-text ID TEXT   replaces the text of control ID (an edit box)
//   --enabled ID         "1" when control ID is enabled, else "0"
//   --checked ID         "1" when check box ID is checked, else "0"
//   --select ID INDEX    selects entry INDEX of list box ID and notifies its owner
//   --size               "<width> <height>" of the window in pixels
//   --size-of ID         "<width> <height>" of control ID in pixels
//   --press ID           posts WM_COMMAND/BN_CLICKED for button ID to the window
//   --click ID           sends BM_CLICK to button ID
//   --command ID         posts WM_COMMAND ID even when there is no such control
//   --close              posts WM_CLOSE
//   --wait-gone          waits until the window is destroyed
// Texts on one line are escaped (\r \n \t \\ \xNN) so they compare exactly.
// Message boxes are class "#32770"; their text is the static control 65535.
//
// Exit codes: 0 done, 1 timed out, 2 bad usage, 3 no such control,
// 4 the window did not answer.
#include "tests/tools/ToolCommon.h"

#include <string>
#include <vector>

namespace {

constexpr int kTimedOut = 1;
constexpr int kUsage = 2;
constexpr int kNoControl = 3;
constexpr int kNoAnswer = 4;
constexpr UINT kAnswerMs = 5000;

std::wstring ClassOf(HWND w) {
  wchar_t buf[256];
  int n = ::GetClassNameW(w, buf, 256);
  return std::wstring(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

// WM_GETTEXT, not GetWindowText: for windows of another process GetWindowText
// returns only the stored window name, never an edit box's current contents.
bool TextOf(HWND w, std::wstring& text) {
  DWORD_PTR len = 0;
  if (!::SendMessageTimeoutW(w, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &len))
    return false;
  std::vector<wchar_t> buf(len + 2, L'\0');
  DWORD_PTR got = 0;
  if (!::SendMessageTimeoutW(w, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()),
                             SMTO_ABORTIFHUNG, kAnswerMs, &got))
    return false;
  text.assign(buf.data(), got);
  return true;
}

struct Query {
  std::wstring className;
  std::wstring caption;
  bool hasClass = false;
  bool hasCaption = false;
  HWND found = nullptr;
};

BOOL CALLBACK MatchTopLevel(HWND w, LPARAM param) {
  auto* q = reinterpret_cast<Query*>(param);
  if (!::IsWindowVisible(w)) return TRUE;
  if (q->hasClass && ::lstrcmpiW(ClassOf(w).c_str(), q->className.c_str()) != 0) return TRUE;
  if (q->hasCaption) {
    std::wstring caption;
    if (!TextOf(w, caption) || caption.find(q->caption) == std::wstring::npos) return TRUE;
  }
  q->found = w;
  return FALSE;
}

// Wall-clock time now as Unix time in nanoseconds.
unsigned long long UnixNanoseconds() {
  FILETIME ft;
  ::GetSystemTimeAsFileTime(&ft);
  const unsigned long long ticks = (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  constexpr unsigned long long kUnixEpochTicks = 116444736000000000ULL;  // 1970-01-01 in 100 ns since 1601
  return (ticks - kUnixEpochTicks) * 100;
}

HWND WaitForWindow(Query& q, DWORD timeoutMs, DWORD pollMs, unsigned long long& foundAt) {
  DWORD start = ::GetTickCount();
  for (;;) {
    q.found = nullptr;
    ::EnumWindows(MatchTopLevel, reinterpret_cast<LPARAM>(&q));
    if (q.found) {
      foundAt = UnixNanoseconds();
      return q.found;
    }
    if (::GetTickCount() - start >= timeoutMs) return nullptr;
    ::Sleep(pollMs);
  }
}

BOOL CALLBACK CollectChild(HWND w, LPARAM param) {
  reinterpret_cast<std::vector<HWND>*>(param)->push_back(w);
  return TRUE;
}

int Dump(HWND top) {
  std::wstring caption;
  if (!TextOf(top, caption)) return kNoAnswer;
  tool::Out("window\t" + tool::Escape(ClassOf(top)) + "\t" + tool::Escape(caption) + "\n");
  std::vector<HWND> children;
  ::EnumChildWindows(top, CollectChild, reinterpret_cast<LPARAM>(&children));
  for (HWND c : children) {
    std::wstring text;
    if (!TextOf(c, text)) return kNoAnswer;
    tool::Out(tool::Format("control\t%d\t", ::GetDlgCtrlID(c)) + tool::Escape(ClassOf(c)) + "\t" +
              tool::Escape(text) + "\n");
  }
  return 0;
}

// Finds a descendant control by id; GetDlgItem sees only direct children.
HWND FindControl(HWND top, int id) {
  std::vector<HWND> children;
  ::EnumChildWindows(top, CollectChild, reinterpret_cast<LPARAM>(&children));
  for (HWND c : children)
    if (::GetDlgCtrlID(c) == id) return c;
  return nullptr;
}

bool ParseId(const wchar_t* text, int& id) {
  long long v = 0;
  if (!tool::ParseNumber(text, v) || v < -0x8000 || v > 0xFFFF) return false;
  id = static_cast<int>(v);
  return true;
}

int Usage(const std::string& why) {
  tool::Err("uidriver: " + why +
            "\nusage: uidriver wait [--class NAME] [--caption TEXT] [--timeout SECONDS] [--poll MS] ACTION...\n"
            "       uidriver list\n");
  return kUsage;
}

BOOL CALLBACK ListOne(HWND w, LPARAM) {
  std::wstring caption;
  TextOf(w, caption);
  DWORD pid = 0;
  ::GetWindowThreadProcessId(w, &pid);
  tool::Out(tool::Format("window\t%lu\t%s\t", static_cast<unsigned long>(pid),
                         ::IsWindowVisible(w) ? "visible" : "hidden") +
            tool::Escape(ClassOf(w)) + "\t" + tool::Escape(caption) + "\n");
  return TRUE;
}

int RunWait(int argc, wchar_t** argv) {
  Query q;
  DWORD timeoutMs = 20000;
  DWORD pollMs = 100;
  int i = 2;
  // Selection options come first; the first action ends them.
  for (; i < argc; ++i) {
    std::wstring a = argv[i];
    if (a == L"--class" && i + 1 < argc) {
      q.className = argv[++i];
      q.hasClass = true;
    } else if (a == L"--caption" && i + 1 < argc) {
      q.caption = argv[++i];
      q.hasCaption = true;
    } else if (a == L"--timeout" && i + 1 < argc) {
      long long s = 0;
      if (!tool::ParseNumber(argv[++i], s) || s < 0 || s > 3600) return Usage("bad --timeout");
      timeoutMs = static_cast<DWORD>(s * 1000);
    } else if (a == L"--poll" && i + 1 < argc) {
      long long ms = 0;
      if (!tool::ParseNumber(argv[++i], ms) || ms < 1 || ms > 10000) return Usage("bad --poll");
      pollMs = static_cast<DWORD>(ms);
    } else {
      break;
    }
  }

  unsigned long long foundAt = 0;
  HWND top = WaitForWindow(q, timeoutMs, pollMs, foundAt);
  if (!top) {
    tool::Err("uidriver: no window with class '" + tool::ToUtf8(q.className) + "' and caption '" +
              tool::ToUtf8(q.caption) + "' within the time limit\n");
    return kTimedOut;
  }

  for (; i < argc; ++i) {
    std::wstring a = argv[i];
    int id = 0;
    bool takesId = a == L"--text-of" || a == L"--raw-text-of" || a == L"--set-text" ||
                   a == L"--press" || a == L"--click" || a == L"--command" ||
                   a == L"--enabled" || a == L"--checked" || a == L"--select" || a == L"--size-of";
    if (takesId && (i + 1 >= argc || !ParseId(argv[i + 1], id)))
      return Usage("missing or bad control id after " + tool::ToUtf8(a));
    if (takesId) ++i;

    if (a == L"--dump") {
      if (int rc = Dump(top)) return rc;
    } else if (a == L"--found-time") {
      tool::Out(std::to_string(foundAt) + "\n");
    } else if (a == L"--size") {
      RECT r;
      if (!::GetWindowRect(top, &r)) return kNoAnswer;
      tool::Out(tool::Format("%ld %ld\n", r.right - r.left, r.bottom - r.top));
    } else if (a == L"--caption-text") {
      std::wstring text;
      if (!TextOf(top, text)) return kNoAnswer;
      tool::Out(tool::Escape(text) + "\n");
    } else if (a == L"--command") {
      if (!::PostMessageW(top, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0)) return kNoAnswer;
    } else if (a == L"--close") {
      if (!::PostMessageW(top, WM_CLOSE, 0, 0)) return kNoAnswer;
    } else if (a == L"--wait-gone") {
      DWORD start = ::GetTickCount();
      while (::IsWindow(top)) {
        if (::GetTickCount() - start >= timeoutMs) {
          tool::Err("uidriver: the window is still there after the time limit\n");
          return kTimedOut;
        }
        ::Sleep(100);
      }
    } else if (takesId) {
      HWND c = FindControl(top, id);
      if (!c) {
        tool::Err(tool::Format("uidriver: no control with id %d\n", id));
        return kNoControl;
      }
      if (a == L"--text-of" || a == L"--raw-text-of") {
        std::wstring text;
        if (!TextOf(c, text)) return kNoAnswer;
        tool::Out(a == L"--text-of" ? tool::Escape(text) + "\n" : tool::ToUtf8(text));
      } else if (a == L"--select") {
        // Selects a list entry as a click would: the list, then the owner's
        // selection-change notice.
        int index = 0;
        if (i + 1 >= argc || !ParseId(argv[i + 1], index)) return Usage("--select needs ID and INDEX");
        ++i;
        DWORD_PTR r = 0;
        if (!::SendMessageTimeoutW(c, LB_SETCURSEL, static_cast<WPARAM>(index), 0, SMTO_ABORTIFHUNG, kAnswerMs, &r))
          return kNoAnswer;
        if (!::PostMessageW(top, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(c)))
          return kNoAnswer;
      } else if (a == L"--size-of") {
        RECT r;
        if (!::GetWindowRect(c, &r)) return kNoAnswer;
        tool::Out(tool::Format("%ld %ld\n", r.right - r.left, r.bottom - r.top));
      } else if (a == L"--enabled") {
        tool::Out(::IsWindowEnabled(c) ? "1\n" : "0\n");
      } else if (a == L"--checked") {
        DWORD_PTR state = 0;
        if (!::SendMessageTimeoutW(c, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &state))
          return kNoAnswer;
        tool::Out(state == BST_CHECKED ? "1\n" : "0\n");
      } else if (a == L"--set-text") {
        if (i + 1 >= argc) return Usage("--set-text needs ID and TEXT");
        DWORD_PTR r = 0;
        if (!::SendMessageTimeoutW(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[++i]),
                                   SMTO_ABORTIFHUNG, kAnswerMs, &r))
          return kNoAnswer;
      } else if (a == L"--press") {
        // Posted, so a handler that opens a modal box does not block the driver.
        if (!::PostMessageW(top, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                            reinterpret_cast<LPARAM>(c)))
          return kNoAnswer;
      } else {
        DWORD_PTR r = 0;
        if (!::SendMessageTimeoutW(c, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &r))
          return kNoAnswer;
      }
    } else {
      return Usage("unknown action " + tool::ToUtf8(a));
    }
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 2 && std::wstring(argv[1]) == L"wait") return RunWait(argc, argv);
  if (argc == 2 && std::wstring(argv[1]) == L"list") {
    ::EnumWindows(ListOne, 0);
    return 0;
  }
  return Usage("expected 'wait' or 'list'");
}

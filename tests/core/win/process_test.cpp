/*
 * Starts real child processes and checks what comes back: exit codes, working folders, messages
 * handled during a wait, error texts and shell launches. The command interpreter serves as the
 * child, running short commands whose exit code carries the answer, so a 3 or a 4 tells in which
 * folder the child ran. Text that begins with "|" is UTF-8 and has to reach the wide Windows calls
 * intact. Some tests change process-wide state, namely the current folder or COMSPEC, and put it
 * back, because later tests in the same process inherit it.
 */
#include "core/win/Process.h"

#include <gtest/gtest.h>

#include <string>

#include "core/win/ErrorText.h"
#include "core/win/SystemFolders.h"

namespace lk::win {
namespace {

String Interpreter() { return CommandInterpreter(); }

String ExitWith(int code) { return String::Formatted("\"%s\" /c exit %d", Interpreter().c_str(), code); }

TEST(ProcessTest, CommandInterpreterIsCmd) {
  const String interpreter = Interpreter();
  EXPECT_TRUE(interpreter.EndsWith("cmd.exe", true)) << interpreter.c_str();
  EXPECT_NE(::GetFileAttributesA(interpreter.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(ProcessTest, WithoutComspecTheInterpreterIsTheSystemFoldersCmd) {
  wchar_t saved[1024] = {};
  // The call returns 0 when the variable does not exist. The restore below then passes a null
  // pointer, which removes the variable instead of leaving it empty.
  const DWORD had = ::GetEnvironmentVariableW(L"COMSPEC", saved, 1024);
  ::SetEnvironmentVariableW(L"COMSPEC", L"");
  const String interpreter = Interpreter();
  ::SetEnvironmentVariableW(L"COMSPEC", had > 0 ? saved : nullptr);
  EXPECT_EQ(SystemProgramPath("cmd.exe"), interpreter);
  EXPECT_TRUE(interpreter.FindByte('\\') > 0) << interpreter.c_str();
}

TEST(ProcessTest, SystemLibrariesComeFromTheSystemFolder) {
  // A planted file of the same name in the current folder is not loaded.
  wchar_t temp[MAX_PATH + 1];
  ::GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"brisolt-planted";
  ::CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring planted = folder + L"\\powrprof.dll";
  HANDLE file = ::CreateFileW(planted.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  // The 13 bytes written are no valid image, so a loader that picked this file would fail and
  // leave the module null.
  DWORD written = 0;
  ::WriteFile(file, "not a library", 13, &written, nullptr);
  ::CloseHandle(file);
  wchar_t previous[MAX_PATH + 1];
  ::GetCurrentDirectoryW(MAX_PATH, previous);
  ::SetCurrentDirectoryW(folder.c_str());
  // The current folder is the planted one just for this call. It is restored before the assertion,
  // which can leave the test early, and a folder that is still the current one cannot be removed.
  HMODULE module = LoadSystemLibrary("powrprof.dll");
  ::SetCurrentDirectoryW(previous);
  ASSERT_NE(nullptr, module);
  wchar_t loaded[MAX_PATH + 1] = {};
  ::GetModuleFileNameW(module, loaded, MAX_PATH);
  wchar_t system[MAX_PATH + 1] = {};
  // GetSystemDirectoryW returns the length without the terminator, so the comparison covers just
  // the folder prefix of the loaded path, ignoring case.
  const UINT units = ::GetSystemDirectoryW(system, MAX_PATH);
  EXPECT_EQ(0, ::_wcsnicmp(loaded, system, units)) << "loaded from elsewhere";
  ::FreeLibrary(module);
  ::DeleteFileW(planted.c_str());
  ::RemoveDirectoryW(folder.c_str());
}

TEST(ProcessTest, WaitsForTheExitCode) {
  struct Case {
    int code;
    uint32_t flags;
  };
  // The rows have different exit codes, so the trace tells them apart. The row with code 6 sets
  // both priority flags; it must still start and return its code.
  const Case cases[] = {
      {0, kRunWait | kRunHidden},
      {7, kRunWait | kRunHidden},
      {255, kRunWait | kRunMinimized},
      {3, kRunWait | kRunHidden | kRunPumpMessages},
      {4, kRunWait | kRunNewConsole | kRunHidden},
      {5, kRunWait | kRunIdlePriority | kRunHidden},
      {6, kRunWait | kRunHighPriority | kRunIdlePriority | kRunHidden},
      {8, kRunWait | kRunInheritHandles | kRunMaximized | kRunHidden},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(RunProcess(ExitWith(c.code), c.flags), static_cast<uint32_t>(c.code));
  }
}

TEST(ProcessTest, ResultsWithoutAnExitCode) {
  ::SetLastError(1234);
  EXPECT_EQ(RunProcess(String(), kRunWait), kRunNotStarted);
  // Without kRunWait the child's code 9 is not collected; a child that was started but not awaited
  // is reported as kRunNoExitCode.
  EXPECT_EQ(RunProcess(ExitWith(9), kRunHidden), kRunNoExitCode);

  ::SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(RunProcess(String("C:\\no such folder\\no-such-program.exe"), kRunWait), kRunNotStarted);
  const DWORD error = ::GetLastError();
  EXPECT_TRUE(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) << error;
}

TEST(ProcessTest, WorkingFolders) {
  // cmd.exe lies in the system folder, so "if exist cmd.exe" tells whether
  // the process started there.
  char system[MAX_PATH];
  ASSERT_GT(::GetSystemDirectoryA(system, sizeof(system)), 0u);
  char temp[MAX_PATH];
  ASSERT_GT(::GetTempPathA(sizeof(temp), temp), 0u);
  char saved[MAX_PATH];
  ASSERT_GT(::GetCurrentDirectoryA(sizeof(saved), saved), 0u);
  // The temp folder becomes the current folder first. A child that merely inherits it is expected
  // to find no cmd.exe and answer 4, while one started in the system folder answers 3.
  ASSERT_TRUE(SetCurrentFolder(String(temp)));

  const String probe = String::Formatted("\"%s\" /c if exist cmd.exe (exit 3) else exit 4", Interpreter().c_str());
  const String unquoted = String::Formatted("%s /c if exist cmd.exe (exit 3) else exit 4", Interpreter().c_str());
  const uint32_t hiddenWait = kRunWait | kRunHidden;
  EXPECT_EQ(RunProcess(probe, hiddenWait), 4u);
  EXPECT_EQ(RunProcess(probe, hiddenWait, String(system)), 3u);
  EXPECT_EQ(RunProcess(probe, hiddenWait | kRunInProgramFolder), 3u);
  EXPECT_EQ(RunProcess(unquoted, hiddenWait | kRunInProgramFolder), 3u);
  // The program's folder is found behind the marker of a Unicode line too.
  EXPECT_EQ(RunProcess(String("|") + probe, hiddenWait | kRunInProgramFolder), 3u);
  // A given folder wins over the program's.
  EXPECT_EQ(RunProcess(probe, hiddenWait | kRunInProgramFolder, String(temp)), 4u);
  ASSERT_TRUE(SetCurrentFolder(String(saved)));
}

std::string TempFolder();

// The "go" file that a probe window makes when its message is dispatched.
std::string g_goFile;
// Runs on the thread that dispatches the message, which in the test below is the one waiting
// inside RunProcess. The file it makes is the signal that the child script polls for.
LRESULT CALLBACK GoWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP) {
    HANDLE h = ::CreateFileA(g_goFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    return 0;
  }
  return ::DefWindowProcA(window, message, wParam, lParam);
}

TEST(ProcessTest, WaitingWithMessagesLeavesTheQuitRequest) {
  // The child waits for a file that only the dispatch of a posted message
  // makes, so the wait has certainly pumped the queue, quit request included.
  const std::string folder = TempFolder();
  g_goFile = folder + "brisolt-go-" + std::to_string(::GetCurrentProcessId()) + ".txt";
  const std::string script = folder + "brisolt-wait-" + std::to_string(::GetCurrentProcessId()) + ".bat";
  ::DeleteFileA(g_goFile.c_str());
  // The script loops until the go file exists and then exits with 2. A wait that did not dispatch
  // messages would therefore not return.
  const std::string body = ":again\r\nif not exist \"" + g_goFile + "\" goto again\r\nexit 2\r\n";
  HANDLE h = ::CreateFileA(script.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD wrote = 0;
  ::WriteFile(h, body.data(), static_cast<DWORD>(body.size()), &wrote, nullptr);
  ::CloseHandle(h);
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = GoWindow;
  windowClass.hInstance = ::GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "BrisoltGoProbe";
  ::RegisterClassA(&windowClass);
  HWND window = ::CreateWindowA("BrisoltGoProbe", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance,
                                nullptr);
  ASSERT_NE(window, nullptr);

  ::PostMessageA(window, WM_APP, 0, 0);
  ::PostQuitMessage(7);
  const String line = String::Formatted("\"%s\" /c \"%s\"", Interpreter().c_str(), script.c_str());
  // The result is the script's 2, not the 7 of the quit request, so the wait neither stops at
  // WM_QUIT nor takes its code.
  EXPECT_EQ(RunProcess(line, kRunWait | kRunHidden | kRunPumpMessages), 2u);
  MSG message;
  // The filter admits WM_QUIT alone. The request has to be in the queue after the wait with its
  // own code, and PM_REMOVE takes it out so that it does not end a later message loop on this
  // thread.
  EXPECT_TRUE(::PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 7u);
  ::DestroyWindow(window);
  ::DeleteFileA(g_goFile.c_str());
  ::DeleteFileA(script.c_str());
}

TEST(ProcessTest, ProgramOfCommandLine) {
  struct Case {
    const char* line;
    const char* program;
  };
  // A quoted program runs to the closing quote or, lacking one, to the end of the line. An
  // unquoted one stops at the first blank once leading blanks are skipped, so C:\x.exe /a /b gives
  // C:\x.exe. A lone marker gives empty text.
  const Case cases[] = {
      {"\"C:\\Program Files\\x.exe\" /a", "C:\\Program Files\\x.exe"},
      {"C:\\x.exe /a /b", "C:\\x.exe"},
      {"  x.exe", "x.exe"},
      {"\"unterminated", "unterminated"},
      {"single", "single"},
      {"", ""},
      // Marked Unicode lines keep the marker on the program, not on a quote.
      {"|\"C:\\\xC3\xA9 x\\y.exe\" /a", "|C:\\\xC3\xA9 x\\y.exe"},
      {"|C:\\y.exe /a", "|C:\\y.exe"},
      {"|", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_STREQ(ProgramOfCommandLine(String(c.line)).c_str(), c.program);
  }
}

std::string TempFolder() {
  char temp[MAX_PATH];
  return ::GetTempPathA(sizeof(temp), temp) ? std::string(temp) : std::string("C:\\");
}

TEST(ProcessTest, SetCurrentFolderTakesMarkedUnicode) {
  wchar_t temp[MAX_PATH];
  ASSERT_GT(::GetTempPathW(MAX_PATH, temp), 0u);
  // The name holds a Chinese character, which a Western ANSI code page cannot represent, so a
  // detour through the narrow calls would damage it there.
  std::wstring folder = std::wstring(temp) + L"brisolt-\x4E2D\x00E9-" + std::to_wstring(::GetCurrentProcessId());
  ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS);
  wchar_t saved[MAX_PATH];
  ASSERT_GT(::GetCurrentDirectoryW(MAX_PATH, saved), 0u);

  // UTF-8 needs at most three bytes for one UTF-16 unit, hence the factor of 3.
  char utf8[MAX_PATH * 3];
  ASSERT_GT(::WideCharToMultiByte(CP_UTF8, 0, folder.c_str(), -1, utf8, sizeof(utf8), nullptr, nullptr), 0);
  EXPECT_TRUE(SetCurrentFolder(String("|") + utf8));
  wchar_t now[MAX_PATH];
  ASSERT_GT(::GetCurrentDirectoryW(MAX_PATH, now), 0u);
  EXPECT_EQ(std::wstring(now), folder);

  // Marked working folders and command lines go through the wide call too;
  // a marker file tells where the process started.
  const std::wstring marker = folder + L"\\marker.txt";
  HANDLE h = ::CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ::CloseHandle(h);
  const String probe =
      String::Formatted("\"%s\" /c if exist marker.txt (exit 5) else exit 6", CommandInterpreter().c_str());
  EXPECT_EQ(RunProcess(probe, kRunWait | kRunHidden, String("|") + utf8), 5u);
  // No folder is given here, so the child inherits the current folder, which is still the test
  // folder, and answers 5. The next run names the temp folder, which has no marker file, and
  // answers 6.
  EXPECT_EQ(RunProcess(String("|") + probe, kRunWait | kRunHidden), 5u);
  EXPECT_EQ(RunProcess(String("|") + probe, kRunWait | kRunHidden, String(TempFolder().c_str())), 6u);
  ::DeleteFileW(marker.c_str());

  EXPECT_FALSE(SetCurrentFolder(String("C:\\no such folder here")));
  // The process has to leave the test folder before the removal below can work.
  ASSERT_TRUE(::SetCurrentDirectoryW(saved));
  ::RemoveDirectoryW(folder.c_str());
}

TEST(ProcessTest, SystemErrorTexts) {
  EXPECT_TRUE(SystemErrorText(0).IsEmpty());
  EXPECT_STREQ(SystemErrorText(86).c_str(), "Incorrect password.");
  EXPECT_STREQ(SystemErrorText(1124).c_str(), "Unknown");
  // System messages normally end with a line break, so the last character shows whether trailing
  // white space has been cut off.
  for (uint32_t code : {2u, 5u, 87u}) {
    SCOPED_TRACE(code);
    const String text = SystemErrorText(code);
    ASSERT_FALSE(text.IsEmpty());
    EXPECT_FALSE(IsWhiteSpace(static_cast<uint8_t>(text[text.Length() - 1])));
  }
  ::SetLastError(ERROR_ACCESS_DENIED);
  EXPECT_STREQ(LastErrorText().c_str(), SystemErrorText(ERROR_ACCESS_DENIED).c_str());
  // The lookups above must not disturb the last error, so a caller can still read the code after
  // fetching its text.
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(ProcessTest, ShellOpen) {
  EXPECT_FALSE(ShellOpen(String()));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
  EXPECT_FALSE(ShellOpen(String("C:\\no such folder\\nothing.exe"), String(), String(), String(), SW_HIDE));
  EXPECT_NE(::GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(ShellOpen(Interpreter(), String("/c exit 0"), String(), String("open"), SW_HIDE));
}

TEST(ProcessTest, ShellOpenTakesMarkedUnicodePaths) {
  wchar_t temp[MAX_PATH];
  ASSERT_GT(::GetTempPathW(MAX_PATH, temp), 0u);
  const std::wstring folder =
      std::wstring(temp) + L"brisolt-shell-\x4E2D-" + std::to_wstring(::GetCurrentProcessId());
  ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS);
  const std::wstring script = folder + L"\\run.bat";
  const std::wstring done = folder + L"\\done.txt";
  HANDLE h = ::CreateFileW(script.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // done.txt is given without a path, so it appears in the test folder when the script runs with
  // the working folder that was passed to ShellOpen.
  const char body[] = "@echo ran> done.txt\r\n";
  DWORD wrote = 0;
  ::WriteFile(h, body, sizeof(body) - 1, &wrote, nullptr);
  ::CloseHandle(h);

  char utf8Script[MAX_PATH * 3], utf8Folder[MAX_PATH * 3];
  ASSERT_GT(::WideCharToMultiByte(CP_UTF8, 0, script.c_str(), -1, utf8Script, sizeof(utf8Script), nullptr, nullptr), 0);
  ASSERT_GT(::WideCharToMultiByte(CP_UTF8, 0, folder.c_str(), -1, utf8Folder, sizeof(utf8Folder), nullptr, nullptr), 0);
  EXPECT_TRUE(ShellOpen(String("|") + utf8Script, String(), String("|") + utf8Folder, String(), SW_HIDE));
  // The shell does not wait for the script; it leaves its trace soon after.
  bool ran = false;
  for (int i = 0; i < 200 && !ran; ++i) {
    ran = ::GetFileAttributesW(done.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (!ran) ::Sleep(50);
  }
  EXPECT_TRUE(ran);
  ::Sleep(100);  // let the script's interpreter close the file
  ::DeleteFileW(done.c_str());
  ::DeleteFileW(script.c_str());
  ::RemoveDirectoryW(folder.c_str());
}

}  // namespace
}  // namespace lk::win

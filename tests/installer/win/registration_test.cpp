// The component registrations against the real system calls, with the
// exact log texts: COM servers in process (one that crashes, one that
// works, one that is missing), a missing type library, a missing driver
// package, applets with and without the applets key, image binding, and the
// firewall calls that need no connection.
#include <gtest/gtest.h>

#include <string>

#include "core/win/ErrorText.h"
#include "core/win/WinApi.h"
#include "installer/InstallRun.h"
#include "installer/UninstallRecords.h"
#include "installer/win/registration/Applets.h"
#include "installer/win/registration/ComServers.h"
#include "installer/win/registration/Drivers.h"
#include "installer/win/registration/Firewall.h"
#include "installer/win/registration/ImageBinding.h"
#include "installer/FirewallRows.h"
#include "tests/core/win/TempFolder.h"

namespace sea::win {
namespace {

// Narrow text, since the applet test uses the A forms of the registry calls with it.
const char kAppletsKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Control Panel\\Cpls";

// A file of the test fixtures next to this test ("fixtures\\comserver.dll").
std::string Fixture(const char* name) {
  // The folder is taken from the running test program, not from the current directory, so the
  // tests can be started from anywhere.
  char path[MAX_PATH];
  DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length);
  // Cuts at the last backslash and drops it too: "C:\t\tests.exe" becomes "C:\t", and the text
  // added next brings its own backslash.
  folder.resize(folder.rfind('\\'));
  return folder + "\\fixtures\\" + name;
}

// Expected reasons come from the system's text for the code, so the comparisons do not depend on
// the language of Windows. The result is copied into a std::string before the temporary it points
// into ends.
std::string ErrorText(DWORD code) { return lk::win::SystemErrorText(code).c_str(); }

// Both the run state with its log and the uninstall rows are global. They are cleared before each
// test because the tests compare complete log texts and expect row sections to be empty.
class RegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetInstallRunForTesting();
    ClearUninstallRecords();
  }
  std::string LogText() const { return LogBodyText().c_str(); }
};

TEST_F(RegistrationTest, ComServersInProcessGoOnAfterACrash) {
  // The crashing server comes first in the list, so an OK for the next one proves that the loop
  // goes on after a crash.
  const std::string crashing = Fixture("crashing.dll");
  const std::string server = Fixture("comserver.dll");
  const std::string missing = Fixture("no-such-server.dll");
  const std::string library = Fixture("no-such-types.tlb");
  RegisterComServers({crashing.c_str(), server.c_str(), missing.c_str()}, {library.c_str()}, false);

  // The same load is made directly to learn which error code the log must explain. The file does
  // not exist, so no interface comes back and nothing has to be released.
  ITypeLib* unused = nullptr;
  // Widens character by character, which needs the fixture path to be plain ASCII.
  const std::wstring wideLibrary(library.begin(), library.end());
  const HRESULT loadResult = ::LoadTypeLib(wideLibrary.c_str(), &unused);
  // One line per item in list order, COM files before type libraries. Only the type library's
  // failure is followed by a line with the system's reason.
  EXPECT_EQ(LogText(), "Registering COM File \"" + crashing + "\"...CRASHED!\r\n" +
                           "Registering COM File \"" + server + "\"...OK\r\n" +
                           "Registering COM File \"" + missing + "\"...LoadLibrary() Failed\r\n" +
                           "Registering Type Library \"" + library + "\"...FAILED\r\n" +
                           ErrorText(static_cast<DWORD>(loadResult)) + "\r\n");
  // Just the crash reaches the summary, with the file name stripped of its folder. The missing
  // server and the missing type library appear in the log alone.
  EXPECT_STREQ("Crashed while registering COM file crashing.dll\r\n", FailureSummary().c_str());

  // The working server wrote its class key; its undo removes it again, and
  // the crashing one's undo is caught.
  HKEY key = nullptr;
  // Must stay equal to the class id that the fixture comserver.dll registers.
  const char* classKey = "CLSID\\{B7A3C1D2-5E6F-4A8B-9C0D-1E2F3A4B5C6D}\\InprocServer32";
  // An ASSERT, because the check after the undo would prove nothing if the key had never been
  // there.
  ASSERT_EQ(::RegOpenKeyExA(HKEY_CLASSES_ROOT, classKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  ::RegCloseKey(key);
  EXPECT_TRUE(UnregisterComServer(server.c_str(), false));
  EXPECT_NE(::RegOpenKeyExA(HKEY_CLASSES_ROOT, classKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_FALSE(UnregisterComServer(crashing.c_str(), false));
  // Undoing a type library whose file is missing reports false as well.
  EXPECT_FALSE(UnregisterTypeLibrary(library.c_str()));
}

TEST_F(RegistrationTest, AFaultWhileTheServerLoadsLeavesTheLoaderUsable) {
  // The system's loader takes a fault in DllMain itself (the load fails);
  // whatever it does, the next server must still load and register.
  const std::string crashing = Fixture("crashinit.dll");
  const std::string server = Fixture("comserver.dll");
  RegisterComServers({crashing.c_str(), server.c_str()}, {}, false);
  const std::string log = LogText();
  const std::string first = "Registering COM File \"" + crashing + "\"...";
  const std::string second = "Registering COM File \"" + server + "\"...OK\r\n";
  // Both outcomes for the first server are accepted, but each is compared as a whole log, so the
  // second server's OK line is required either way.
  EXPECT_TRUE(log == first + "LoadLibrary() Failed\r\n" + second || log == first + "CRASHED!\r\n" + second) << log;
  // Also takes the class key out again, so that the test leaves no registration behind.
  EXPECT_TRUE(UnregisterComServer(server.c_str(), false));
}

TEST_F(RegistrationTest, AMissingDriverPackageIsLoggedWithTheSystemsReason) {
  const std::string missing = Fixture("no-such-driver.inf");
  InstallDrivers({missing.c_str()});
  const std::string log = LogText();
  // The entry opens with an empty line, and the reason comes after the two spaces. The reason
  // depends on the system, so the test compares this start and the closing line break.
  const std::string start = "\r\nInstalling driver \"" + missing + "\"...FAILED!  ";
  EXPECT_EQ(log.substr(0, start.size()), start) << log;
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
  // A driver that was not installed must leave no row, or the uninstaller would try to remove it
  // later.
  EXPECT_TRUE(UninstallSectionRows(UninstallSection::kInf).IsEmpty());
}

TEST_F(RegistrationTest, AppletsNeedTheSystemsKey) {
  ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, kAppletsKey);
  ArchiveEntry entry;  // no name: registered under its file name
  RegisterApplet(entry, "C:\\Tools\\tool.cpl");
  // The entry has no name yet, so the file name stands in. The reason is "file not found" because
  // the key itself was deleted above; registering does not create it.
  EXPECT_EQ(LogText(), "Registering control panel applet \"tool.cpl\"...FAILED!\r\n" + ErrorText(ERROR_FILE_NOT_FOUND) +
                           "\r\n\r\n");
  EXPECT_TRUE(UninstallSectionRows(UninstallSection::kRegistry).IsEmpty());

  HKEY key = nullptr;
  // The handle stays open to the end of the test and serves to read the value both before and
  // after the undo.
  ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kAppletsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // Empties the log so that the second registration can be compared on its own.
  ResetInstallRunForTesting();
  // With a name given, it replaces the file name both in the log and as the name of the registry
  // value.
  entry.Text1 = "Tool";
  RegisterApplet(entry, "C:\\Tools\\tool.cpl");
  EXPECT_EQ(LogText(), "Registering control panel applet \"Tool\"...OK\r\n");
  char data[MAX_PATH] = {};
  DWORD size = sizeof data;
  // The value's data is the full path of the applet file.
  EXPECT_EQ(::RegQueryValueExA(key, "Tool", nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size), ERROR_SUCCESS);
  EXPECT_STREQ("C:\\Tools\\tool.cpl", data);

  // The uninstaller's registry rows delete the value again.
  DeleteRegistryValueRows(UninstallSectionRows(UninstallSection::kRegistry));
  // The value is gone while the key is still there, so "not found" here speaks of the value.
  EXPECT_EQ(::RegQueryValueExA(key, "Tool", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
  ::RegCloseKey(key);
  ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, kAppletsKey);
}

TEST_F(RegistrationTest, BindingKeepsTheTimeStamp) {
  lk::test::TempFolder folder;
  char self[MAX_PATH];
  ::GetModuleFileNameA(nullptr, self, MAX_PATH);
  // Binding rewrites an executable, so the test works on a copy of its own program, a valid image
  // that is certain to be at hand.
  const lk::String copy = folder.Narrow(L"bound.exe");
  ASSERT_TRUE(::CopyFileA(self, copy.c_str(), FALSE));
  // The low half comes first. A date far from today makes a write time renewed by the binding show
  // up at once.
  FILETIME before = {0x12345600, 0x01D00000};  // a day in 2014
  // The right to write attributes is all that setting the file times needs.
  HANDLE file = ::CreateFileA(copy.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  ::SetFileTime(file, nullptr, nullptr, &before);
  ::CloseHandle(file);

  BindExecutable(copy);
  EXPECT_EQ(LogText(), std::string("Binding ") + copy.c_str() + " : OK\r\n");
  WIN32_FILE_ATTRIBUTE_DATA after = {};
  ASSERT_TRUE(::GetFileAttributesExA(copy.c_str(), GetFileExInfoStandard, &after));
  // Both halves are compared, so the stamp must return exactly, to the 100 nanosecond unit.
  EXPECT_EQ(after.ftLastWriteTime.dwLowDateTime, before.dwLowDateTime);
  EXPECT_EQ(after.ftLastWriteTime.dwHighDateTime, before.dwHighDateTime);

  ResetInstallRunForTesting();
  const lk::String missing = folder.Narrow(L"missing.exe");
  BindExecutable(missing);
  const std::string log = LogText();
  const std::string start = std::string("Binding ") + missing.c_str() + " : FAILED\r\n";
  EXPECT_EQ(log.substr(0, start.size()), start) << log;
  // More than two further characters means that there is some text beyond a bare line break.
  EXPECT_GT(log.size(), start.size() + 2);  // the system's reason follows
}

TEST_F(RegistrationTest, FirewallCallsWithoutAConnection) {
  // Other code in the same process may have connected, so the state is set here instead of
  // assumed.
  DisconnectFirewall();
  EXPECT_EQ(OpenFirewallPort(8080, kProtocolTcp, "Server"), kFirewallNotConnected);
  EXPECT_EQ(AllowFirewallProgram("C:\\srv.exe", "Server"), kFirewallNotConnected);
  // The arguments are checked before the connection: with no connection either, an empty path or
  // an empty name gives kFirewallEmptyProgram and not kFirewallNotConnected.
  EXPECT_EQ(AllowFirewallProgram("", "Server"), kFirewallEmptyProgram);
  EXPECT_EQ(AllowFirewallProgram("C:\\srv.exe", ""), kFirewallEmptyProgram);
  EXPECT_EQ(CloseFirewallPort(8080, kProtocolUdp), kFirewallNotConnected);
}

}  // namespace
}  // namespace sea::win

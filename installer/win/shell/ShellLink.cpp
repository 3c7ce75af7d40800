#include "installer/win/shell/ShellLink.h"

#include "core/MarkedText.h"
#include "core/Path.h"
#include "core/win/Com.h"
#include "core/win/FileSystem.h"
#include "core/win/WinApi.h"
#include "installer/ShortcutRules.h"

namespace sea::win {

namespace {

// The class and interface identifiers, kept here rather than taken from the
// uuid library: its selectable definitions break the link-time optimiser.
constexpr GUID kShellLinkClass = {
    0x00021401, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID kShellLinkWide = {
    0x000214F9, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID kPersistFile = {
    0x0000010B, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

using lk::win::ComRef;
using lk::win::ComScope;

bool Fail(HRESULT result) {
  // The HRESULT of a Win32 failure carries its error code in the low word.
  ::SetLastError(HRESULT_FACILITY(result) == FACILITY_WIN32
                     ? HRESULT_CODE(result)
                     : static_cast<DWORD>(result));
  return false;
}

} // namespace

bool CreateLink(const lk::String &linkPath, const lk::String &target,
                const lk::String &arguments, const lk::String &workingFolder,
                const lk::String &icon, uint8_t show) {
  ComScope com;
  // The wide interface takes every text in any code page; narrow texts are
  // read in the ANSI code page, marked Unicode texts as UTF-8.
  ComRef<IShellLinkW> link;
  HRESULT result =
      ::CoCreateInstance(kShellLinkClass, nullptr, CLSCTX_INPROC_SERVER,
                         kShellLinkWide, reinterpret_cast<void **>(link.Out()));
  if (FAILED(result))
    return Fail(result);
  link->SetPath(lk::MarkedToWide(target).WideW());
  link->SetIconLocation(
      lk::MarkedToWide(icon.IsEmpty() ? target : icon).WideW(), 0);
  if (!arguments.IsEmpty())
    link->SetArguments(lk::MarkedToWide(arguments).WideW());
  if (show == kShowMinimised)
    link->SetShowCmd(SW_SHOWMINNOACTIVE);
  if (show == kShowMaximised)
    link->SetShowCmd(SW_SHOWMAXIMIZED);
  const lk::String folder = LinkWorkingFolder(workingFolder);
  if (!folder.IsEmpty())
    link->SetWorkingDirectory(lk::MarkedToWide(folder).WideW());

  const lk::String path = LinkFileName(linkPath);
  lk::MakeDirectories(lk::FolderPart(path));
  ComRef<IPersistFile> file;
  result =
      link->QueryInterface(kPersistFile, reinterpret_cast<void **>(file.Out()));
  if (FAILED(result))
    return Fail(result);
  result = file->Save(lk::MarkedToWide(path).WideW(), TRUE);
  if (FAILED(result))
    return Fail(result);
  ::SetLastError(ERROR_SUCCESS);
  return true;
}

} // namespace sea::win

/*
 * Binds an executable's imports with BindImageEx and then puts the file's time stamps back. The
 * stamps are read first because binding rewrites the file, and they are restored only after a
 * successful binding. A missing function, a failed call and a fault all end in the same FAILED
 * line, followed by the text of their error code.
 */
#include "installer/win/registration/ImageBinding.h"

#include "core/win/ErrorText.h"
#include "core/win/FaultGuard.h"
#include "core/win/FileSystem.h"
#include "core/win/OsInfo.h"
#include "core/win/WinApi.h"
#include "installer/InstallRun.h"

namespace sea::win {

namespace {

using BindImageExFn = BOOL(WINAPI*)(DWORD flags, const char* image, const char* dllPath, const char* symbolPath,
                                    void* statusRoutine);
constexpr DWORD kBindNoBoundImports = 0x1;

// Read is set only when GetFileTime succeeded; without it the zeroed times would be written to the
// file.
struct Stamp {
  FILETIME Created{}, Accessed{}, Written{};
  bool Read = false;
};

Stamp ReadStamp(const lk::String& path) {
  Stamp stamp;
  const lk::String wide = lk::WidePathOf(path);
  // The handle is closed on return, so it is not open while the file is being bound.
  lk::win::ScopedHandle file(::CreateFileW(wide.WideW(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, 0, nullptr));
  if (file.Valid()) stamp.Read = ::GetFileTime(file.Get(), &stamp.Created, &stamp.Accessed, &stamp.Written) != 0;
  return stamp;
}

void RestoreStamp(const lk::String& path, const Stamp& stamp) {
  const lk::String wide = lk::WidePathOf(path);
  lk::win::ScopedHandle file(::CreateFileW(wide.WideW(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, OPEN_EXISTING, 0, nullptr));
  if (file.Valid()) ::SetFileTime(file.Get(), &stamp.Created, &stamp.Accessed, &stamp.Written);
}

}  // namespace

void BindExecutable(const lk::String& path) {
  const Stamp stamp = ReadStamp(path);
  lk::win::ScopedLibrary imagehlp("imagehlp.dll");
  auto bind = imagehlp.Function<BindImageExFn>("BindImageEx");
  bool bound = false;
  // Remains the reported reason when the function cannot be found and the call never runs.
  DWORD error = ERROR_PROC_NOT_FOUND;
  if (bind != nullptr) {
    // Windows 95, 98 and Me cannot load images that carry bound imports of
    // the new form.
    const DWORD flags = lk::win::IsWindowsNT() ? 0 : kBindNoBoundImports;
    auto call = [&] {
      bound = bind(flags, path.c_str(), nullptr, nullptr, nullptr) != 0;
      error = bound ? 0 : ::GetLastError();
    };
    if (lk::win::RunGuardedCall(call) == lk::win::GuardResult::kFaulted) {
      // The fault can strike before the lambda has stored its results, so both are set here.
      bound = false;
      error = ERROR_EXCEPTION_IN_SERVICE;
    }
  }
  if (bound && stamp.Read) RestoreStamp(path, stamp);
  LogTexts("Binding ", path.c_str(), " : ", bound ? "OK\r\n" : "FAILED\r\n", nullptr);
  if (!bound) LogTexts(lk::win::SystemErrorText(error).c_str(), "\r\n", nullptr);
}

}  // namespace sea::win

// filelist: lists a folder tree of a Wine prefix with what Windows reports
// for each entry, for end-to-end checks of installed files.
//
//   filelist [--no-recurse] [--version] [--no-redirect] PATH
//
// One line per entry below PATH, sorted by relative path (case-insensitive):
//   <relative path>\t<size>\t<attributes>\t<last write UTC>[\t<version>]
// Folders end in "\" and have size "-"; attributes are 0x%08X; the time is
// "YYYY-MM-DD HH:MM:SS"; --version adds the file version "a.b.c.d" or "-".
// When PATH is a file, one line for it with its name as the relative path.
// --no-redirect turns off the system32 -> SysWOW64 redirection of 64-bit
// Windows so the 64-bit system folder can be inspected.
// Exit codes: 0 listed, 1 PATH missing, 2 bad usage.
#include "tests/tools/ToolCommon.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Entry {
  std::wstring relative;
  WIN32_FIND_DATAW data;
};

/// Closes a find handle by RAII.
class FindHandle {
 public:
  explicit FindHandle(HANDLE h) : h_(h) {}
  FindHandle(const FindHandle&) = delete;
  FindHandle& operator=(const FindHandle&) = delete;
  ~FindHandle() {
    if (h_ != INVALID_HANDLE_VALUE) ::FindClose(h_);
  }
  bool Valid() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return h_; }

 private:
  HANDLE h_;
};

void Collect(const std::wstring& dir, const std::wstring& relative, bool recurse,
             std::vector<Entry>& out) {
  WIN32_FIND_DATAW d;
  FindHandle find(::FindFirstFileW((dir + L"\\*").c_str(), &d));
  if (!find.Valid()) return;
  do {
    std::wstring name = d.cFileName;
    if (name == L"." || name == L"..") continue;
    bool isDir = (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    std::wstring rel = relative + name + (isDir ? L"\\" : L"");
    out.push_back({rel, d});
    // Reparse points are listed but not followed, so links cannot loop.
    if (isDir && recurse && !(d.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
      Collect(dir + L"\\" + name, rel, recurse, out);
  } while (::FindNextFileW(find.Get(), &d));
}

std::string FormatTime(const FILETIME& ft) {
  SYSTEMTIME st;
  if (!::FileTimeToSystemTime(&ft, &st)) return "-";
  return tool::Format("%04u-%02u-%02u %02u:%02u:%02u", st.wYear, st.wMonth, st.wDay, st.wHour,
                      st.wMinute, st.wSecond);
}

std::string FileVersion(const std::wstring& path) {
  DWORD ignored = 0;
  DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return "-";
  std::vector<BYTE> info(size);
  if (!::GetFileVersionInfoW(path.c_str(), 0, size, info.data())) return "-";
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  if (!::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &len) || !fixed ||
      len < sizeof(VS_FIXEDFILEINFO))
    return "-";
  return tool::Format("%lu.%lu.%lu.%lu", static_cast<unsigned long>(HIWORD(fixed->dwFileVersionMS)),
                      static_cast<unsigned long>(LOWORD(fixed->dwFileVersionMS)),
                      static_cast<unsigned long>(HIWORD(fixed->dwFileVersionLS)),
                      static_cast<unsigned long>(LOWORD(fixed->dwFileVersionLS)));
}

// Turns the file-system redirection of a 32-bit process on 64-bit Windows
// off; the call exists only there, so it is looked up at run time.
void DisableRedirection() {
  using Fn = BOOL(WINAPI*)(PVOID*);
  HMODULE k32 = ::GetModuleHandleW(L"kernel32.dll");
  auto fn = reinterpret_cast<Fn>(
      reinterpret_cast<void*>(::GetProcAddress(k32, "Wow64DisableWow64FsRedirection")));
  PVOID old = nullptr;
  if (fn) fn(&old);
}

int Usage() {
  tool::Err("usage: filelist [--no-recurse] [--version] [--no-redirect] PATH\n");
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  bool recurse = true, versions = false;
  std::wstring root;
  for (int i = 1; i < argc; ++i) {
    std::wstring a = argv[i];
    if (a == L"--no-recurse") recurse = false;
    else if (a == L"--version") versions = true;
    else if (a == L"--no-redirect") DisableRedirection();
    else if (!a.empty() && a[0] != L'-' && root.empty()) root = a;
    else return Usage();
  }
  if (root.empty()) return Usage();
  while (root.size() > 3 && (root.back() == L'\\' || root.back() == L'/')) root.pop_back();

  DWORD attrs = ::GetFileAttributesW(root.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) {
    tool::Err("filelist: missing: " + tool::ToUtf8(root) + "\n");
    return 1;
  }

  std::vector<Entry> entries;
  std::wstring base = root;
  if (attrs & FILE_ATTRIBUTE_DIRECTORY) {
    if (base.back() == L'\\') base.pop_back();
    Collect(base, L"", recurse, entries);
  } else {
    WIN32_FIND_DATAW d;
    FindHandle find(::FindFirstFileW(root.c_str(), &d));
    if (!find.Valid()) return 1;
    size_t slash = root.find_last_of(L"\\/");
    base = slash == std::wstring::npos ? L"." : root.substr(0, slash);
    entries.push_back({d.cFileName, d});
  }

  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return ::lstrcmpiW(a.relative.c_str(), b.relative.c_str()) < 0;
  });
  for (const auto& e : entries) {
    bool isDir = (e.data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    unsigned long long size =
        (static_cast<unsigned long long>(e.data.nFileSizeHigh) << 32) | e.data.nFileSizeLow;
    std::string line = tool::Escape(e.relative, true) + "\t" +
                       (isDir ? std::string("-") : tool::Format("%llu", size)) + "\t" +
                       tool::Format("0x%08lX", static_cast<unsigned long>(e.data.dwFileAttributes)) +
                       "\t" + FormatTime(e.data.ftLastWriteTime);
    if (versions) line += "\t" + (isDir ? std::string("-") : FileVersion(base + L"\\" + e.relative));
    tool::Out(line + "\n");
  }
  return 0;
}

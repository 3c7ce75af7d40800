// linkcheck: reads a shell link (.lnk) back through the shell's link
// interface for end-to-end checks.
//
//   linkcheck PATH     one line per field:
//                        target\t<path>
//                        arguments\t<text>
//                        workdir\t<folder>
//                        icon\t<file>,<index>
//                        show\t<normal|minimised|maximised|<number>> (from
//                          the file's header)
//                        description\t<text>
// Texts are escaped as by the other tools. Exit codes: 0 read, 1 missing or
// unreadable, 2 bad usage.
#include "tests/tools/ToolCommon.h"

#include <string>

namespace {

// The identifiers are spelled out here; the uuid library's selectable
// definitions are not needed for three constants.
constexpr GUID kShellLinkClass = {0x00021401, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID kShellLinkWide = {0x000214F9, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID kPersistFile = {0x0000010B, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() {
    if (p_) p_->Release();
  }
  T** Out() { return &p_; }
  T* operator->() const { return p_; }

 private:
  T* p_ = nullptr;
};

std::string Line(const char* field, const std::wstring& value) {
  return std::string(field) + "\t" + tool::Escape(value, true) + "\n";
}

std::string ShowName(int show) {
  switch (show) {
    case SW_SHOWNORMAL: return "normal";
    case SW_SHOWMINNOACTIVE: return "minimised";
    case SW_SHOWMAXIMIZED: return "maximised";
    default: return std::to_string(show);
  }
}

// The show command as the file's header stores it (the 32-bit field at
// offset 0x3C): Wine's link object does not hand it back after loading.
int HeaderShowCommand(const wchar_t* path) {
  HANDLE file = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  unsigned char header[0x40] = {};
  DWORD read = 0;
  const BOOL ok = ::ReadFile(file, header, sizeof(header), &read, nullptr);
  ::CloseHandle(file);
  if (!ok || read < sizeof(header)) return -1;
  return header[0x3C] | (header[0x3D] << 8) | (header[0x3E] << 16) | (header[0x3F] << 24);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    tool::Err("usage: linkcheck PATH\n");
    return 2;
  }
  if (FAILED(::CoInitialize(nullptr))) return 1;
  int code = 1;
  {
    Ref<IShellLinkW> link;
    Ref<IPersistFile> file;
    if (SUCCEEDED(::CoCreateInstance(kShellLinkClass, nullptr, CLSCTX_INPROC_SERVER, kShellLinkWide,
                                     reinterpret_cast<void**>(link.Out()))) &&
        SUCCEEDED(link->QueryInterface(kPersistFile, reinterpret_cast<void**>(file.Out()))) &&
        SUCCEEDED(file->Load(argv[1], STGM_READ))) {
      wchar_t text[4096];
      std::string out;
      text[0] = 0;
      link->GetPath(text, 4096, nullptr, SLGP_RAWPATH);
      out += Line("target", text);
      text[0] = 0;
      link->GetArguments(text, 4096);
      out += Line("arguments", text);
      text[0] = 0;
      link->GetWorkingDirectory(text, 4096);
      out += Line("workdir", text);
      int index = 0;
      text[0] = 0;
      link->GetIconLocation(text, 4096, &index);
      out += Line("icon", std::wstring(text) + L"," + std::to_wstring(index));
      out += "show\t" + ShowName(HeaderShowCommand(argv[1])) + "\n";
      text[0] = 0;
      link->GetDescription(text, 4096);
      out += Line("description", text);
      tool::Out(out);
      code = 0;
    } else {
      tool::Err("linkcheck: cannot read " + tool::ToUtf8(argv[1]) + "\n");
    }
  }
  ::CoUninitialize();
  return code;
}

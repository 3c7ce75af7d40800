// regcheck: reads the registry of a Wine prefix for end-to-end checks.
//
//   regcheck get KEY NAME     "<type>\t<data>" of one value; NAME "@" is the
//                             default value
//   regcheck raw KEY NAME     the data alone, texts as raw UTF-8 without a
//                             newline (for exact comparison of long texts)
//   regcheck bytes KEY NAME   "<type>\t<hex bytes>" of the data exactly as
//                             stored (texts in UTF-16 with any terminator)
//   regcheck values KEY       "<name>\t<type>\t<data>" per value, sorted by name
//   regcheck keys KEY         the names of the subkeys, one per line, sorted
//   regcheck exists KEY       nothing; the exit code tells
// KEY is ROOT\path with ROOT one of HKLM, HKCU, HKCR, HKU (or the long names).
// "--view 32" or "--view 64" before the command selects a registry view of
// 64-bit Windows; without it the 32-bit program sees the 32-bit view.
//
// Data: REG_SZ/REG_EXPAND_SZ escaped text; REG_MULTI_SZ the items joined by
// "\0"; REG_DWORD/REG_QWORD as 0x hex; anything else as hex bytes.
// Exit codes: 0 found, 1 key or value missing, 2 bad usage, 3 other error.
#include "tests/tools/ToolCommon.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kMissing = 1;
constexpr int kUsage = 2;
constexpr int kError = 3;

struct Root {
  const wchar_t* shortName;
  const wchar_t* longName;
  HKEY key;
};

const Root kRoots[] = {
    {L"HKLM", L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {L"HKCU", L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {L"HKCR", L"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
    {L"HKU", L"HKEY_USERS", HKEY_USERS},
};

const struct {
  DWORD type;
  const char* name;
} kTypeNames[] = {
    {REG_NONE, "REG_NONE"},           {REG_SZ, "REG_SZ"},
    {REG_EXPAND_SZ, "REG_EXPAND_SZ"}, {REG_BINARY, "REG_BINARY"},
    {REG_DWORD, "REG_DWORD"},         {REG_DWORD_BIG_ENDIAN, "REG_DWORD_BIG_ENDIAN"},
    {REG_LINK, "REG_LINK"},           {REG_MULTI_SZ, "REG_MULTI_SZ"},
    {REG_QWORD, "REG_QWORD"},
};

std::string TypeName(DWORD type) {
  for (const auto& t : kTypeNames)
    if (t.type == type) return t.name;
  return tool::Format("REG_TYPE_%lu", static_cast<unsigned long>(type));
}

/// Closes a registry key by RAII.
class Key {
 public:
  Key() = default;
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  ~Key() {
    if (h_) ::RegCloseKey(h_);
  }
  HKEY* Out() { return &h_; }
  HKEY Get() const { return h_; }

 private:
  HKEY h_ = nullptr;
};

// Opens KEY for reading; returns the Win32 error.
LONG OpenKey(const std::wstring& path, REGSAM view, Key& key) {
  size_t slash = path.find(L'\\');
  std::wstring rootName = path.substr(0, slash);
  std::wstring sub = slash == std::wstring::npos ? L"" : path.substr(slash + 1);
  for (const auto& r : kRoots) {
    if (::lstrcmpiW(rootName.c_str(), r.shortName) == 0 ||
        ::lstrcmpiW(rootName.c_str(), r.longName) == 0)
      return ::RegOpenKeyExW(r.key, sub.c_str(), 0, KEY_READ | view, key.Out());
  }
  return ERROR_BAD_PATHNAME;
}

std::string FormatData(DWORD type, const std::vector<BYTE>& data) {
  const auto* text = reinterpret_cast<const wchar_t*>(data.data());
  size_t chars = data.size() / sizeof(wchar_t);
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
      std::wstring s(text, chars);
      // The stored terminator is not part of the value.
      while (!s.empty() && s.back() == L'\0') s.pop_back();
      return tool::Escape(s);
    }
    case REG_MULTI_SZ: {
      std::wstring s(text, chars);
      while (!s.empty() && s.back() == L'\0') s.pop_back();
      std::string out;
      size_t start = 0;
      for (;;) {
        size_t end = s.find(L'\0', start);
        out += tool::Escape(s.substr(start, end == std::wstring::npos ? end : end - start));
        if (end == std::wstring::npos) break;
        out += "\\0";
        start = end + 1;
      }
      return out;
    }
    case REG_DWORD:
      if (data.size() == 4) {
        DWORD v;
        std::memcpy(&v, data.data(), 4);
        return tool::Format("0x%08lX", static_cast<unsigned long>(v));
      }
      break;
    case REG_QWORD:
      if (data.size() == 8) {
        unsigned long long v;
        std::memcpy(&v, data.data(), 8);
        return tool::Format("0x%016llX", v);
      }
      break;
  }
  std::string hex;
  for (size_t i = 0; i < data.size(); ++i)
    hex += tool::Format(i ? " %02x" : "%02x", static_cast<unsigned>(data[i]));
  return hex;
}

LONG ReadValue(HKEY key, const wchar_t* name, DWORD& type, std::vector<BYTE>& data) {
  DWORD size = 0;
  LONG rc = ::RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
  if (rc != ERROR_SUCCESS) return rc;
  data.assign(size, 0);
  rc = ::RegQueryValueExW(key, name, nullptr, &type, data.data(), &size);
  data.resize(size);
  return rc;
}

int Report(LONG rc, const std::string& what) {
  if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND) {
    tool::Err("regcheck: missing: " + what + "\n");
    return kMissing;
  }
  tool::Err(tool::Format("regcheck: error %ld: ", static_cast<long>(rc)) + what + "\n");
  return kError;
}

int Usage() {
  tool::Err(
      "usage: regcheck [--view 32|64] get KEY NAME | raw KEY NAME | bytes KEY NAME | values KEY | keys KEY | exists KEY\n");
  return kUsage;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int i = 1;
  REGSAM view = 0;
  if (i + 1 < argc && std::wstring(argv[i]) == L"--view") {
    std::wstring v = argv[i + 1];
    if (v == L"32") view = KEY_WOW64_32KEY;
    else if (v == L"64") view = KEY_WOW64_64KEY;
    else return Usage();
    i += 2;
  }
  if (i + 1 >= argc) return Usage();
  std::wstring cmd = argv[i];
  std::wstring path = argv[i + 1];
  std::string what = tool::ToUtf8(path);

  Key key;
  if (LONG rc = OpenKey(path, view, key); rc != ERROR_SUCCESS) return Report(rc, what);

  if (cmd == L"exists" && i + 2 == argc) return 0;

  if ((cmd == L"get" || cmd == L"raw" || cmd == L"bytes") && i + 3 == argc) {
    std::wstring name = argv[i + 2];
    const wchar_t* valueName = name == L"@" ? L"" : name.c_str();
    DWORD type = 0;
    std::vector<BYTE> data;
    if (LONG rc = ReadValue(key.Get(), valueName, type, data); rc != ERROR_SUCCESS)
      return Report(rc, what + "\\" + tool::ToUtf8(name));
    if (cmd == L"get") {
      tool::Out(TypeName(type) + "\t" + FormatData(type, data) + "\n");
    } else if (cmd == L"bytes") {
      tool::Out(TypeName(type) + "\t" + FormatData(REG_BINARY, data) + "\n");
    } else if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) {
      std::wstring s(reinterpret_cast<const wchar_t*>(data.data()), data.size() / sizeof(wchar_t));
      if (!s.empty() && s.back() == L'\0') s.pop_back();
      tool::Out(tool::ToUtf8(s));
    } else {
      tool::Out(FormatData(type, data));
    }
    return 0;
  }

  if ((cmd == L"values" || cmd == L"keys") && i + 2 == argc) {
    bool values = cmd == L"values";
    std::vector<std::wstring> names;
    for (DWORD index = 0;; ++index) {
      wchar_t name[16384];
      DWORD len = 16384;
      LONG rc = values ? ::RegEnumValueW(key.Get(), index, name, &len, nullptr, nullptr, nullptr,
                                         nullptr)
                       : ::RegEnumKeyExW(key.Get(), index, name, &len, nullptr, nullptr, nullptr,
                                         nullptr);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      if (rc != ERROR_SUCCESS) return Report(rc, what);
      names.emplace_back(name, len);
    }
    std::sort(names.begin(), names.end());
    for (const auto& n : names) {
      if (!values) {
        tool::Out(tool::Escape(n) + "\n");
        continue;
      }
      DWORD type = 0;
      std::vector<BYTE> data;
      if (LONG rc = ReadValue(key.Get(), n.c_str(), type, data); rc != ERROR_SUCCESS)
        return Report(rc, what + "\\" + tool::ToUtf8(n));
      tool::Out((n.empty() ? std::string("@") : tool::Escape(n)) + "\t" + TypeName(type) + "\t" +
                FormatData(type, data) + "\n");
    }
    return 0;
  }
  return Usage();
}

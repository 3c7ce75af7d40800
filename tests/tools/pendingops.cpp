// pendingops: reads and writes the system's list of reboot-time operations
// (PendingFileRenameOperations) exactly, empty texts included, which reg.exe
// and .reg files cannot express.
//
//   pendingops set TEXT...   the value becomes exactly these texts
//   pendingops get           one line per text, "<empty>" for an empty one
//   pendingops clear         deletes the value
// Exit codes: 0 done, 1 the value is missing (get), 2 bad usage, 3 other error.
#include "tests/tools/ToolCommon.h"

#include <string>
#include <vector>

namespace {

const wchar_t kKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const wchar_t kValue[] = L"PendingFileRenameOperations";

struct Key {
  HKEY h = nullptr;
  ~Key() {
    if (h) ::RegCloseKey(h);
  }
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    tool::Err("usage: pendingops set TEXT... | get | clear\n");
    return 2;
  }
  const std::wstring command = argv[1];
  Key key;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key.h) != ERROR_SUCCESS) {
    tool::Err("cannot open the Session Manager key\n");
    return 3;
  }
  if (command == L"set") {
    std::wstring data;
    for (int i = 2; i < argc; ++i) data += std::wstring(argv[i]) + L'\0';
    data += L'\0';
    return ::RegSetValueExW(key.h, kValue, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                            static_cast<DWORD>(data.size() * sizeof(wchar_t))) == ERROR_SUCCESS
               ? 0
               : 3;
  }
  if (command == L"clear") {
    LONG r = ::RegDeleteValueW(key.h, kValue);
    return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND ? 0 : 3;
  }
  if (command != L"get") {
    tool::Err("unknown command\n");
    return 2;
  }
  DWORD type = 0, size = 0;
  if (::RegQueryValueExW(key.h, kValue, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return 1;
  std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
  if (::RegQueryValueExW(key.h, kValue, nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &size) != ERROR_SUCCESS)
    return 3;
  data.resize(size / sizeof(wchar_t));
  // The list ends with one empty text after the last one's terminator.
  if (data.size() >= 2 && data[data.size() - 1] == 0 && data[data.size() - 2] == 0) data.pop_back();
  std::vector<std::wstring> texts;
  size_t start = 0;
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i] == 0) {
      texts.push_back(data.substr(start, i - start));
      start = i + 1;
    }
  }
  if (start < data.size()) texts.push_back(data.substr(start));
  for (const std::wstring& t : texts) tool::Out((t.empty() ? std::string("<empty>") : tool::ToUtf8(t)) + "\n");
  return 0;
}

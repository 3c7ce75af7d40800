/*
 * Wraps the Windows registry in a key object that holds one current key with its path text and its
 * 32/64-bit view, plus a stack of the keys it was opened over. The opening methods meet in
 * OpenBelow, which pushes or replaces the current key, and Close goes back to the one before.
 * Writes pass through SetValue and typed reads through Read, so handle checks, the choice of wide
 * or ANSI call and the last error are settled there. The free functions at the end open a
 * temporary key for one path, or one for each user, and let its destructor close it.
 */
#include "core/win/Registry.h"

#include <cstdlib>

#include "core/Fatal.h"
#include "core/MarkedText.h"
#include "core/NumberParse.h"
#include "core/win/ErrorText.h"

namespace lk::win {

namespace {

// Selects the registry view. OpenBelow keeps just these bits of the access mask, so that a later
// deletion addresses the same view the key was opened in.
constexpr REGSAM kViewBits = KEY_WOW64_64KEY | KEY_WOW64_32KEY;
// Open-only access used to walk a tree that is being deleted: query,
// set, create and enumerate sub-keys, read control and delete.
constexpr REGSAM kDeleteTreeAccess = 0x3000F;
constexpr REGSAM kPathReadAccess = 0x20009;   // KEY_READ
constexpr REGSAM kPathWriteAccess = 0x2000F;  // KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY
// Sub-key names longer than this are skipped by the enumeration.
constexpr DWORD kMaxEnumeratedName = 199;
// The longest key name the registry allows, for the tree deletion, which
// must not skip anything.
constexpr DWORD kMaxKeyName = 255;

// Filled with the program title, the key path and the value name. The last two are joined without
// a separator, so the path text has to bring its own backslash.
const char kRequiredText[] =
    "The following registry key is required by %s, but is invalid or does not exist:\n\n%s%s\n\n"
    "If you have tried moving this program to a different computer by copying files, this will "
    "not work.  This program must be reinstalled.";

// The message box runs its own message loop and may change the last error, so the code is stored
// again afterwards.
void ShowRegistryError(LONG code) {
  const String text = SystemErrorText(static_cast<uint32_t>(code));
  ::MessageBoxA(nullptr, text.c_str(), "Registry Error", MB_OK | MB_ICONERROR);
  ::SetLastError(static_cast<DWORD>(code));
}

// Reports a registry result: false (with the last error set) unless it is
// ERROR_SUCCESS.
bool Check(LONG result) {
  ::SetLastError(static_cast<DWORD>(result));
  return result == ERROR_SUCCESS;
}

// RegDeleteKeyEx reaches the other registry view; it is missing before
// Windows XP x64, where there is only one view anyway.
LONG DeleteKeyInView(HKEY parent, const String& wideName, REGSAM view) {
  using DeleteKeyExFn = LONG(WINAPI*)(HKEY, LPCWSTR, REGSAM, DWORD);
  static const DeleteKeyExFn deleteKeyEx = reinterpret_cast<DeleteKeyExFn>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("advapi32.dll"), "RegDeleteKeyExW")));
  // A view of 0 means the caller asked for none, and the plain call then works in the process's
  // default view.
  if (view != 0 && deleteKeyEx != nullptr) return deleteKeyEx(parent, wideName.WideW(), view, 0);
  return ::RegDeleteKeyW(parent, wideName.WideW());
}

// Names (UTF-16) of every sub-key, collected before anything is deleted,
// because deleting while enumerating shifts the indices.
std::vector<String> WideSubKeyNames(HKEY key, DWORD maxLength) {
  // Gives back the names found so far when the enumeration stops on an error. maxLength must not
  // exceed kMaxKeyName, the size of the buffer.
  std::vector<String> names;
  wchar_t buffer[kMaxKeyName + 1];
  for (DWORD index = 0;; ++index) {
    // Counted in characters with the terminator on the way in, and overwritten with the length
    // without it on the way out, so it is set afresh for each index.
    DWORD length = maxLength + 1;
    const LONG r = ::RegEnumKeyExW(key, index, buffer, &length, nullptr, nullptr, nullptr, nullptr);
    // The name is longer than maxLength: skip it and go on with the next index. With kMaxKeyName
    // this does not arise, since no key name is longer.
    if (r == ERROR_MORE_DATA) continue;
    if (r != ERROR_SUCCESS) break;
    names.emplace_back(buffer, static_cast<int32_t>(length));
  }
  return names;
}

// Deletes depth first, because the registry refuses to delete a key that still has sub-keys. The
// results for the children are not looked at: a child that survives makes the deletion of its
// parent fail, and that failure travels up to the caller.
LONG DeleteTree(HKEY parent, const String& wideName, REGSAM view) {
  HKEY sub = nullptr;
  if (::RegOpenKeyExW(parent, wideName.WideW(), 0, kDeleteTreeAccess | view, &sub) == ERROR_SUCCESS) {
    for (const String& child : WideSubKeyNames(sub, kMaxKeyName)) DeleteTree(sub, child, view);
    ::RegCloseKey(sub);
  }
  // Also when the key could not be opened: the deletion itself may still
  // be allowed, and its result tells the caller why not.
  return DeleteKeyInView(parent, wideName, view);
}

// Ends the program through FatalF, so callers need no return path after it.
[[noreturn]] void RequiredValueMissing(const String& pathText, const String& name) {
  FatalF(kRequiredText, ApplicationTitle(), pathText.c_str(), name.c_str());
}

}  // namespace

// A value outside the enumeration gives null, which OpenBelow turns into ERROR_INVALID_HANDLE.
HKEY RootKey(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::LocalMachine: return HKEY_LOCAL_MACHINE;
    case RegistryRoot::CurrentUser: return HKEY_CURRENT_USER;
    case RegistryRoot::ClassesRoot: return HKEY_CLASSES_ROOT;
    case RegistryRoot::Users: return HKEY_USERS;
    case RegistryRoot::CurrentConfig: return HKEY_CURRENT_CONFIG;
    case RegistryRoot::DynData: return HKEY_DYN_DATA;
  }
  return nullptr;
}

RegistryKey::~RegistryKey() { CloseAll(); }

// The path text serves messages only here, so a root that is not in the table still opens; its
// text just starts empty instead of with the root's long name.
int RegistryKey::Open(HKEY root, const String& subKey, uint32_t flags, REGSAM access) {
  String pathText;
  for (const RegistryRootName& row : kRegistryRoots) {
    if (RootKey(row.root) == root) {
      pathText = row.longName;
      pathText.AppendChar('\\');
      break;
    }
  }
  return OpenBelow(root, subKey, pathText, flags, access);
}

int RegistryKey::OpenPath(const String& path, uint32_t flags, REGSAM access) {
  RegistryPathParts parts;
  if (!SplitRegistryPath(path, &parts)) {
    if (flags & kRegMessageBox) ShowRegistryError(ERROR_BAD_PATHNAME);
    ::SetLastError(ERROR_BAD_PATHNAME);
    return kRegOpenFailed;
  }
  return Open(RootKey(parts.root), parts.subKey, flags, access);
}

// path_ is passed by value: OpenBelow moves the member onto the stack while it extends this copy
// with the new sub-key.
int RegistryKey::OpenRelative(const String& subKey, uint32_t flags, REGSAM access) {
  if (key_ == nullptr) {
    if (flags & kRegMessageBox) ShowRegistryError(ERROR_INVALID_HANDLE);
    ::SetLastError(ERROR_INVALID_HANDLE);
    return kRegOpenFailed;
  }
  return OpenBelow(key_, subKey, path_, flags, access);
}

// The object changes only after the system call has succeeded, so a failed open leaves the current
// key and the stack as they were. parent may be key_ itself, which is another reason why the old
// key must not be closed before the new one is open.
int RegistryKey::OpenBelow(HKEY parent, const String& subKey, String pathText, uint32_t flags,
                           REGSAM access) {
  if (parent == nullptr) {
    if (flags & kRegMessageBox) ShowRegistryError(ERROR_INVALID_HANDLE);
    ::SetLastError(ERROR_INVALID_HANDLE);
    return kRegOpenFailed;
  }
  const String wideSubKey = MarkedToWide(subKey);
  HKEY opened = nullptr;
  // RegOpenKeyExW reports no disposition, so this preset is what makes an open-only call return
  // kRegOpenedExisting.
  DWORD disposition = REG_OPENED_EXISTING_KEY;
  LONG r;
  if (flags & kRegOpenOnly) {
    r = ::RegOpenKeyExW(parent, wideSubKey.WideW(), 0, access, &opened);
  } else {
    // New keys take the default security inherited from their parent. An
    // access list granting everyone full access would let any user rewrite
    // per-machine keys (such as an uninstall entry) that an administrator
    // later acts on.
    r = ::RegCreateKeyExW(parent, wideSubKey.WideW(), 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                          nullptr, &opened, &disposition);
  }
  if (r != ERROR_SUCCESS) {
    if (flags & kRegMessageBox) ShowRegistryError(r);
    ::SetLastError(static_cast<DWORD>(r));
    return kRegOpenFailed;
  }
  // Replacing closes the current key and leaves the stack alone, so the next Close returns to the
  // key below it. Without the flag the current key is saved and comes back on Close.
  if (flags & kRegReplace) {
    if (key_ != nullptr) ::RegCloseKey(key_);
  } else if (key_ != nullptr) {
    stack_.push_back(Saved{key_, std::move(path_), view_});
  }
  key_ = opened;
  AppendSubKeyToPathText(pathText, subKey);
  path_ = std::move(pathText);
  view_ = access & kViewBits;
  ::SetLastError(ERROR_SUCCESS);
  return disposition == REG_CREATED_NEW_KEY ? kRegCreated : kRegOpenedExisting;
}

// Steps back one level. After Open of A and OpenRelative to B, the first Close makes A current
// again with its path and view, and the second leaves no key open. Calling it with nothing open
// does nothing.
void RegistryKey::Close() {
  if (key_ != nullptr) ::RegCloseKey(key_);
  key_ = nullptr;
  path_.Clear();
  view_ = 0;
  if (!stack_.empty()) {
    Saved& top = stack_.back();
    key_ = top.key;
    path_ = std::move(top.path);
    view_ = top.view;
    stack_.pop_back();
  }
}

void RegistryKey::CloseAll() {
  while (key_ != nullptr || !stack_.empty()) Close();
}

// size is in bytes and must include the terminator for text types, as the system stores what it is
// given. wide covers name and data together: the wide call takes text data as UTF-16, the ANSI
// call converts it from the ANSI code page.
bool RegistryKey::SetValue(const String& name, DWORD type, const void* data, DWORD size, bool wide) {
  if (key_ == nullptr) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  const BYTE* bytes = static_cast<const BYTE*>(data);
  if (wide) return Check(::RegSetValueExW(key_, MarkedToWide(name).WideW(), 0, type, bytes, size));
  return Check(::RegSetValueExA(key_, name.c_str(), 0, type, bytes, size));
}

bool RegistryKey::WriteText(const String& name, const String& text, uint32_t flags) {
  if (key_ == nullptr) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // A value that is already absent counts as success, since DeleteValue reports it as
  // kRegNotPresent and not as a failure.
  if ((flags & kRegDeleteIfEmpty) && text.IsEmpty()) return DeleteValue(name) != kRegDeleteFailed;
  if (flags & kRegBinary) {
    // Binary data is stored byte for byte without a terminator; the wide choice matters only for
    // the name here.
    return SetValue(name, REG_BINARY, text.c_str(), static_cast<DWORD>(text.Length()),
                    (flags & kRegWide) != 0 || IsMarkedText(name));
  }
  const DWORD type = (flags & kRegExpandable) ? REG_EXPAND_SZ : REG_SZ;
  if (flags & kRegWide) {
    // The text already holds UTF-16 and Length counts bytes, so two more cover the terminator:
    // "ab" has length 4 and is stored as 6 bytes. String has to keep two zero bytes behind its
    // text for this.
    return SetValue(name, type, text.c_str(), static_cast<DWORD>(text.Length()) + 2, true);
  }
  // Marked Unicode names or texts go through the wide function.
  if (IsMarkedText(name) || IsMarkedText(text)) {
    const String wide = MarkedToWide(text);
    return SetValue(name, type, wide.c_str(), static_cast<DWORD>(wide.Length()) + 2, true);
  }
  // One extra byte for the narrow terminator: "ab" is stored as 3 bytes.
  return SetValue(name, type, text.c_str(), static_cast<DWORD>(text.Length()) + 1, false);
}

bool RegistryKey::WriteInteger(const String& name, uint32_t value, uint32_t flags) {
  // Zero plays the part of the empty text. WriteBoolean inherits this, so false with
  // kRegDeleteIfEmpty removes the value, and a later ReadBoolean returns its default.
  if (key_ != nullptr && (flags & kRegDeleteIfEmpty) && value == 0) {
    return DeleteValue(name) != kRegDeleteFailed;
  }
  const DWORD data = value;
  return SetValue(name, REG_DWORD, &data, sizeof(data), IsMarkedText(name));
}

bool RegistryKey::WriteBoolean(const String& name, bool value, uint32_t flags) {
  return WriteInteger(name, value ? 1 : 0, flags);
}

bool RegistryKey::WriteFloating(const String& name, double value, uint32_t flags) {
  // The formatted number is narrow text, so the wide flag is removed; with it the bytes would be
  // taken for UTF-16. Without the binary flag the value stays a string that ReadFloating accepts.
  return WriteText(name, String::Formatted("%.15g", value), flags & ~(kRegBinary | kRegWide));
}

// Each string ends with a zero byte and one more closes the list: "a" and "b" become a, 0, b, 0,
// 0, which is 5 bytes. ReadList takes an empty string for the end of the list; with kRegQuoteEach
// an empty entry is stored as two quotes and does not end it.
bool RegistryKey::WriteList(const String& name, const std::vector<String>& strings, uint32_t flags) {
  String data;
  for (const String& s : strings) {
    if (flags & kRegQuoteEach) data.AppendChar('"');
    data.Append(s);
    if (flags & kRegQuoteEach) data.AppendChar('"');
    data.AppendByte(0);
  }
  data.AppendByte(0);
  return SetValue(name, REG_MULTI_SZ, data.c_str(), static_cast<DWORD>(data.Length()), false);
}

// Tells an absent value apart from a real failure, which lets WriteText and WriteInteger treat
// "already gone" as done.
int RegistryKey::DeleteValue(const String& name) {
  if (key_ == nullptr) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return kRegDeleteFailed;
  }
  const LONG r = IsMarkedText(name) ? ::RegDeleteValueW(key_, MarkedToWide(name).WideW())
                                    : ::RegDeleteValueA(key_, name.c_str());
  ::SetLastError(static_cast<DWORD>(r));
  if (r == ERROR_SUCCESS) return kRegDeleted;
  if (r == ERROR_FILE_NOT_FOUND) return kRegNotPresent;
  return kRegDeleteFailed;
}

bool RegistryKey::ValueExists(const String& name) {
  if (key_ == nullptr) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // Without data and size pointers the query only tells whether the value is there, whatever its
  // type or size.
  const LONG r = IsMarkedText(name)
                     ? ::RegQueryValueExW(key_, MarkedToWide(name).WideW(), nullptr, nullptr, nullptr, nullptr)
                     : ::RegQueryValueExA(key_, name.c_str(), nullptr, nullptr, nullptr, nullptr);
  return Check(r);
}

bool RegistryKey::Read(const String& name, RegistryValue& value, uint32_t flags) {
  if (key_ == nullptr) {
    if (flags & kRegRequired) RequiredValueMissing(path_, name);
    ::SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  const bool markedName = IsMarkedText(name);
  const bool wide = (flags & kRegWide) != 0 || markedName;
  const String wideName = wide ? MarkedToWide(name) : String();
  auto query = [&](DWORD* type, BYTE* data, DWORD* size) {
    return wide ? ::RegQueryValueExW(key_, wideName.WideW(), nullptr, type, data, size)
                : ::RegQueryValueExA(key_, name.c_str(), nullptr, type, data, size);
  };

  DWORD type = REG_NONE;
  // Short values, every DWORD among them, are read with this one query. For a longer one the
  // system answers ERROR_MORE_DATA and puts the size needed into size.
  BYTE small[32];
  DWORD size = sizeof(small);
  LONG r = query(&type, small, &size);
  String data;
  if (r == ERROR_SUCCESS) {
    data = String(reinterpret_cast<const char*>(small), static_cast<int32_t>(size));
  }
  // The value may grow between the queries; ask again with the new size.
  for (int attempt = 0; r == ERROR_MORE_DATA && attempt < 4; ++attempt) {
    // Leaves r at ERROR_MORE_DATA, so a value above the limit is refused with that error before
    // memory is taken for it.
    if (size > kRegMaxValueSize) break;
    char* buffer = data.SetLength(static_cast<int32_t>(size));
    r = query(&type, reinterpret_cast<BYTE*>(buffer), &size);
    // The value may also have shrunk since its size was asked for; cut the buffer to what was
    // really written.
    if (r == ERROR_SUCCESS) data.SetLength(static_cast<int32_t>(size));
  }
  bool accepted = false;
  if (r == ERROR_SUCCESS && size <= kRegMaxValueSize) {
    switch (type) {
      case REG_SZ:
      case REG_EXPAND_SZ:
      case REG_BINARY:
      case REG_MULTI_SZ:
        accepted = true;
        break;
      case REG_DWORD:
        // ReadInteger takes four bytes from the data without checking the length, so a DWORD of
        // another size must be refused here.
        accepted = size == 4;
        break;
      default:
        break;
    }
  }
  if (!accepted) {
    // The query worked but the type or size is not accepted; without this the caller would get
    // false together with ERROR_SUCCESS.
    if (r == ERROR_SUCCESS) r = ERROR_INVALID_DATA;
    if (flags & kRegRequired) RequiredValueMissing(path_, name);
    ::SetLastError(static_cast<DWORD>(r));
    return false;
  }
  // The registry does not guarantee that stored text ends with a terminator, so one is removed
  // only if it is there: two bytes for UTF-16, one for narrow text.
  if ((type == REG_SZ || type == REG_EXPAND_SZ) && !(flags & kRegKeepTerminator)) {
    if (wide) {
      if (data.Length() >= 2 && data.Word16At(data.Length() - 2) == 0) data.RemoveLast(2);
    } else {
      data.RemoveLastByte(0);
    }
  }
  // A marked name read without the wide flag still returns narrow text.
  if (markedName && !(flags & kRegWide) && (type == REG_SZ || type == REG_EXPAND_SZ)) {
    data = WideToMarked(data);
  }
  // Written only at this point, so value keeps its former contents when the read fails.
  value.type = type;
  value.data = std::move(data);
  ::SetLastError(ERROR_SUCCESS);
  return true;
}

String RegistryKey::ReadText(const String& name, const String& defaultText, uint32_t flags) {
  RegistryValue value;
  // Only a DWORD is turned down; binary data and lists come back as their raw bytes.
  if (!Read(name, value, flags) || value.type == REG_DWORD) return defaultText;
  return value.data;
}

uint32_t RegistryKey::ReadInteger(const String& name, uint32_t defaultValue, uint32_t flags) {
  RegistryValue value;
  // A number stored as text is not converted and gives the default.
  if (!Read(name, value, flags) || value.type != REG_DWORD) return defaultValue;
  return static_cast<uint32_t>(value.data.Dword32At(0));
}

bool RegistryKey::ReadBoolean(const String& name, bool defaultValue, uint32_t flags) {
  return ReadInteger(name, defaultValue ? 1 : 0, flags) != 0;
}

double RegistryKey::ReadFloating(const String& name, double defaultValue, uint32_t flags) {
  RegistryValue value;
  // The parser works on bytes, so the text is read narrow even when the caller passes the wide
  // flag.
  if (!Read(name, value, flags & ~kRegWide) || value.type == REG_DWORD || value.type == REG_BINARY) {
    return defaultValue;
  }
  // The library's decimal parser reads what WriteFloating writes ("%.15g")
  // to the same value as strtod, without linking the C runtime's strtod.
  const char* text = value.data.c_str();
  // Skips the white space strtod would skip: the space and the characters from tab to carriage
  // return. The terminating zero is not among them, so the loop stops at the end of the text.
  int32_t at = 0;
  while (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')) ++at;
  int32_t consumed = 0;
  const double number = ParseDouble(text + at, value.data.Length() - at, &consumed);
  // Only text without any number at its start gives the default; what follows the number is not
  // examined.
  return consumed == 0 ? defaultValue : number;
}

bool RegistryKey::ReadList(const String& name, std::vector<String>& strings, uint32_t flags) {
  RegistryValue value;
  if (!Read(name, value, flags & ~kRegWide)) return false;
  if (value.type != REG_MULTI_SZ) {
    ::SetLastError(ERROR_INVALID_DATATYPE);
    return false;
  }
  // Cleared only after the type check, so the caller's list is unchanged when the function returns
  // false.
  strings.clear();
  const char* p = value.data.c_str();
  const char* end = p + value.data.Length();
  // An empty string ends the list (the final extra zero byte).
  while (p < end && *p != '\0') {
    // Bounded by end as well as by the zero byte, because stored data may lack its terminators.
    // For the 5 bytes a, 0, b, 0, 0 the strings start at offsets 0 and 2, and the zero at offset 4
    // ends the list.
    int32_t length = 0;
    while (p + length < end && p[length] != '\0') ++length;
    String s(p, length);
    if (flags & kRegUnquoteEach) s.RemoveEnclosingByte('"');
    strings.push_back(std::move(s));
    p += length + 1;
  }
  return true;
}

// fn runs in the middle of the enumeration, so it must not add or delete sub-keys of this key,
// which would shift the indices; take SubKeyNames first for that. A count of 0 can mean no
// sub-keys or a failure, and the last error tells which.
int32_t RegistryKey::EnumerateSubKeys(SubKeyFn fn, void* context) {
  if (key_ == nullptr) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  int32_t count = 0;
  wchar_t buffer[kMaxEnumeratedName + 1];
  for (DWORD index = 0;; ++index) {
    DWORD length = kMaxEnumeratedName + 1;
    const LONG r = ::RegEnumKeyExW(key_, index, buffer, &length, nullptr, nullptr, nullptr, nullptr);
    // Names too long for the buffer are passed over: they neither reach fn nor count.
    if (r == ERROR_MORE_DATA) continue;
    if (r != ERROR_SUCCESS) {
      ::SetLastError(r == ERROR_NO_MORE_ITEMS ? ERROR_SUCCESS : static_cast<DWORD>(r));
      break;
    }
    fn(WideToMarked(reinterpret_cast<const uint16_t*>(buffer), static_cast<int32_t>(length)), context);
    ++count;
  }
  return count;
}

std::vector<String> RegistryKey::SubKeyNames() {
  std::vector<String> names;
  ForEachSubKey([&names](const String& name) { names.push_back(name); });
  return names;
}

int RegistryKey::DeleteKey(const String& name, uint32_t flags) {
  // An empty name must not get further: opening an empty sub-key name yields the key itself, and
  // DeleteTree would then remove everything below the current key.
  if (key_ == nullptr || name.IsEmpty()) {
    ::SetLastError(key_ == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return kRegNotPresent;
  }
  const String wideName = MarkedToWide(name);
  LONG r;
  if (flags & kRegOnlyIfEmpty) {
    HKEY sub = nullptr;
    r = ::RegOpenKeyExW(key_, wideName.WideW(), 0, KEY_READ | view_, &sub);
    if (r == ERROR_FILE_NOT_FOUND) {
      ::SetLastError(static_cast<DWORD>(r));
      return kRegNotPresent;
    }
    if (r != ERROR_SUCCESS) {
      ::SetLastError(static_cast<DWORD>(r));
      // The key exists but cannot be looked into, so it is treated as not empty and left in place.
      return kRegNotEmpty;
    }
    DWORD subKeys = 0;
    DWORD values = 0;
    r = ::RegQueryInfoKeyW(sub, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                           nullptr, nullptr, nullptr, nullptr);
    ::RegCloseKey(sub);
    if (r != ERROR_SUCCESS || subKeys != 0 || values != 0) {
      ::SetLastError(r != ERROR_SUCCESS ? static_cast<DWORD>(r) : ERROR_DIR_NOT_EMPTY);
      return kRegNotEmpty;
    }
    // Deletes this one key, not a tree: if a sub-key appears after the check, the call fails
    // instead of taking it along.
    r = DeleteKeyInView(key_, wideName, view_);
  } else {
    r = DeleteTree(key_, wideName, view_);
  }
  ::SetLastError(static_cast<DWORD>(r));
  if (r == ERROR_SUCCESS) return kRegDeleted;
  if (r == ERROR_FILE_NOT_FOUND) return kRegNotPresent;
  if (flags & kRegMessageBox) ShowRegistryError(r);
  return kRegDeleteFailed;
}

bool RegistryKey::KeyExists(HKEY root, const String& subKey, uint32_t flags, REGSAM view) {
  if (root == nullptr) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // Without kRegExistsReadOnly the key must open with full access, so a key that exists but denies
  // this gives false, with the reason in the last error.
  const REGSAM access = ((flags & kRegExistsReadOnly) ? KEY_READ : KEY_ALL_ACCESS) | (view & kViewBits);
  HKEY key = nullptr;
  const LONG r = ::RegOpenKeyExW(root, MarkedToWide(subKey).WideW(), 0, access, &key);
  if (r == ERROR_SUCCESS) ::RegCloseKey(key);
  return Check(r);
}

bool ReadRegistryPath(const String& path, RegistryValue& value, uint32_t flags, REGSAM view) {
  String keyPath, name;
  if (!SplitRegistryValuePath(path, &keyPath, &name)) {
    if (flags & kRegRequired) RequiredValueMissing(path, String());
    ::SetLastError(ERROR_BAD_PATHNAME);
    return false;
  }
  RegistryKey key;
  // Open-only, so that reading a missing path does not create its keys. The key is local, and its
  // destructor closes it on the way out.
  if (!key.OpenPath(keyPath, kRegOpenOnly | (flags & kRegMessageBox), kPathReadAccess | (view & kViewBits))) {
    if (flags & kRegRequired) {
      RegistryPathParts parts;
      // Shows the path rebuilt from its parsed parts where it can be split, and otherwise as the
      // caller gave it.
      RequiredValueMissing(SplitRegistryPath(keyPath, &parts) ? RegistryKeyPathText(parts.root, parts.subKey)
                                                              : keyPath,
                           name);
    }
    return false;
  }
  return key.Read(name, value, flags);
}

String ReadRegistryPathText(const String& path, const String& defaultText, REGSAM view) {
  RegistryValue value;
  if (!ReadRegistryPath(path, value, 0, view) || value.type == REG_DWORD) return defaultText;
  return value.data;
}

bool WriteRegistryPathText(const String& path, const String& text, uint32_t flags, REGSAM view) {
  String keyPath, name;
  if (!SplitRegistryValuePath(path, &keyPath, &name)) {
    ::SetLastError(ERROR_BAD_PATHNAME);
    return false;
  }
  RegistryKey key;
  // Without kRegOpenOnly a missing key is created. This comes before WriteText, so even an empty
  // text with kRegDeleteIfEmpty leaves the key behind.
  if (!key.OpenPath(keyPath, flags & kRegMessageBox, kPathWriteAccess | (view & kViewBits))) return false;
  return key.WriteText(name, text, flags);
}

// Covers the user hives loaded under HKEY_USERS at the time of the call. The names are collected
// first, so op does not disturb the enumeration. A user whose key cannot be opened, or for whom op
// returns false, makes the result false, but the others are still visited.
bool ForEveryUser(REGSAM view, UserKeyFn op, void* context) {
  std::vector<String> users;
  for (const String& wide : WideSubKeyNames(HKEY_USERS, kMaxKeyName)) users.push_back(WideToMarked(wide));
  bool ok = true;
  for (const String& user : users) {
    RegistryKey key;
    // The key handed to op carries read access only; an op that writes has to open what it needs
    // with more access.
    if (!key.Open(HKEY_USERS, user, kRegOpenOnly, kPathReadAccess | (view & kViewBits))) {
      ok = false;
      continue;
    }
    if (!op(key, user, context)) ok = false;
  }
  return ok;
}

}  // namespace lk::win

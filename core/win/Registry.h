// RegistryKey: every registry access of the system goes through it.
//
// A RegistryKey holds one open key and its readable path text
// ("HKEY_LOCAL_MACHINE\Software\X\"). Opening normally pushes the current
// key onto a stack and closing pops it back, so a caller can descend into a
// sub-key and return. Failures return false or 0 and leave the system's last
// error set to the registry function's result; only flag 0x10 (message box)
// and flag 0x2 (fatal) make a failure visible by themselves.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "core/RegistryPath.h"
#include "core/String.h"
#include "core/win/WinApi.h"

namespace lk::win {

/// Open flags.
constexpr uint32_t kRegReplace = 0x1;       ///< replace the current key instead of pushing it
constexpr uint32_t kRegMessageBox = 0x10;   ///< show "Registry Error" on failure
constexpr uint32_t kRegOpenOnly = 0x40;     ///< never create
constexpr uint32_t kRegPlainCreate = 0x800; ///< accepted for compatibility; creation always uses the parent's inherited security
/// Read flags.
constexpr uint32_t kRegRequired = 0x2;      ///< a missing value is fatal
constexpr uint32_t kRegKeepTerminator = 0x2000;
/// Write flags.
constexpr uint32_t kRegDeleteIfEmpty = 0x8;
constexpr uint32_t kRegBinary = 0x80;
constexpr uint32_t kRegExpandable = 0x100;
constexpr uint32_t kRegQuoteEach = 0x400;   ///< write list: quote each string
constexpr uint32_t kRegUnquoteEach = 0x200; ///< read list: unquote each string
constexpr uint32_t kRegWide = 0x1000;       ///< UTF-16 data through the wide functions
/// Key-exists flag: open with KEY_READ instead of KEY_ALL_ACCESS.
constexpr uint32_t kRegExistsReadOnly = 0x4;
/// Delete-key flag: refuse a sub-key that has sub-keys or values.
constexpr uint32_t kRegOnlyIfEmpty = 0x20;

/// Open results.
constexpr int kRegOpenFailed = 0;
constexpr int kRegOpenedExisting = 1;
constexpr int kRegCreated = 2;

/// Delete results (values and keys).
constexpr int kRegDeleted = 1;
constexpr int kRegNotPresent = 2;
constexpr int kRegDeleteFailed = 3;
constexpr int kRegNotEmpty = 4;

/// Values larger than this are refused by the reads.
constexpr uint32_t kRegMaxValueSize = 1048576;

/// The predefined key of a root.
HKEY RootKey(RegistryRoot root);

/// One value as read: its type and its bytes (text without its terminator
/// unless kRegKeepTerminator was given; UTF-16 for wide reads).
struct RegistryValue {
  DWORD type = REG_NONE;
  String data;
};

class RegistryKey {
 public:
  RegistryKey() = default;
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  /// Closes the current key and every pushed key.
  ~RegistryKey();

  /// Opens or creates root\subKey. Returns 0 on failure, 1 when the key
  /// existed, 2 when it was created. access may carry KEY_WOW64_64KEY or
  /// KEY_WOW64_32KEY to choose a registry view.
  int Open(HKEY root, const String& subKey, uint32_t flags, REGSAM access);
  /// Opens a path such as "\HKLM\Software\X"; error 161 when the path does
  /// not begin with a root prefix.
  int OpenPath(const String& path, uint32_t flags, REGSAM access);
  /// Opens a sub-key of the current key; error 6 when no key is open.
  int OpenRelative(const String& subKey, uint32_t flags, REGSAM access);
  /// Closes the current key and returns to the previous one.
  void Close();
  /// Closes everything.
  void CloseAll();

  bool IsOpen() const { return key_ != nullptr; }
  HKEY Handle() const { return key_; }
  /// The path text of the current key ("HKEY_CURRENT_USER\Software\X\").
  const String& PathText() const { return path_; }

  // ---- values of the current key (error 6 when no key is open) ----
  /// REG_SZ, or REG_BINARY with 0x80, REG_EXPAND_SZ with 0x100; 0x8 deletes
  /// the value instead when the text is empty; with 0x1000 text holds UTF-16
  /// and the (ANSI) name is converted for the wide function.
  bool WriteText(const String& name, const String& text, uint32_t flags = 0);
  /// REG_DWORD; 0x8 deletes the value instead when it is 0.
  bool WriteInteger(const String& name, uint32_t value, uint32_t flags = 0);
  bool WriteBoolean(const String& name, bool value, uint32_t flags = 0);
  /// The number as text.
  bool WriteFloating(const String& name, double value, uint32_t flags = 0);
  /// REG_MULTI_SZ; 0x400 encloses each string in double quotes.
  bool WriteList(const String& name, const std::vector<String>& strings, uint32_t flags = 0);
  /// 1 deleted, 2 not present, 3 failed.
  int DeleteValue(const String& name);
  bool ValueExists(const String& name);

  /// Reads one value of up to 1 MiB. REG_SZ, REG_EXPAND_SZ, REG_BINARY and
  /// REG_MULTI_SZ are accepted as bytes, REG_DWORD only with exactly 4 bytes.
  /// With 0x2 a missing or unreadable value ends the program.
  bool Read(const String& name, RegistryValue& value, uint32_t flags = 0);
  /// The value as text (bytes of a text, binary or list value).
  String ReadText(const String& name, const String& defaultText = String(), uint32_t flags = 0);
  uint32_t ReadInteger(const String& name, uint32_t defaultValue = 0, uint32_t flags = 0);
  bool ReadBoolean(const String& name, bool defaultValue = false, uint32_t flags = 0);
  double ReadFloating(const String& name, double defaultValue = 0, uint32_t flags = 0);
  /// A REG_MULTI_SZ value split at its zero bytes; 0x200 removes one
  /// enclosing pair of double quotes from each string.
  bool ReadList(const String& name, std::vector<String>& strings, uint32_t flags = 0);

  /// Called with each sub-key name.
  using SubKeyFn = void (*)(const String& name, void* context);
  /// Passes the name of every sub-key (up to 199 characters) to fn and
  /// returns the count.
  int32_t EnumerateSubKeys(SubKeyFn fn, void* context);
  /// EnumerateSubKeys with any callable taking (const String&).
  template <typename F>
  int32_t ForEachSubKey(F&& f) {
    using Fn = std::remove_reference_t<F>;
    return EnumerateSubKeys(
        [](const String& name, void* c) { (*static_cast<Fn*>(c))(name); }, &f);
  }
  /// The sub-key names in enumeration order.
  std::vector<String> SubKeyNames();

  /// Deletes a sub-key of the current key with its whole tree: 1 deleted;
  /// 2 no key open, no name or no such sub-key; 3 failed; 4 with 0x20 when
  /// the sub-key has sub-keys or values (nothing is deleted then).
  int DeleteKey(const String& name, uint32_t flags = 0);

  /// True when root\subKey can be opened (KEY_READ with 0x4, otherwise
  /// KEY_ALL_ACCESS; view adds the registry view bits).
  static bool KeyExists(HKEY root, const String& subKey, uint32_t flags = 0, REGSAM view = 0);

 private:
  int OpenBelow(HKEY parent, const String& subKey, String pathText, uint32_t flags, REGSAM access);
  bool SetValue(const String& name, DWORD type, const void* data, DWORD size, bool wide);

  struct Saved {
    HKEY key;
    String path;
    REGSAM view;
  };

  HKEY key_ = nullptr;
  String path_;
  REGSAM view_ = 0;  // view bits the current key was opened with
  std::vector<Saved> stack_;
};

/// Reads a value by its full path ("\HKLM\Software\X\Name": the text after
/// the last backslash names the value). The key is opened read-only.
bool ReadRegistryPath(const String& path, RegistryValue& value, uint32_t flags = 0,
                      REGSAM view = 0);
/// The text of a value by its full path, or defaultText.
String ReadRegistryPathText(const String& path, const String& defaultText = String(),
                            REGSAM view = 0);
/// Writes a text value by its full path, creating the key when needed.
bool WriteRegistryPathText(const String& path, const String& text, uint32_t flags = 0,
                           REGSAM view = 0);

/// Runs op on the key of every user hive under HKEY_USERS (opened read-only
/// plus the view bits); op opens what it needs below it. False when a hive
/// cannot be opened or op reports false for any of them.
using UserKeyFn = bool (*)(RegistryKey& userKey, const String& userName, void* context);
bool ForEveryUser(REGSAM view, UserKeyFn op, void* context);
template <typename F>
bool ForEveryUserKey(REGSAM view, F&& f) {
  using Fn = std::remove_reference_t<F>;
  return ForEveryUser(
      view,
      [](RegistryKey& key, const String& name, void* c) { return (*static_cast<Fn*>(c))(key, name); },
      &f);
}

}  // namespace lk::win

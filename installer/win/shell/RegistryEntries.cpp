/*
 * Writes a product's registry entries at installation and takes them out again at uninstallation.
 * ApplyRegistryText creates the product key, copies the whole registry text into the uninstall
 * rows, then checks each record and applies it as a key or a value. RemoveRegistryEntries and
 * RemoveRegistryValueRows work from such rows, while RemoveProductKey deletes the product's own
 * tree and rewrites the values that keep rows name. Keys meant for every user are repeated for
 * each hive listed under HKEY_USERS. Installation and removal must be given the same product
 * bitness, since it selects the registry view they work in.
 */
#include "installer/win/shell/RegistryEntries.h"

#include <vector>

#include "core/MarkedText.h"
#include "core/RegistryPath.h"
#include "core/win/ErrorText.h"
#include "core/win/Registry.h"
#include "core/win/WinApi.h"
#include "installer/InstallRun.h"
#include "installer/RegistryText.h"
#include "installer/SetupConfig.h"
#include "installer/UninstallRecords.h"
#include "installer/win/Progress.h"
#include "installer/win/VariableValues.h"

namespace sea::win {

namespace {

// Read, write and create; the 64-bit view added for a 64-bit product.
constexpr REGSAM kEntryAccess = 0x2000F;
// Differs from kEntryAccess only by 0x100, which is KEY_WOW64_64KEY, the flag the removal
// functions pass as their view.
constexpr REGSAM kEntryAccess64 = 0x2010F;
// Parents are removed at most this many levels up.
constexpr int kMaxParentLevels = 20;

REGSAM EntryAccess(bool product64) { return product64 ? kEntryAccess64 : kEntryAccess; }

void Report(const lk::String& text) {
  Log(text);
  AppendFailure(text.c_str());
}

// Writes one value of any type. Texts in marked Unicode form, and values
// with such names, go through the wide function.
bool WriteValue(lk::win::RegistryKey& key, const lk::String& name, uint32_t type, const lk::String& data) {
  // Only these three types hold characters. Other types always take their bytes from
  // ConvertRegistryData, even when the value's name is marked.
  const bool textType = type == kRegTypeString || type == kRegTypeExpand || type == kRegTypeMulti;
  lk::String bytes;
  if (textType && (lk::IsMarkedText(data) || lk::IsMarkedText(name))) {
    // A marked name alone also leads here, because the wide function expects UTF-16 data for text
    // types whatever form the data came in.
    const lk::String wide = lk::MarkedToWide(data);
    for (int32_t i = 0; i < wide.WideLength(); ++i) {
      // Word16At takes a byte offset, hence i * 2; WideLength counts units while Length counts
      // bytes.
      const uint16_t unit = wide.Word16At(i * 2);
      // A multi-string holds one line per string: "one\r\ntwo" loses its '\r' and has its '\n'
      // turned into the zero that ends "one".
      if (type == kRegTypeMulti && unit == '\r') continue;
      bytes.AppendWideUnit(type == kRegTypeMulti && unit == '\n' ? 0 : unit);
    }
    // Ends the last string, unless a multi-string's final '\n' has already done so: "one\r\n"
    // needs no further zero here, "one\r\ntwo" does. An empty multi-string gets none either.
    if (type != kRegTypeMulti || (wide.WideLength() > 0 && wide.Word16At(wide.Length() - 2) != '\n'))
      bytes.AppendWideUnit(0);
    // The extra zero that closes the list of a multi-string; for empty data it is the only unit
    // written.
    if (type == kRegTypeMulti) bytes.AppendWideUnit(0);
  } else if (!ConvertRegistryData(type, data, bytes)) {
    ::SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  LONG result;
  // For text types this is the same test as the one that built UTF-16 bytes above. The two must
  // stay in step, or the narrow function would read UTF-16 data as ANSI text.
  if (lk::IsMarkedText(name) || (textType && lk::IsMarkedText(data))) {
    const lk::String wideName = lk::MarkedToWide(name);
    result = ::RegSetValueExW(key.Handle(), wideName.WideW(), 0, type, reinterpret_cast<const BYTE*>(bytes.c_str()),
                              static_cast<DWORD>(bytes.Length()));
  } else {
    result = ::RegSetValueExA(key.Handle(), name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.c_str()),
                              static_cast<DWORD>(bytes.Length()));
  }
  ::SetLastError(static_cast<DWORD>(result));
  // The registry functions return their error instead of setting the thread's last error, so it
  // was stored there for ApplyValueRecord, which builds its message from it.
  return result == ERROR_SUCCESS;
}

// The hives below HKEY_USERS, one per user (and the default profile).
std::vector<lk::String> UserHives() {
  lk::win::RegistryKey users;
  // HKEY_USERS shows only the hives loaded at this moment. When it cannot be opened the list is
  // empty, and the callers' loops do nothing.
  if (users.Open(HKEY_USERS, lk::String(), lk::win::kRegOpenOnly, KEY_READ) == lk::win::kRegOpenFailed) return {};
  return users.SubKeyNames();
}

// Opens or creates subKey below one user's hive.
bool OpenUserKey(lk::win::RegistryKey& key, const lk::String& user, const lk::String& subKey, REGSAM access) {
  // Flags of 0 let the key be created; the removal code opens with kRegOpenOnly so that it never
  // creates what it is about to delete.
  return key.Open(HKEY_USERS, user + "\\" + subKey, 0, access) != lk::win::kRegOpenFailed;
}

// A record with a single field asks only for the key to exist, so opening it with creation allowed
// is all the work; the handle is not used further.
void ApplyKeyRecord(const lk::String& field, REGSAM access) {
  lk::String key = field;
  key.Trim();
  if (key.IsEmpty()) return;
  lk::String below;
  if (SplitEveryUserKey(key, below)) {
    for (const lk::String& user : UserHives()) {
      lk::win::RegistryKey userKey;
      OpenUserKey(userKey, user, below, access);
    }
    return;
  }
  // Keys that cannot be created are not reported for this shape.
  lk::win::RegistryKey opened;
  opened.OpenPath(key, 0, access);
}

// Indexes the fields without checking their number, so the record must have passed
// CheckRegistryRecord first, as it has in ApplyRegistryText.
void ApplyValueRecord(const RegistryTextRecord& record, REGSAM access) {
  const std::vector<lk::String>& f = record.Fields;
  if (RegistryFlagSet(f[kRegFieldInstallFlag])) return;  // a row for the uninstaller alone
  uint32_t type = 0;
  ParseRegistryType(f[kRegFieldType], type);
  lk::String data = f[kRegFieldData];
  // Variables are replaced in plain strings only; data of every other type is passed on as the
  // record gives it.
  if (type == kRegTypeString) ExpandVariables(data);
  const lk::String& name = f[kRegFieldName];
  lk::String key = f[kRegFieldKey];
  key.Trim();

  lk::String below;
  if (SplitEveryUserKey(key, below)) {
    for (const lk::String& user : UserHives()) {
      lk::win::RegistryKey userKey;
      // A hive whose key cannot be opened is passed over, and the remaining users still get the
      // value.
      if (OpenUserKey(userKey, user, below, access)) WriteValue(userKey, name, type, data);
    }
    return;
  }
  lk::win::RegistryKey opened;
  if (opened.OpenPath(key, 0, access) == lk::win::kRegOpenFailed) {
    Report(lk::String("Failed to create registry key: ") + key + "\r\n");
    return;
  }
  if (!WriteValue(opened, name, type, data)) {
    // Fetched before the report is put together and logged, since those calls may change the last
    // error.
    const lk::String error = lk::win::LastErrorText();
    Report(lk::String("Failed to create registry value \"") + name + "\": " + error + "\r\n");
  }
}

void CreateProductKey(const SetupConfig& config, REGSAM access) {
  if (config.ProductRegistry.IsEmpty()) return;
  const lk::String subKey = lk::String("Software\\") + config.ProductRegistry;
  // The key is made in each user hive as well as under HKEY_LOCAL_MACHINE, the same places
  // RemoveProductKey clears. Only the machine key's failure is reported.
  for (const lk::String& user : UserHives()) {
    lk::win::RegistryKey userKey;
    OpenUserKey(userKey, user, subKey, access);
  }
  lk::win::RegistryKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, subKey, 0, access) == lk::win::kRegOpenFailed) {
    const DWORD code = ::GetLastError();
    if (code != 0) {
      Report(lk::String::Formatted("Error creating registry keys at \\Software\\%s\r\nCode %d: %s\r\n\r\n",
                                   config.ProductRegistry.c_str(), static_cast<int>(code),
                                   lk::win::SystemErrorText(code).c_str()));
    }
  }
}

// Deletes a key when it is empty: opens its parent and removes it there.
void DeleteEmptyKey(HKEY root, const lk::String& subKey, REGSAM view) {
  // Splits at the last backslash: "Software\Acme" opens "Software" and removes "Acme" from it. A
  // path without a parent part is left alone, so a key directly below a root is never deleted
  // here.
  const int32_t slash = subKey.FindByteReverse('\\');
  if (slash <= 0) return;
  lk::win::RegistryKey parent;
  if (parent.Open(root, lk::String(subKey.c_str(), slash), lk::win::kRegOpenOnly, kEntryAccess | view) ==
      lk::win::kRegOpenFailed)
    return;
  parent.DeleteKey(lk::String(subKey.c_str() + slash + 1), lk::win::kRegOnlyIfEmpty);
}

void DeleteValueAt(HKEY root, const lk::String& subKey, const lk::String& name, REGSAM view) {
  lk::win::RegistryKey key;
  if (key.Open(root, subKey, lk::win::kRegOpenOnly, kEntryAccess | view) == lk::win::kRegOpenFailed) return;
  key.DeleteValue(name);
}

// Deletes root\subKey with its tree, then each parent that is left empty.
void DeleteKeyAndEmptyParents(HKEY root, lk::String subKey, REGSAM view, int32_t shortest) {
  bool whole = true;
  for (int level = 0; level < kMaxParentLevels; ++level) {
    const int32_t slash = subKey.FindByteReverse('\\');
    // Ends the climb at a path with no parent. For "Software\Vendor\App", App goes with its tree,
    // then Vendor if empty, and the remaining "Software" has no backslash and stays.
    if (slash <= 0 || subKey.Length() < shortest) return;
    lk::win::RegistryKey parent;
    if (parent.Open(root, lk::String(subKey.c_str(), slash), lk::win::kRegOpenOnly, kEntryAccess | view) ==
        lk::win::kRegOpenFailed)
      return;
    // Only the first round may delete a tree. Later rounds demand an empty key, so a parent that
    // other products also use survives.
    const int result = parent.DeleteKey(lk::String(subKey.c_str() + slash + 1), whole ? 0 : lk::win::kRegOnlyIfEmpty);
    // A key that stays keeps its own parents from being empty, so climbing further would be
    // pointless.
    if (result != lk::win::kRegDeleted) return;
    whole = false;
    subKey.TruncateAt(slash);
  }
}

// A value that a keep row names, exactly as stored.
struct KeptValue {
  HKEY root = nullptr;
  lk::String subKey, name;
  DWORD type = REG_NONE;
  lk::String data;
};

bool ReadKeptValue(HKEY root, const lk::String& subKey, const lk::String& name, REGSAM view, KeptValue& kept) {
  lk::win::RegistryKey key;
  if (key.Open(root, subKey, lk::win::kRegOpenOnly, KEY_READ | view) == lk::win::kRegOpenFailed) return false;
  const lk::String wideName = lk::MarkedToWide(name);
  DWORD size = 0;
  // The first query, without a buffer, yields only the size and type. A value above the size limit
  // is not kept.
  if (::RegQueryValueExW(key.Handle(), wideName.WideW(), nullptr, &kept.type, nullptr, &size) != ERROR_SUCCESS ||
      size > lk::win::kRegMaxValueSize)
    return false;
  char* buffer = kept.data.SetLength(static_cast<int32_t>(size));
  if (::RegQueryValueExW(key.Handle(), wideName.WideW(), nullptr, &kept.type, reinterpret_cast<BYTE*>(buffer),
                         &size) != ERROR_SUCCESS)
    return false;
  // The value may have shrunk between the two queries, so the length is set to what was really
  // read. If it grew, the second query fails and nothing is kept.
  kept.data.SetLength(static_cast<int32_t>(size));
  kept.root = root;
  kept.subKey = subKey;
  kept.name = name;
  return true;
}

// The values that the keep rows of a registry text name, where they exist.
std::vector<KeptValue> ReadKeptValues(const lk::String& rows, REGSAM view) {
  std::vector<KeptValue> kept;
  RegistryTextReader reader(rows);
  RegistryTextRecord record;
  while (reader.Next(record)) {
    // The field count is tested before the keep flag is read, because a key record has only one
    // field.
    if (record.UnclosedQuote || record.Fields.size() != kRegValueFieldCount ||
        !RegistryFlagSet(record.Fields[kRegFieldKeepFlag]))
      continue;
    lk::String key = record.Fields[kRegFieldKey];
    key.Trim();
    const lk::String& name = record.Fields[kRegFieldName];
    KeptValue value;
    lk::String below;
    if (SplitEveryUserKey(key, below)) {
      for (const lk::String& user : UserHives()) {
        if (ReadKeptValue(HKEY_USERS, user + "\\" + below, name, view, value)) kept.push_back(value);
      }
      continue;
    }
    lk::RegistryPathParts parts;
    if (lk::SplitRegistryPath(key, &parts) && ReadKeptValue(lk::win::RootKey(parts.root), parts.subKey, name, view, value))
      kept.push_back(value);
  }
  return kept;
}

// Writes back a kept value that is gone, with its key.
void PutBackKeptValue(const KeptValue& kept, REGSAM view) {
  lk::win::RegistryKey key;
  // Flags of 0 recreate the key, which may have gone with the product's tree.
  if (key.Open(kept.root, kept.subKey, 0, kEntryAccess | view) == lk::win::kRegOpenFailed) return;
  const lk::String wideName = lk::MarkedToWide(kept.name);
  // A value still present was outside the deleted tree or has been written since; it is left as it
  // is.
  if (::RegQueryValueExW(key.Handle(), wideName.WideW(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) return;
  ::RegSetValueExW(key.Handle(), wideName.WideW(), 0, kept.type, reinterpret_cast<const BYTE*>(kept.data.c_str()),
                   static_cast<DWORD>(kept.data.Length()));
}

}  // namespace

void ApplyRegistryText() {
  SetupConfig& config = GlobalSetupConfig();
  SetProgress(98);
  SetStatus("");
  const REGSAM access = EntryAccess(config.Bitness == 1);
  CreateProductKey(config, access);

  const lk::String& text = config.Registry2Text;
  if (text.IsEmpty()) return;
  lk::String& rows = UninstallSectionRows(UninstallSection::kRegistry2);
  // The text is recorded whole before any record is applied, so the uninstaller also sees rows
  // that fail here and rows flagged for it alone.
  rows.Append(text);
  // Closes the last line, so that rows appended later do not run into it.
  if (!text.EndsWith('\n')) rows.Append("\r\n");

  for (const RegistryTextRecord& record : ReadRegistryText(text)) {
    switch (CheckRegistryRecord(record)) {
      case RegistryRecordProblem::kNone:
        break;
      case RegistryRecordProblem::kKeyTooLong: {
        lk::String key = record.Fields[kRegFieldKey];
        key.Trim();
        Report(lk::String("Failed to create registry key: ") + key + "\r\n");
        // Inside the switch, continue moves on to the next record of the loop; break would go on
        // to apply this one.
        continue;
      }
      default:
        Report(IllegalRegistryEntryReport(record));
        continue;
    }
    if (record.Fields.size() == 1) {
      ApplyKeyRecord(record.Fields[0], access);
    } else {
      ApplyValueRecord(record, access);
    }
  }
}

void RemoveRegistryEntries(const lk::String& rows, bool product64) {
  const REGSAM view = product64 ? KEY_WOW64_64KEY : 0;
  RegistryTextReader reader(rows);
  RegistryTextRecord record;
  // Rows act in their order, and a key record removes its key only if it is already empty when its
  // row is reached. Malformed rows are skipped silently, as the installer recorded the text
  // unchecked.
  while (reader.Next(record)) {
    if (record.UnclosedQuote) continue;
    const size_t count = record.Fields.size();
    if (count != 1 && count != kRegValueFieldCount) continue;
    if (count == kRegValueFieldCount && RegistryFlagSet(record.Fields[kRegFieldKeepFlag])) continue;
    lk::String key = record.Fields[kRegFieldKey];
    // For example, "HKLM\Software" has one backslash and is skipped, while "HKLM\Software\Acme"
    // has two and is handled.
    key.Trim();
    // A key record must name a key below a root's first level.
    if (count == 1 && key.CountByte('\\') < 2) continue;
    lk::String below;
    if (SplitEveryUserKey(key, below)) {
      for (const lk::String& user : UserHives()) {
        const lk::String userKey = user + "\\" + below;
        if (count == 1) {
          DeleteEmptyKey(HKEY_USERS, userKey, view);
        } else {
          DeleteValueAt(HKEY_USERS, userKey, record.Fields[kRegFieldName], view);
        }
      }
      continue;
    }
    lk::RegistryPathParts parts;
    if (!lk::SplitRegistryPath(key, &parts)) continue;
    const HKEY root = lk::win::RootKey(parts.root);
    if (count == 1) {
      DeleteEmptyKey(root, parts.subKey, view);
    } else {
      DeleteValueAt(root, parts.subKey, record.Fields[kRegFieldName], view);
    }
  }
}

void RemoveRegistryValueRows(const lk::String& rows, bool product64) {
  const REGSAM view = product64 ? KEY_WOW64_64KEY : 0;
  int32_t pos = 0;
  while (pos < rows.Length()) {
    int32_t end = rows.FindByte('\n', pos);
    if (end < 0) end = rows.Length();
    lk::String row(rows.c_str() + pos, end - pos);
    // Advanced before the row is examined, so that the continue below cannot loop on the same row.
    // The last row needs no '\n'.
    pos = end + 1;
    row.Trim();
    lk::String keyPath, name;
    lk::RegistryPathParts parts;
    if (!lk::SplitRegistryValuePath(row, &keyPath, &name) || !lk::SplitRegistryPath(keyPath, &parts)) continue;
    DeleteValueAt(lk::win::RootKey(parts.root), parts.subKey, name, view);
  }
}

void RemoveProductKey(const lk::String& productRegistry, bool product64, const lk::String& keptRows) {
  // Without this test an empty name would give the path "Software\" and request a tree deletion
  // with an empty key name below Software.
  if (productRegistry.IsEmpty()) return;
  const REGSAM view = product64 ? KEY_WOW64_64KEY : 0;
  // A value the product keeps may lie below its own key, whose whole tree
  // goes: it is read first and written back.
  const std::vector<KeptValue> kept = ReadKeptValues(keptRows, view);
  const lk::String subKey = lk::String("Software\\") + productRegistry;
  DeleteKeyAndEmptyParents(HKEY_LOCAL_MACHINE, subKey, view, 0);
  // Below a user's hive the climb stops before the hive itself.
  for (const lk::String& user : UserHives()) DeleteKeyAndEmptyParents(HKEY_USERS, user + "\\" + subKey, view, 10);
  // Comes after all deletions, in the machine key and every hive; a value written back earlier
  // could be deleted again.
  for (const KeptValue& value : kept) PutBackKeptValue(value, view);
}

}  // namespace sea::win

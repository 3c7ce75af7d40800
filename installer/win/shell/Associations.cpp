#include "installer/win/shell/Associations.h"

#include <vector>

#include "core/win/FaultGuard.h"
#include "core/win/Registry.h"
#include "core/win/WinApi.h"
#include "installer/AssociationRules.h"
#include "installer/InstallRun.h"
#include "installer/MessageTable.h"
#include "installer/SetupConfig.h"
#include "installer/UninstallRecords.h"
#include "installer/win/VariableValues.h"

namespace sea::win {

namespace {

// Association keys are always written in the view of the engine itself.
constexpr REGSAM kAssociationAccess = 0x2000F;

using lk::win::RegistryKey;

void Report(const lk::String& text) {
  Log(text);
  AppendFailure(text.c_str());
}

// Keeps the current default value in the backup value when it is to be
// kept, then writes the new text as the default value.
bool BackUpAndSet(RegistryKey& key, const lk::String& backupName, const lk::String& text) {
  const lk::String current = key.ReadText(lk::String());
  if (NeedsBackup(current, text)) key.WriteText(backupName, current);
  return key.WriteText(lk::String(), text);
}

bool OpenSub(RegistryKey& key, const char* subKey) {
  return key.OpenRelative(lk::String(subKey), 0, kAssociationAccess) != lk::win::kRegOpenFailed;
}

bool AppliesToLanguage(const FileAssociation& record) {
  if (record.Language.IsEmpty()) return true;
  MessageTable& table = Messages();
  return record.Language.EqualsIgnoreCase(table.LanguageName(table.CurrentLanguage()));
}

// Writes the label's key below HKCR; true when the verb's command was written.
bool WriteFileType(const FileAssociation& record, const lk::String& label, bool freeLabel,
                   const lk::String& backupName) {
  RegistryKey type;
  if (type.Open(HKEY_CLASSES_ROOT, label, 0, kAssociationAccess) == lk::win::kRegOpenFailed) return false;
  if (!freeLabel && !IsBlankText(record.Description)) BackUpAndSet(type, backupName, record.Description);
  if (!IsBlankText(record.Icon)) {
    if (OpenSub(type, "DefaultIcon")) {
      lk::String icon = record.Icon;
      ExpandVariables(icon);
      BackUpAndSet(type, backupName, icon);
      type.Close();
    }
  }
  if (!OpenSub(type, "shell")) return false;
  if (record.Kind & 1) BackUpAndSet(type, backupName, record.Verb);
  if (type.OpenRelative(record.Verb, 0, kAssociationAccess) == lk::win::kRegOpenFailed) return false;
  type.WriteText(lk::String(), record.VerbText);
  if (!OpenSub(type, "command")) return false;
  lk::String command = record.Command;
  ExpandVariables(command);
  return BackUpAndSet(type, backupName, command);
}

void RegisterOne(const FileAssociation& record, const lk::String& backupName) {
  if (record.Extension.IsEmpty() || !AppliesToLanguage(record)) return;
  const lk::String extension = DottedExtension(record.Extension);
  lk::String label = record.Label;
  bool freeLabel = IsFreeLabel(label);
  bool joined = false;  // the extension's own file type was taken, the extension left alone

  RegistryKey ext;
  // An empty label only joins a file type that exists; the extension key is
  // never created for it.
  const uint32_t openFlags = label.IsEmpty() ? lk::win::kRegOpenOnly : 0;
  const bool extOpen = ext.Open(HKEY_CLASSES_ROOT, extension, openFlags, kAssociationAccess) != lk::win::kRegOpenFailed;
  if (!extOpen && freeLabel) {
    Report(lk::String::Formatted("Association failed/key inaccessible:  \"%s\".\r\n\r\n", extension.c_str()));
    return;
  }
  if (extOpen) {
    if (freeLabel) {
      const lk::String owner = ext.ReadText(lk::String());
      if (!IsBlankText(owner)) {
        label = owner;  // the verb joins the file type already registered
        joined = true;
      } else if (label.BeginsWith('!')) {
        label.RemoveFirst(1);
        freeLabel = false;
      } else {
        Report(lk::String::Formatted("Association failed/no label:  \"%s\".\r\n\r\n", extension.c_str()));
        return;
      }
    }
    if (!freeLabel) BackUpAndSet(ext, backupName, label);
    ext.CloseAll();
  }

  const bool done = WriteFileType(record, label, freeLabel, backupName);
  UninstallSectionRows(UninstallSection::kAssociations).Append(AssociationRow(extension, label, record.Verb, joined));
  if (!done) Report(lk::String::Formatted("Failed to associate file type:  \"%s\".\r\n\r\n", extension.c_str()));
}

// Puts the backup value back as the default value and deletes it; true
// when there was a backup.
bool RestoreDefault(RegistryKey& key, const lk::String& backupName) {
  const lk::String backup = key.ReadText(backupName);
  if (IsBlankText(backup)) return false;
  key.WriteText(lk::String(), backup);
  key.DeleteValue(backupName);
  return true;
}

bool HasSubKeys(RegistryKey& key) { return !key.SubKeyNames().empty(); }

// setByProduct: a row of the product (this one or another) pointed the
// extension at the file type; a joined row alone never wrote the extension.
void RestoreOne(const AssociationRowParts& row, const lk::String& backupName, bool setByProduct) {
  // The extension goes with the file type only when it still names that
  // type: another row of the same extension may have restored its owner.
  bool extensionOurs = false;
  if (setByProduct) {
    RegistryKey ext;
    if (ext.Open(HKEY_CLASSES_ROOT, row.Extension, lk::win::kRegOpenOnly, kAssociationAccess) != lk::win::kRegOpenFailed &&
        !RestoreDefault(ext, backupName)) {
      const lk::String owner = ext.ReadText(lk::String());
      extensionOurs = IsBlankText(owner) || owner.EqualsIgnoreCase(row.Label);
    }
  }
  RegistryKey type;
  if (type.Open(HKEY_CLASSES_ROOT, row.Label, lk::win::kRegOpenOnly, kAssociationAccess) == lk::win::kRegOpenFailed)
    return;
  RestoreDefault(type, backupName);
  bool iconRestored = false;
  if (type.OpenRelative(lk::String("DefaultIcon"), lk::win::kRegOpenOnly, kAssociationAccess) != lk::win::kRegOpenFailed) {
    iconRestored = RestoreDefault(type, backupName);
    type.Close();
  }
  if (type.OpenRelative(lk::String("shell"), lk::win::kRegOpenOnly, kAssociationAccess) != lk::win::kRegOpenFailed) {
    RestoreDefault(type, backupName);
    bool commandRestored = false;
    if (type.OpenRelative(row.Verb, lk::win::kRegOpenOnly, kAssociationAccess) != lk::win::kRegOpenFailed) {
      if (type.OpenRelative(lk::String("command"), lk::win::kRegOpenOnly, kAssociationAccess) !=
          lk::win::kRegOpenFailed) {
        commandRestored = RestoreDefault(type, backupName);
        type.Close();
      }
      type.Close();
    }
    if (!commandRestored) type.DeleteKey(row.Verb);
    const bool shellEmpty = !HasSubKeys(type);
    type.Close();
    if (shellEmpty) type.DeleteKey(lk::String("shell"));
  }
  // An icon without a backup was written by the association; once no verb
  // is left it is all that would keep the file type alive.
  std::vector<lk::String> left = type.SubKeyNames();
  if (!iconRestored && left.size() == 1 && left[0].EqualsIgnoreCase("DefaultIcon")) {
    type.DeleteKey(left[0]);
    left.clear();
  }
  if (!left.empty()) return;
  type.CloseAll();
  RegistryKey root;
  if (root.Open(HKEY_CLASSES_ROOT, lk::String(), lk::win::kRegOpenOnly, kAssociationAccess) == lk::win::kRegOpenFailed)
    return;
  root.DeleteKey(row.Label);
  if (extensionOurs) root.DeleteKey(row.Extension);
}

}  // namespace

void RegisterAssociations() {
  const SetupConfig& config = GlobalSetupConfig();
  if (config.Associations.empty()) return;
  const lk::String backupName = AssociationBackupName(config.DisplayName);
  // The shell's registry hooks and the keys' handlers are foreign code: a
  // fault in them ends this step, not the installation.
  struct Step {
    const SetupConfig* config;
    const lk::String* backupName;
  } step{&config, &backupName};
  const auto run = [](void* context) {
    const Step& s = *static_cast<const Step*>(context);
    for (const FileAssociation& record : s.config->Associations) RegisterOne(record, *s.backupName);
  };
  if (lk::win::RunGuarded(run, &step) == lk::win::GuardResult::kFaulted)
    Report(lk::String("Crashed while installing associations.\r\n"));
  NotifyAssociationsChanged();
}

void RestoreAssociations(const lk::String& rows, const lk::String& productName) {
  const lk::String backupName = AssociationBackupName(productName);
  std::vector<AssociationRowParts> parsed;
  int32_t pos = 0;
  while (pos < rows.Length()) {
    int32_t end = rows.FindByte('\n', pos);
    if (end < 0) end = rows.Length();
    AssociationRowParts parts;
    if (ParseAssociationRow(lk::String(rows.c_str() + pos, end - pos), parts)) parsed.push_back(parts);
    pos = end + 1;
  }
  for (const AssociationRowParts& row : parsed) {
    bool setByProduct = !row.Joined;
    for (const AssociationRowParts& other : parsed) {
      setByProduct = setByProduct || (!other.Joined && other.Extension.EqualsIgnoreCase(row.Extension) &&
                                      other.Label.EqualsIgnoreCase(row.Label));
    }
    RestoreOne(row, backupName, setByProduct);
  }
}

void NotifyAssociationsChanged() { ::SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr); }

}  // namespace sea::win

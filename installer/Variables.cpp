/*
 * Replaces install variables in configuration texts and supplies the small path rules that go with
 * them. ExpandVariables walks the table once, asks the provider for a value only when its name
 * occurs, and leaves remaining percent signs to the provider's environment pass. The path helpers
 * further down work on text alone and never look at the disk. Texts may be plain or carry the "|"
 * marker, so the drive rules and JoinFolder look behind it first.
 */
#include "installer/Variables.h"

#include <cstring>

#include "core/MarkedText.h"

namespace sea {

// The table must fill all kInstallVariableCount rows: missing ones would be zero-filled, and
// ExpandVariables would call strlen on a null name. Moving a row changes which inserted values
// later rows can still expand.
const InstallVariableRow kInstallVariables[kInstallVariableCount] = {
    {"%AppDataAllDir%", InstallVariable::AppDataAllDir},
    {"%AppDataDir%", InstallVariable::AppDataDir},
    {"%Bits%", InstallVariable::Bits},
    {"%BootDrive%", InstallVariable::BootDrive},
    {"%CommonDir%", InstallVariable::CommonDir},
    {"%DesktopAllDir%", InstallVariable::DesktopAllDir},
    {"%DesktopDir%", InstallVariable::DesktopDir},
    {"%DeviceDir%", InstallVariable::DeviceDir},
    {"%DocumentAllDir%", InstallVariable::DocumentAllDir},
    {"%DocumentDir%", InstallVariable::DocumentDir},
    {"%FavoritesAllDir%", InstallVariable::FavoritesAllDir},
    {"%FavoritesDir%", InstallVariable::FavoritesDir},
    {"%FontDir%", InstallVariable::FontDir},
    {"%Inetpub%", InstallVariable::Inetpub},
    {"%InstallDir%", InstallVariable::InstallDir},
    {"%InstallDrive%", InstallVariable::InstallDrive},
    {"%InstallerDir%", InstallVariable::InstallerDir},
    {"%InstallerDrive%", InstallVariable::InstallerDrive},
    {"%InstallerFilename%", InstallVariable::InstallerFilename},
    {"%InstallerFilepath%", InstallVariable::InstallerFilepath},
    {"%MediaDir%", InstallVariable::MediaDir},
    {"%OldVersion%", InstallVariable::OldVersion},
    {"%ProductName%", InstallVariable::ProductName},
    {"%ProgramsDir%", InstallVariable::ProgramsDir},
    {"%SharedDir%", InstallVariable::SharedDir},
    {"%SMProgramsAllDir%", InstallVariable::SMProgramsAllDir},
    {"%SMProgramsDir%", InstallVariable::SMProgramsDir},
    {"%StartMenuAllDir%", InstallVariable::StartMenuAllDir},
    {"%StartMenuDir%", InstallVariable::StartMenuDir},
    {"%StartupAllDir%", InstallVariable::StartupAllDir},
    {"%StartupDir%", InstallVariable::StartupDir},
    {"%SystemDir%", InstallVariable::SystemDir},
    {"%Temp%", InstallVariable::Temp},
    {"%UninstallDir%", InstallVariable::UninstallDir},
    {"%Version%", InstallVariable::Version},
    {"%WinDir%", InstallVariable::WinDir},
};

namespace {

// Both sides must have `length` readable bytes; the loop bound in FindIgnoreCase sees to that.
bool SameIgnoreCase(const char* a, const char* b, int32_t length) {
  for (int32_t i = 0; i < length; ++i) {
    if (lk::ToUpperAscii(static_cast<uint8_t>(a[i])) != lk::ToUpperAscii(static_cast<uint8_t>(b[i]))) return false;
  }
  return true;
}

// Position of the first occurrence at or after `start`, or -1.
int32_t FindIgnoreCase(const lk::String& text, const char* name, int32_t nameLength, int32_t start) {
  const char* data = text.c_str();
  // A name longer than the remaining text gives no round at all, hence -1.
  for (int32_t i = start; i + nameLength <= text.Length(); ++i) {
    if (SameIgnoreCase(data + i, name, nameLength)) return i;
  }
  return -1;
}

// The drive of a marked path is after its marker.
bool StartsWithDrive(const lk::String& marked) {
  const lk::String path = lk::WithoutMarker(marked);
  return path.Length() >= 2 && lk::IsLetter(static_cast<uint8_t>(path[0])) && path[1] == ':';
}

}  // namespace

int32_t ReplaceAllIgnoreCase(lk::String& text, const char* name, const lk::String& value) {
  const int32_t nameLength = static_cast<int32_t>(std::strlen(name));
  // An empty name would be found at the same position for ever, as `copied` would not advance.
  if (nameLength == 0) return 0;
  int32_t found = FindIgnoreCase(text, name, nameLength, 0);
  if (found < 0) return 0;
  lk::String result;
  int32_t copied = 0;
  int32_t count = 0;
  // The search stays in the original text while the output grows in `result`, so inserted values
  // are not seen again. "%Temp%\a;%temp%\b" with value "T" becomes "T\a;T\b" and returns 2.
  while (found >= 0) {
    result.Append(text.c_str() + copied, found - copied);
    result.Append(value);
    copied = found + nameLength;
    ++count;
    found = FindIgnoreCase(text, name, nameLength, copied);
  }
  result.Append(text.c_str() + copied, text.Length() - copied);
  text.Swap(result);
  return count;
}

bool ExpandVariables(lk::String& text, VariableProvider& provider) {
  // A value is only asked for when its name occurs: the values are still
  // those of this moment, and a text without percent signs costs nothing.
  for (const InstallVariableRow& row : kInstallVariables) {
    const int32_t nameLength = static_cast<int32_t>(std::strlen(row.name));
    if (FindIgnoreCase(text, row.name, nameLength, 0) < 0) continue;
    lk::String value = provider.Value(row.variable);
    // ANSI and marked UTF-8 never mix in one text: a marked value turns the
    // whole text into marked form, and a value goes into a marked text as
    // UTF-8 without its own marker.
    if (lk::IsMarkedText(value) && !lk::IsMarkedText(text)) text = lk::ToMarkedUtf8(text);
    // Tested after the conversion above, so it also covers a text that has only just become
    // marked.
    if (lk::IsMarkedText(text)) value = lk::MarkedToUtf8(value);
    ReplaceAllIgnoreCase(text, row.name, value);
  }
  // A percent sign still present may belong to an environment variable; without one the provider
  // is not called and the result is true.
  if (text.FindByte('%') < 0) return true;
  return provider.ExpandEnvironment(text);
}

lk::String DriveWithColon(const lk::String& path) {
  if (!StartsWithDrive(path)) return lk::String();
  // StartsWithDrive has made sure of two characters behind the marker, so both "E:\Setup" and
  // "|E:\Setup" give "E:".
  return lk::String(lk::WithoutMarker(path).c_str(), 2);
}

lk::String DriveLetterOnly(const lk::String& path) {
  if (!StartsWithDrive(path)) return lk::String();
  return lk::String(lk::WithoutMarker(path).c_str(), 1);
}

lk::String BootDriveFromValue(const lk::String& bootDir) {
  // Anything that does not start with a drive, an empty value included, falls back to "C:";
  // "d:\boot" gives "D:".
  if (!StartsWithDrive(bootDir)) return lk::String("C:");
  const char drive[3] = {static_cast<char>(lk::ToUpperAscii(lk::WithoutMarker(bootDir).At(0))), ':', '\0'};
  return lk::String(drive);
}

lk::String FirstDevicePathEntry(const lk::String& devicePath) {
  int32_t end = 0;
  while (end < devicePath.Length() && devicePath[end] != ';') ++end;
  // "%SystemRoot%\inf;C:\Drv" gives "%SystemRoot%\inf", and a value that starts with ";" gives an
  // empty entry.
  lk::String entry(devicePath.c_str(), end);
  entry.Trim();
  return entry;
}

lk::String ParentFolder(const lk::String& path) {
  lk::String parent(path);
  // Without this step the cut would fall on the trailing separator, and "C:\App\Data\" would give
  // "C:\App\Data" instead of "C:\App". For "C:\" no separator is left afterwards and the result is
  // empty.
  RemoveTrailingSeparator(parent);
  int32_t cut = -1;
  for (int32_t i = 0; i < parent.Length(); ++i) {
    if (parent[i] == '\\' || parent[i] == '/') cut = i;
  }
  if (cut < 0) return lk::String();
  parent.TruncateAt(cut);
  return parent;
}

lk::String FolderOfFile(const lk::String& path) { return ParentFolder(path); }

void RemoveTrailingSeparator(lk::String& path) {
  // Only one separator goes, even from a root: "C:\" becomes "C:".
  if (path.EndsWith('\\') || path.EndsWith('/')) path.RemoveLast(1);
}

lk::String JoinFolder(const lk::String& folder, const lk::String& subFolder) {
  if (subFolder.IsEmpty()) return folder;
  lk::String joined(folder);
  // An empty folder gets no backslash, so the result stays the bare sub-folder instead of turning
  // into a path from the root.
  if (!joined.IsEmpty() && !joined.EndsWith('\\')) joined.AppendChar('\\');
  // The sub-folder's leading backslash is dropped behind its marker too;
  // either text may be marked, the result is in one form.
  lk::String rest = lk::WithoutMarker(subFolder);
  if (rest.BeginsWith('\\')) rest.RemoveFirst(1);
  // The marker goes back on before joining, because ConcatMarked has to see which form this part
  // is in.
  if (lk::IsMarkedText(subFolder)) rest = lk::String("|") + rest;
  return lk::ConcatMarked(joined, rest);
}

}  // namespace sea

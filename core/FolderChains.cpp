/*
 * Finds the path of a special folder by trying sources in order of preference until one gives a
 * non-empty answer. A few folders have their own rules in ResolveFolder; the others go through a
 * table row that names the shell, Shell Folders and version-value sources to ask. When these yield
 * nothing, Fallback builds a path, often by resolving another folder through ResolveFolder again.
 * All system access goes through the FolderSources object passed along, and an empty string means
 * "not found" throughout.
 */
#include "core/FolderChains.h"

#include "core/MarkedText.h"

namespace lk {

namespace {

const char kVersionKey[] = "Software\\Microsoft\\Windows\\CurrentVersion";
const char kSetupKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Setup";
const char kWebKey[] = "SOFTWARE\\Microsoft\\INetStp";

// Registry paths are often written with a trailing backslash; a drive root
// ("c:\") keeps it.
String WithoutTrailingBackslash(String path) {
  if (path.Length() > 3 && path.EndsWith('\\')) path.RemoveLast(1);
  return path;
}

String Join(const String& folder, const char* name) {
  String path = folder;
  // A drive root already ends with a backslash, so "c:\" and "Fonts" give "c:\Fonts" without
  // doubling it.
  if (!path.EndsWith('\\')) path.AppendChar('\\');
  path.Append(name);
  return path;
}

// One row of the chain table: the shell's CSIDL (or -1), the Shell Folders
// value and whose hive it is in, the version value, and the fallback.
struct Chain {
  SpecialFolder folder;
  // Minus one skips the shell query; a null name in either value field skips that source.
  int csidl;
  const char* shellFoldersValue;
  // Selects the hive for the Shell Folders value only; the version value is read through
  // MachineValue regardless.
  bool allUsers;
  const char* versionValue;
};

// Rows are found by their folder field, so their order does not matter, but a second row for the
// same folder would never be reached.
const Chain kChains[] = {
    {SpecialFolder::Desktop, 16, "Desktop", false, nullptr},
    {SpecialFolder::Personal, 5, "Personal", false, nullptr},
    {SpecialFolder::Favorites, 6, "Favorites", false, nullptr},
    {SpecialFolder::Fonts, 20, "Fonts", false, nullptr},
    {SpecialFolder::StartMenu, 11, "Start Menu", false, nullptr},
    {SpecialFolder::Programs, 2, "Programs", false, nullptr},
    {SpecialFolder::Startup, 7, "Startup", false, nullptr},
    {SpecialFolder::ProgramFiles, 38, nullptr, false, "ProgramFilesDir"},
    {SpecialFolder::CommonFiles, 43, nullptr, false, "CommonFilesDir"},
    {SpecialFolder::AppData, 26, "AppData", false, nullptr},
    {SpecialFolder::CommonAppData, 35, "Common AppData", true, nullptr},
    {SpecialFolder::CommonDesktop, 25, "Common Desktop", true, nullptr},
    {SpecialFolder::CommonDocuments, 46, "Common Documents", true, nullptr},
    {SpecialFolder::CommonFavorites, 31, "Common Favorites", true, nullptr},
    {SpecialFolder::CommonStartMenu, 22, "Common Start Menu", true, nullptr},
    {SpecialFolder::CommonPrograms, 23, "Common Programs", true, nullptr},
    {SpecialFolder::CommonStartup, 24, "Common Startup", true, nullptr},
    {SpecialFolder::Media, -1, nullptr, false, "MediaPath"},
};

// The shell, Shell Folders and version-value sources of a chain row.
String FromSources(const Chain& chain, FolderSources& s) {
  if (chain.csidl >= 0) {
    // The shell's answer is used as it comes; only the registry values below have a trailing
    // backslash removed.
    String path = s.ShellFolder(chain.csidl);
    if (!path.IsEmpty()) return path;
  }
  if (chain.shellFoldersValue != nullptr) {
    String path = WithoutTrailingBackslash(s.ShellFoldersValue(chain.allUsers, chain.shellFoldersValue));
    if (!path.IsEmpty()) return path;
  }
  if (chain.versionValue != nullptr) {
    String path = WithoutTrailingBackslash(s.MachineValue(kVersionKey, chain.versionValue));
    if (!path.IsEmpty()) return path;
  }
  return String();
}

// The all-users start menu folders were once known only through the
// all-users Startup folder, which lies below them.
String FromCommonStartup(FolderSources& s, int levels) {
  String path = WithoutTrailingBackslash(s.ShellFoldersValue(true, "Common Startup"));
  // With "c:\Start Menu\Programs\Startup", one level gives the Programs folder and two give the
  // Start Menu folder. The loop stops early once no level is left.
  for (int i = 0; i < levels && !path.IsEmpty(); ++i) path = RemoveLastFolderLevel(path);
  return path;
}

const char kSystemRootVariable[] = "%SystemRoot%";

int32_t FindIgnoreCase(const String& text, const char* word) {
  const int32_t wordLength = MeasureText(word, kToEnd);
  // The bound keeps the inner loop within the text, and a text shorter than the word gives -1 at
  // once. Only ASCII letters are folded; other bytes must match exactly.
  for (int32_t at = 0; at + wordLength <= text.Length(); ++at) {
    int32_t i = 0;
    while (i < wordLength && ToUpperAscii(static_cast<uint8_t>(text[at + i])) ==
                                 ToUpperAscii(static_cast<uint8_t>(word[i]))) {
      ++i;
    }
    if (i == wordLength) return at;
  }
  return -1;
}

// The first entry of "DevicePath" with %SystemRoot% (any letter case)
// replaced by its value.
String DriverFilesFromDevicePath(FolderSources& s) {
  String list = s.MachineValue(kVersionKey, "DevicePath");
  const int32_t semicolon = list.FindByte(';');
  // The list is separated by semicolons; without one the whole value is the first entry.
  String first = semicolon >= 0 ? String(list.c_str(), semicolon) : list;
  int32_t at = FindIgnoreCase(first, kSystemRootVariable);
  if (at >= 0) {
    String root = s.Environment("SystemRoot");
    // Both in one form: UTF-8 throughout when either side carries the marker.
    if (IsMarkedText(root) || IsMarkedText(first)) {
      first = ToMarkedUtf8(first);
      root = ToMarkedUtf8(root);
      // The replacement goes into the middle of first, which has its own marker at the front, so
      // the marker of root must not be inserted with it.
      root.RemoveFirst(1);
      // The conversion can shift the variable within first, so the earlier position no longer
      // holds.
      at = FindIgnoreCase(first, kSystemRootVariable);
    }
    // The size less its terminator is 12, the length of "%SystemRoot%". With a root of
    // "C:\Windows", "%SystemRoot%\inf" becomes "C:\Windows\inf".
    first.Replace(at, sizeof(kSystemRootVariable) - 1, root.c_str(), root.Length());
  }
  // Trimming comes first because a blank at the end would hide the trailing backslash from the
  // next step.
  first.Trim();
  return WithoutTrailingBackslash(first);
}

// Parents are resolved through ResolveFolder, so a parent the system does know is preferred to a
// built one. The references must stay free of cycles: CommonStartup leads to Startup, Programs,
// StartMenu and finally Windows, which does not come back here.
String Fallback(SpecialFolder folder, FolderSources& s) {
  switch (folder) {
    case SpecialFolder::Desktop: return Join(ResolveFolder(SpecialFolder::Windows, s), "Desktop");
    case SpecialFolder::Personal: return String("c:\\My Documents");
    case SpecialFolder::Favorites: return Join(ResolveFolder(SpecialFolder::Windows, s), "Favorites");
    case SpecialFolder::Fonts: return Join(ResolveFolder(SpecialFolder::Windows, s), "Fonts");
    case SpecialFolder::StartMenu: return Join(ResolveFolder(SpecialFolder::Windows, s), "Start Menu");
    case SpecialFolder::Programs: return Join(ResolveFolder(SpecialFolder::StartMenu, s), "Programs");
    case SpecialFolder::Startup: return Join(ResolveFolder(SpecialFolder::Programs, s), "StartUp");
    case SpecialFolder::ProgramFiles: return String("c:\\Program Files");
    case SpecialFolder::CommonFiles: return Join(ResolveFolder(SpecialFolder::ProgramFiles, s), "Common Files");
    case SpecialFolder::AppData:
    // Without any application data folder both cases share the Common Files folder, which itself
    // may fall back to a folder below Program Files.
    case SpecialFolder::CommonAppData: return ResolveFolder(SpecialFolder::CommonFiles, s);
    case SpecialFolder::CommonDesktop: return ResolveFolder(SpecialFolder::Desktop, s);
    case SpecialFolder::CommonDocuments: return ResolveFolder(SpecialFolder::Personal, s);
    case SpecialFolder::CommonFavorites: return ResolveFolder(SpecialFolder::Favorites, s);
    case SpecialFolder::CommonStartMenu: return ResolveFolder(SpecialFolder::StartMenu, s);
    case SpecialFolder::CommonPrograms: return ResolveFolder(SpecialFolder::Programs, s);
    case SpecialFolder::CommonStartup: return ResolveFolder(SpecialFolder::Startup, s);
    case SpecialFolder::Media: return Join(ResolveFolder(SpecialFolder::Windows, s), "Media");
    default: return String();
  }
}

}  // namespace

// Cuts at the last backslash and drops it too: "c:\Inetpub\wwwroot" becomes "c:\Inetpub". A path
// without a backslash has no level to remove and gives an empty string, which callers use as their
// stop sign.
String RemoveLastFolderLevel(const String& path) {
  const int32_t slash = path.FindByteReverse('\\');
  if (slash < 0) return String();
  return String(path.c_str(), slash);
}

// Folders handled in the switch return from it; only the default case goes on to the table. A
// folder found in neither gives an empty string.
String ResolveFolder(SpecialFolder folder, FolderSources& s) {
  switch (folder) {
    case SpecialFolder::Windows:
      return s.WindowsFolder();
    case SpecialFolder::System: {
      String path = s.SystemFolder();
      if (!path.IsEmpty()) return path;
      // Reached when the system folder query gives nothing; the subfolder name depends on the
      // Windows family.
      return Join(s.WindowsFolder(), s.IsWindowsNT() ? "System32" : "System");
    }
    case SpecialFolder::Temporary: {
      String path = WithoutTrailingBackslash(s.TempPath());
      return path.IsEmpty() ? String("c:\\temp") : path;
    }
    case SpecialFolder::DriverFiles: {
      String path = DriverFilesFromDevicePath(s);
      return path.IsEmpty() ? Join(s.WindowsFolder(), "INF") : path;
    }
    case SpecialFolder::WebRoot: {
      // The registry value may contain environment variables, so it is expanded before its ending
      // is examined.
      String path = WithoutTrailingBackslash(s.ExpandEnvironment(s.MachineValue(kWebKey, "PathWWWRoot")));
      return path.IsEmpty() ? String("c:\\Inetpub\\wwwroot") : path;
    }
    case SpecialFolder::WebRootParent: {
      const String root = ResolveFolder(SpecialFolder::WebRoot, s);
      String parent = RemoveLastFolderLevel(root);
      // A root with no level above it stands in for its own parent, so the result is empty only if
      // the root is.
      return parent.IsEmpty() ? root : parent;
    }
    default:
      break;
  }
  for (const Chain& chain : kChains) {
    if (chain.folder != folder) continue;
    String path = FromSources(chain, s);
    // These two extra sources come after the regular ones and before Fallback, so an all-users
    // location is still preferred to the current user's folder.
    if (path.IsEmpty() && folder == SpecialFolder::CommonStartMenu) path = FromCommonStartup(s, 2);
    if (path.IsEmpty() && folder == SpecialFolder::CommonPrograms) path = FromCommonStartup(s, 1);
    return path.IsEmpty() ? Fallback(folder, s) : path;
  }
  return String();
}

// Takes the letter from the setup key's BootDir value, in upper case: "d:\" gives 'D'. A missing
// value, or one that does not start with a letter and a colon, gives 'C'.
char ResolveBootDriveLetter(FolderSources& s) {
  const String dir = s.MachineValue(kSetupKey, "BootDir");
  // The length is tested first so that both characters exist before they are read.
  if (dir.Length() >= 2 && IsLetter(static_cast<uint8_t>(dir[0])) && dir[1] == ':') {
    return static_cast<char>(ToUpperAscii(static_cast<uint8_t>(dir[0])));
  }
  return 'C';
}

}  // namespace lk

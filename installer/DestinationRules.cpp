/*
 * Checks and compares installation folders, and decides how a new version relates to one already
 * installed. CheckDestinationPath trims the path and then applies the syntax, absoluteness and
 * root tests in that order. The path helpers ignore a leading "|" mark, so marked and plain paths
 * are judged alike.
 */
#include "installer/DestinationRules.h"

#include "core/PathKey.h"
#include "core/Version.h"

namespace sea {

namespace {

constexpr char kForbiddenCharacters[] = "/\"<>|*?:;";
constexpr char kPathWhiteSpace[] = " \t\r\n";

bool IsAsciiLetter(unsigned c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

lk::String WithoutTrailingBackslashes(const lk::String& path) {
  lk::String out(path);
  while (out.EndsWith('\\')) out.RemoveLast(1);
  return out;
}

bool SyntaxIsValid(const lk::String& path) {
  lk::String body(path);
  if (body.Length() >= 2 && body.BeginsWith('"') && body.EndsWith('"')) {
    body.RemoveLast(1);
    body.RemoveFirst(1);
  }
  if (body.BeginsWith('|')) body.RemoveFirst(1);
  // A drive prefix is the one place where a colon may stand.
  bool hasDrive = false;
  if (body.Length() >= 2 && body.At(1) == ':') {
    if (!IsAsciiLetter(body.At(0))) return false;
    body.RemoveFirst(2);
    hasDrive = true;
  }
  // The quotes, mark and drive colon accepted above are already removed, so any that remain are
  // misplaced.
  if (body.FindFirstOf(kForbiddenCharacters) >= 0) return false;
  // Only a network path opens with a double backslash, and only there.
  const int32_t doubled = body.Find("\\\\");
  // The second search starts at 1 and so catches a third leading backslash as well as a later
  // pair: \\server\share passes, while \\\server, C:\\a and C:\a\\b are refused.
  if (doubled > 0 || (doubled == 0 && (hasDrive || body.Find("\\\\", 1) >= 0))) return false;
  return true;
}

// The "|" of a marked Unicode path is its form of storage, not part of it.
lk::String Unmarked(const lk::String& path) {
  lk::String out(path);
  if (out.BeginsWith('|')) out.RemoveFirst(1);
  return out;
}

bool IsAbsolute(const lk::String& marked) {
  const lk::String path = Unmarked(marked);
  if (path.Length() >= 3 && IsAsciiLetter(path.At(0)) && path.At(1) == ':' && path.At(2) == '\\') return true;
  return IsUncPath(path);
}

}  // namespace

bool RegistryDestinationPath(const lk::String& defaultDir, lk::String& valuePath) {
  // The backslash is part of the prefix, so a bare root name without a key does not match and
  // valuePath stays untouched.
  if (!defaultDir.BeginsWith("HKLM\\") && !defaultDir.BeginsWith("HKCU\\")) return false;
  valuePath = "\\";
  valuePath.Append(defaultDir);
  return true;
}

DestinationFault CheckDestinationPath(lk::String& path) {
  path.Trim(kPathWhiteSpace);
  if (path.IsEmpty()) return DestinationFault::kEmpty;
  if (!SyntaxIsValid(path) || !IsAbsolute(path)) return DestinationFault::kInvalid;
  if (Unmarked(path).Length() < 4) return DestinationFault::kDriveRoot;
  return DestinationFault::kNone;
}

char DriveLetterOf(const lk::String& marked) {
  const lk::String path = Unmarked(marked);
  if (path.Length() >= 2 && IsAsciiLetter(path.At(0)) && path.At(1) == ':') return static_cast<char>(path.At(0));
  return 0;
}

bool IsUncPath(const lk::String& path) { return Unmarked(path).BeginsWith("\\\\"); }

bool IsSameFolder(const lk::String& a, const lk::String& b) {
  return lk::SamePath(WithoutTrailingBackslashes(a), WithoutTrailingBackslashes(b));
}

InstallOutcome OutcomeOf(bool found, const lk::String& previousVersion, const lk::String& version) {
  if (!found) return InstallOutcome::kFirst;
  // Without both versions there is nothing to order, so an installation that was found counts as a
  // reinstall.
  if (previousVersion.IsEmpty() || version.IsEmpty()) return InstallOutcome::kReinstall;
  const int order = lk::CompareVersions(previousVersion, version);
  if (order < 0) return InstallOutcome::kUpgrade;
  if (order > 0) return InstallOutcome::kDowngrade;
  return InstallOutcome::kReinstall;
}

bool MustUninstallEarlier(const lk::String& previousVersion, const lk::String& mustUninstallBelow) {
  // With no limit set, every earlier version must go. Otherwise the limit is exclusive: with a
  // limit of 2.0, version 1.9 must be uninstalled and 2.0 may stay.
  if (mustUninstallBelow.IsEmpty()) return true;
  return lk::CompareVersions(previousVersion, mustUninstallBelow) < 0;
}

}  // namespace sea

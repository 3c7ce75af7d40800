/*
 * Reads the attributes of each prefix of a path below a base, outermost first, until a reparse
 * point or a missing part settles the answer.
 */
#include "installer/win/ReparsePoints.h"

#include "core/win/FileSystem.h"
#include "core/win/Privileges.h"
#include "core/win/WinApi.h"

namespace sea::win {

bool RefusesLinks() {
  static const bool elevated = lk::win::IsUserAdmin(false);
  return elevated;
}

bool CrossesReparsePoint(const lk::String& base, const lk::String& path) {
  lk::String root = base;
  while (root.Length() > 3 && root.EndsWith('\\')) root.RemoveLast(1);
  if (root.IsEmpty() || path.Length() <= root.Length() || !path.BeginsWith(root.c_str(), true)) return false;
  // Keeps C:\App from matching C:\Apple\x.
  if (path.c_str()[root.Length()] != '\\' && !root.EndsWith('\\')) return false;
  // Every prefix that ends at a separator, then the whole path.
  for (int32_t at = root.Length() + 1; at <= path.Length(); ++at) {
    if (at < path.Length() && path.c_str()[at] != '\\') continue;
    // For base C:\A and path C:\A\b\c the parts are C:\A\b and C:\A\b\c.
    const lk::String part(path.c_str(), at);
    const int32_t attributes = lk::ReadAttributes(part);
    if (attributes < 0) return false;  // nothing further exists
    if ((static_cast<uint32_t>(attributes) & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return true;
  }
  return false;
}

}  // namespace sea::win

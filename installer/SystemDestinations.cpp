/*
 * Compares a destination with a list of folders as text, after Comparable has brought both sides
 * to one form; the first match in list order wins.
 */
#include "installer/SystemDestinations.h"

#include "core/MarkedText.h"

namespace sea {
namespace {

// One form for comparing: plain UTF-8, "/" as "\", no trailing separators.
lk::String Comparable(const lk::String& path) {
  lk::String text = lk::MarkedToUtf8(path);
  // Slashes are converted first so that the trim sees them; it stops at three characters to keep
  // "C:\" whole.
  text.ReplaceByte('/', '\\');
  while (text.Length() > 3 && text.EndsWith('\\')) text.RemoveLast(1);
  return text;
}

}  // namespace

int FindRefusedDestination(const lk::String& path, const std::vector<RefusedFolder>& refused) {
  const lk::String candidate = Comparable(path);
  for (size_t i = 0; i < refused.size(); ++i) {
    if (refused[i].Path.IsEmpty()) continue;
    const lk::String folder = Comparable(refused[i].Path);
    if (candidate.EqualsIgnoreCase(folder.c_str())) return static_cast<int>(i);
    // The separator test keeps "C:\Windows2" apart from "C:\Windows", while "C:\Windows\Temp" has
    // its backslash at index 10, the folder's length.
    if (refused[i].Below && candidate.Length() > folder.Length() + 1 &&
        candidate.BeginsWith(folder.c_str(), true) && candidate.c_str()[folder.Length()] == '\\')
      return static_cast<int>(i);
  }
  return -1;
}

}  // namespace sea

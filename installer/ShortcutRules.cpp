/*
 * Applies text rules to link names, working folders, arguments and text file names, using only the
 * strings passed in.
 */
#include "installer/ShortcutRules.h"

namespace sea {

lk::String LinkFileName(const lk::String& path) {
  constexpr uint32_t kIgnoreCase = 0x1;
  if (path.Find(".LNK", 0, kIgnoreCase) >= 0) return path;
  return path + ".LNK";
}

lk::String LinkWorkingFolder(const lk::String& folder) {
  lk::String result = folder;
  result.Trim();
  result.RemoveLastByte('\\');
  // "C:\" has just lost its backslash; a bare "C:" would mean the current folder of that drive,
  // not its root.
  if (result.Length() == 2 && result[1] == ':') result.AppendChar('\\');
  return result;
}

bool TakeTargetFromArguments(lk::String& arguments, lk::String& target) {
  if (!arguments.BeginsWith("~\"")) return false;
  lk::String program;
  int32_t i = 2;
  bool closed = false;
  while (i < arguments.Length()) {
    const char c = arguments[i];
    if (c == '"') {
      if (arguments[i + 1] == '"') {
        program.AppendChar('"');
        i += 2;
        continue;
      }
      closed = true;
      ++i;
      break;
    }
    program.AppendChar(c);
    ++i;
  }
  // Neither parameter has been written yet, so an unclosed quote leaves both as they were.
  if (!closed) return false;
  lk::String rest(arguments.c_str() + i, arguments.Length() - i);
  rest.Trim(" \t\r\n");
  target = program;
  arguments = rest;
  return true;
}

lk::String TextFileName(const char* stem, int n, bool last) {
  // Only a first file that is also the last goes unnumbered; of two, the first becomes
  // "readme1.txt".
  if (n == 1 && last) return lk::String::Formatted("%s.txt", stem);
  return lk::String::Formatted("%s%d.txt", stem, n);
}

}  // namespace sea

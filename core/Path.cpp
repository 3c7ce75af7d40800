#include "core/Path.h"

#include "core/MarkedText.h"

namespace lk {

namespace {

// A path split into its marker and the text after it, so that the helpers
// work on the bare text and put the marker back on their results.
struct BarePath {
  bool marked = false;
  String text;
};

BarePath Bare(const String& path) {
  BarePath bare;
  bare.marked = IsMarkedText(path);
  if (bare.marked)
    bare.text = String(path.c_str() + 1, path.Length() - 1);
  else
    bare.text = path;
  return bare;
}

String Dressed(bool marked, const String& text) {
  if (!marked || text.IsEmpty()) return text;
  String out(&kUnicodeMarker, 1);
  out.Append(text);
  return out;
}

// Brings two paths to one form: both bare, and marked when either was.
bool BareTogether(const String& a, const String& b, String& bareA, String& bareB) {
  bool marked = IsMarkedText(a) || IsMarkedText(b);
  BarePath pa = Bare(marked ? ToMarkedUtf8(a) : a);
  BarePath pb = Bare(marked ? ToMarkedUtf8(b) : b);
  bareA = pa.text;
  bareB = pb.text;
  return marked;
}

bool HasDrive(const String& text) { return IsLetter(text.At(0)) && text.At(1) == ':'; }

// The length of the drive part: "C:" or the "\\server\share" of a network
// path; 0 when there is none.
int32_t DrivePartLength(const String& text) {
  if (HasDrive(text)) return 2;
  if (text.At(0) == '\\' && text.At(1) == '\\') {
    int32_t server = text.FindByte('\\', 2);
    if (server < 0) return text.Length();
    int32_t share = text.FindByte('\\', server + 1);
    return share < 0 ? text.Length() : share;
  }
  return 0;
}

// Index where the name part begins.
int32_t NameStart(const String& text) {
  int32_t slash = text.FindByteReverse('\\');
  if (slash >= 0) return slash + 1;
  return HasDrive(text) ? 2 : 0;
}

String FolderOfBare(const String& text) {
  int32_t slash = text.FindByteReverse('\\');
  if (slash < 0) return HasDrive(text) ? String(text.c_str(), 2) : String();
  // The root backslash stays: "C:\a" lives in "C:\", "\a" in "\".
  bool root = slash == 0 || (slash == 2 && HasDrive(text));
  return String(text.c_str(), root ? slash + 1 : slash);
}

String JoinBare(const String& folder, const String& name) {
  if (name.BeginsWith('\\')) {
    String out(folder.c_str(), DrivePartLength(folder));
    out.Append(name);
    return out;
  }
  String out = folder;
  if (!folder.IsEmpty() && !folder.EndsWith(':') && !folder.EndsWith('\\')) out.AppendChar('\\');
  out.Append(name);
  return out;
}

// The dot that starts the extension of the name part, or -1.
int32_t ExtensionDot(const String& text) {
  int32_t dot = text.FindByteReverse('.');
  return dot >= NameStart(text) ? dot : -1;
}

}  // namespace

String JoinPath(const String& folder, const String& name) {
  String bareFolder, bareName;
  bool marked = BareTogether(folder, name, bareFolder, bareName);
  return Dressed(marked, JoinBare(bareFolder, bareName));
}

String FolderPart(const String& path) {
  BarePath bare = Bare(path);
  return Dressed(bare.marked, FolderOfBare(bare.text));
}

String NamePart(const String& path) {
  BarePath bare = Bare(path);
  int32_t start = NameStart(bare.text);
  return Dressed(bare.marked, String(bare.text.c_str() + start, bare.text.Length() - start));
}

bool SplitPath(const String& path, String& folder, String& name) {
  BarePath bare = Bare(path);
  int32_t start = NameStart(bare.text);
  if (start >= bare.text.Length()) return false;
  folder = Dressed(bare.marked, FolderOfBare(bare.text));
  name = Dressed(bare.marked, String(bare.text.c_str() + start, bare.text.Length() - start));
  return true;
}

String Extension(const String& path) {
  BarePath bare = Bare(path);
  int32_t dot = ExtensionDot(bare.text);
  if (dot < 0) return String();
  return Dressed(bare.marked, String(bare.text.c_str() + dot + 1, bare.text.Length() - dot - 1));
}

String ChangeExtension(const String& path, const String& extension) {
  String barePath, bareExtension;
  bool marked = BareTogether(path, extension, barePath, bareExtension);
  int32_t dot = ExtensionDot(barePath);
  if (dot >= 0) barePath.TruncateAt(dot);
  if (!bareExtension.IsEmpty()) {
    if (!bareExtension.BeginsWith('.')) barePath.AppendChar('.');
    barePath.Append(bareExtension);
  }
  return Dressed(marked, barePath);
}

String RemoveExtension(const String& path) { return ChangeExtension(path, String()); }

bool IsAbsolutePath(const String& path) {
  BarePath bare = Bare(path);
  const String& t = bare.text;
  if (t.At(0) == '\\' && t.At(1) == '\\') return true;
  return HasDrive(t) && t.At(2) == '\\';
}

char DriveLetter(const String& path, char defaultLetter) {
  BarePath bare = Bare(path);
  if (!HasDrive(bare.text)) return defaultLetter;
  return static_cast<char>(ToUpperAscii(bare.text.At(0)));
}

String ResolvePath(const String& relative, const String& base) {
  if (relative.IsEmpty()) return base;
  if (base.IsEmpty() || IsAbsolutePath(relative)) return relative;
  String rel, folder;
  bool marked = BareTogether(relative, base, rel, folder);
  if (HasDrive(rel)) {
    // "D:name" means the current folder of drive D; only the base's drive
    // has a known folder.
    if (!HasDrive(folder) || ToUpperAscii(rel.At(0)) != ToUpperAscii(folder.At(0)))
      return relative;
    rel.RemoveFirst(2);
  }
  if (rel.BeginsWith('\\')) return Dressed(marked, JoinBare(folder, rel));
  while (rel.BeginsWith("..\\")) {
    rel.RemoveFirst(3);
    // The root stays: going above it is where Windows stops too.
    int32_t root = DrivePartLength(folder);
    if (folder.Length() > root + 1) {
      folder.RemoveLastByte('\\');
      folder = FolderOfBare(folder);
    }
  }
  return Dressed(marked, JoinBare(folder, rel));
}

String NumberName(const String& path, int32_t number) {
  BarePath bare = Bare(path);
  String& t = bare.text;
  int32_t dot = ExtensionDot(t);
  int32_t stemEnd = dot >= 0 ? dot : t.Length();
  String extension(t.c_str() + stemEnd, t.Length() - stemEnd);
  t.TruncateAt(stemEnd);
  // An existing " (digits)" suffix is replaced instead of growing a second.
  if (t.EndsWith(')')) {
    int32_t i = t.Length() - 2;
    while (i >= 0 && IsDigit(t.At(i))) --i;
    if (i >= 1 && i < t.Length() - 2 && t.At(i) == '(' && t.At(i - 1) == ' ' && i - 1 >= NameStart(t))
      t.TruncateAt(i - 1);
  }
  t.AppendFormat(" (%d)", number);
  t.Append(extension);
  return Dressed(bare.marked, t);
}

bool IsValidFileName(const String& name, uint32_t flags) {
  String t = name;
  if (flags & kNameTrim) t.Trim();
  if (t.Length() >= 2 && t.BeginsWith('"') && t.EndsWith('"')) {
    t.RemoveFirst(1);
    t.RemoveLast(1);
  }
  t.RemoveFirstByte(static_cast<uint8_t>(kUnicodeMarker));
  if (t.IsEmpty()) return false;
  const char* forbidden = (flags & kNameAllowWildcards) ? "/\"<>|:;"
                          : (flags & kNameAllowStar)    ? "/\"<>|?:;"
                                                        : "/\"<>|*?:;";
  for (int32_t i = 1; i + 1 < t.Length(); ++i)
    if (t.At(i) == '\\' && t.At(i + 1) == '\\') return false;
  int32_t start = HasDrive(t) ? 2 : 0;
  return t.FindFirstOf(forbidden, start) < 0;
}

}  // namespace lk

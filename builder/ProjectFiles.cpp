/*
 * Turns each [[file]] table into archive entries in two stages. The keys first fill one
 * ProjectFile that serves as a template; then the source is expanded into pairs of disk path and
 * stored name, and the template is copied once per pair. A source that cannot be expanded is
 * reported and adds no entries, while the remaining tables are still read. Directory access during
 * expansion uses error codes, so that problems become messages at the table's 'source' key.
 */
#include "builder/ProjectFiles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "builder/EntryChecks.h"
#include "installer/ArchiveRecord.h"

namespace builder {
namespace fs = std::filesystem;

namespace {

struct FileType {
  const char* Name;
  uint32_t Type;
};

// Choice returns an index into this table, so the names offered to it must keep this order. The
// first entry is the default type.
constexpr FileType kFileTypes[] = {
    {"plain", sea::kEntryPlainFile},       {"shared", sea::kEntrySharedFile},
    {"font", sea::kEntryFont},             {"startup", sea::kEntryStartupProgram},
    {"system", sea::kEntrySystemFile},     {"com", sea::kEntryComServer},
    {"typelib", sea::kEntryTypeLibrary},   {"versioned", sea::kEntryVersionedFile},
    {"driver", sea::kEntryDriverPackage},  {"msi", sea::kEntryMsiPackage},
    {"applet", sea::kEntryControlPanelApplet},
};

struct Attribute {
  const char* Name;
  uint32_t Bit;
};

// The attribute bits the engine passes on (read-only, hidden, system,
// archive, temporary, offline).
constexpr Attribute kAttributes[] = {{"readonly", 0x1}, {"hidden", 0x2},     {"system", 0x4},
                                     {"archive", 0x20}, {"temporary", 0x100}, {"offline", 0x1000}};

// Stored names use backslashes on every platform: docs/a.txt becomes docs\a.txt.
std::string ToStoredName(const fs::path& relative) {
  std::string name = relative.generic_string();
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

bool HasWildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

// What a link that leads nowhere points to, for the message.
std::string DanglingLinkProblem(const std::string& shown, const fs::path& link) {
  std::error_code ec;
  const fs::path target = fs::read_symlink(link, ec);
  return "source '" + shown + "' is a link to '" + target.string() + "', which does not exist";
}

// Adds one file found in a folder or by a wildcard; false with the problem
// for a name the installer could not carry or a link that leads nowhere.
bool AddFound(const fs::directory_entry& entry, const std::string& stored,
              std::vector<std::pair<std::string, std::string>>& out, std::string& problem) {
  std::error_code ec;
  // The link test comes first because a dangling link is not a regular file either, and the test
  // below would skip it without a message.
  if (entry.is_symlink(ec) && !fs::exists(entry.path(), ec)) {
    problem = DanglingLinkProblem(entry.path().string(), entry.path());
    return false;
  }
  // Folders and other special entries are passed over, not refused. Links are followed here, so a
  // link to a file counts as a file.
  if (!entry.is_regular_file(ec)) return true;
  if (!IsValidUtf8(entry.path().filename().string())) {
    problem = "the name of source file '" + entry.path().string() + "' is not valid UTF-8";
    return false;
  }
  out.emplace_back(entry.path().string(), stored);
  return true;
}

std::string FolderProblem(const fs::path& folder, const std::error_code& ec) {
  return "cannot read folder '" + folder.string() + "': " + ec.message();
}

// Expands a source into (disk path, stored name) pairs, sorted by name so
// that the archive order never depends on the order of directory listings.
bool ExpandSource(const std::string& base, const std::string& source, const std::string& name, bool named, bool recursive,
                  std::vector<std::pair<std::string, std::string>>& out, std::string& problem) {
  fs::path full = fs::path(source).is_absolute() ? fs::path(source) : fs::path(base) / source;
  full = full.lexically_normal();
  // A trailing slash leaves this empty. An unnamed folder "docs" is therefore stored under docs\,
  // but the contents of "docs/" go in without a prefix.
  std::string leaf = full.filename().string();
  std::error_code ec;
  // Wildcards are accepted in the last path part only, and subfolders are not searched whatever
  // `recursive` says. The name, if given, acts as a folder: "*.dll" named "lib" stores lib\a.dll.
  if (HasWildcard(leaf)) {
    fs::path folder = full.parent_path();
    // A wildcard without a folder part matches in the project's own folder.
    if (folder.empty()) folder = ".";
    if (HasWildcard(folder.string()) || !fs::is_directory(folder, ec)) {
      problem = "source folder '" + folder.string() + "' not found";
      return false;
    }
    std::string prefix = name.empty() ? "" : name + "\\";
    fs::directory_iterator it(folder, ec);
    // The error code is tested before the iterator, since a failed increment also turns it into
    // the end iterator and would look like a finished listing.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      if (!WildcardMatch(leaf.c_str(), it->path().filename().string().c_str())) continue;
      if (!AddFound(*it, prefix + it->path().filename().string(), out, problem)) return false;
    }
    if (ec) {
      problem = FolderProblem(folder, ec);
      return false;
    }
    if (out.empty()) {
      problem = "no file matches '" + source + "'";
      return false;
    }
  } else if (fs::is_directory(full, ec)) {
    // `named` separates a missing name from an empty one: without the key the folder's own name is
    // the prefix, while name = "" stores the contents with no prefix.
    std::string prefix = named ? name : leaf;
    if (!prefix.empty()) prefix += "\\";
    auto add = [&](const fs::directory_entry& entry) {
      return AddFound(entry, prefix + ToStoredName(entry.path().lexically_relative(full)), out, problem);
    };
    // Walked with error codes: an unreadable subfolder is reported, it
    // must not end the builder.
    fs::path failed = full;
    if (recursive) {
      fs::recursive_directory_iterator it(full, ec);
      for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!add(*it)) return false;
        // Remembers the last entry visited. If that is a folder that cannot be opened, the next
        // increment fails and the message names it instead of the top folder.
        failed = it->path();
      }
    } else {
      fs::directory_iterator it(full, ec);
      for (; !ec && it != fs::directory_iterator(); it.increment(ec))
        if (!add(*it)) return false;
    }
    if (ec) {
      problem = FolderProblem(failed, ec);
      return false;
    }
    if (out.empty()) {
      problem = "source folder '" + source + "' holds no file";
      return false;
    }
  } else if (fs::is_regular_file(full, ec)) {
    // A file name that is not UTF-8 is acceptable when a non-empty 'name' replaces it, because
    // only the stored name goes into the entry's Name.
    if (!IsValidUtf8(leaf) && !(named && !name.empty())) {
      problem = "the name of source file '" + full.string() + "' is not valid UTF-8";
      return false;
    }
    out.emplace_back(full.string(), named && !name.empty() ? name : leaf);
    return true;
  } else if (fs::is_symlink(fs::symlink_status(full, ec))) {
    problem = DanglingLinkProblem(source, full);
    return false;
  } else {
    problem = "source file '" + source + "' not found";
    return false;
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  return true;
}

}  // namespace

// Compares byte by byte and recurses on the remainder. Since '?' takes one byte, a character that
// UTF-8 encodes in two bytes needs two of them.
bool WildcardMatch(const char* pattern, const char* name) {
  if (*pattern == '\0') return *name == '\0';
  if (*pattern == '*') {
    // The star tries each remaining tail, the empty one included. For "*.txt" and "a.txt", the
    // tail "a.txt" fails and ".txt" then matches.
    for (const char* rest = name;; ++rest) {
      if (WildcardMatch(pattern + 1, rest)) return true;
      if (*rest == '\0') return false;
    }
  }
  if (*name == '\0') return false;
  // The casts matter because tolower is undefined for negative char values, which bytes above 127
  // can be.
  if (*pattern != '?' && std::tolower(static_cast<unsigned char>(*pattern)) != std::tolower(static_cast<unsigned char>(*name))) {
    return false;
  }
  return WildcardMatch(pattern + 1, name + 1);
}

bool IsDeletionDate(const std::string& text) {
  int y, mo, d, h = 0, mi = 0, s = 0;
  char tail = 0;
  // The final %c catches text after the seconds by making the count 7. A time cut short gives 4 or
  // 5 and is refused too.
  int fields = std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail);
  if (fields != 3 && fields != 6) return false;
  // The exact length refuses unpadded forms such as "2024-1-5", which also scans as three fields
  // but has 8 characters.
  if (text.size() != (fields == 3 ? 10u : 19u)) return false;
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked before it indexes kDays. February allows 29 here, and the leap year test
  // then decides: 2000 passes, 1900 does not.
  if (y < 1601 || mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1]) return false;
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (mo == 2 && d == 29 && !leap) return false;
  return h <= 23 && mi <= 59 && s <= 59;
}

void ReadFileEntries(TomlReader& root, Project& project) {
  std::vector<const toml::table*> tables = root.TableArray("file");
  for (const toml::table* table : tables) {
    TomlReader row(table, "[[file]]", root.File(), root.Report());
    ProjectFile file;
    file.Line = row.Line();
    std::string source = row.RequiredString("source");
    bool named = row.Has("name");
    std::string name = row.String("name");
    std::replace(name.begin(), name.end(), '/', '\\');
    bool recursive = row.Bool("recursive", true);

    std::vector<const char*> typeNames;
    for (const FileType& type : kFileTypes) typeNames.push_back(type.Name);
    file.Type = kFileTypes[row.Choice("type", 0, typeNames)].Type;

    static const std::vector<const char*> kOverwrite = {"always", "never", "if_exists", "if_missing", "if_not_newer"};
    uint32_t overwrite = static_cast<uint32_t>(row.Choice("overwrite", 0, kOverwrite));
    // The index of the overwrite rule is stored from bit 2 upwards, so "if_missing" (3) adds 12.
    // The order of kOverwrite is thus part of the stored format.
    file.Flags |= overwrite << 2;
    if (row.Bool("desktop_shortcut", false)) file.Flags |= sea::kEntryDesktopShortcut;
    if (row.Bool("start_menu_shortcut", false)) file.Flags |= sea::kEntryStartMenuShortcut;
    if (row.Bool("permanent", false)) file.Flags |= sea::kEntryPermanent;
    if (row.Bool("in_uninstall_folder", false)) file.Flags |= sea::kEntryInUninstallFolder;
    if (row.Bool("remove_msi_at_uninstall", false)) file.Flags |= sea::kEntryMsiRemoveAtUninstall;

    file.Destination = row.String("destination");
    file.Icon = row.String("icon");
    file.Arguments = row.String("arguments");
    file.WorkingDir = row.String("working_dir");
    file.UiLevel = static_cast<uint32_t>(row.Int("ui_level", 0, 0, 0xFFFFFFFFll));
    std::string version = row.String("version");
    std::string shortcutName = row.String("shortcut_name");
    std::string fontName = row.String("font_name");
    // Text1 serves several purposes depending on the type: a version, a font name or a shortcut
    // name. The range test relies on the four versioned types having adjacent numbers.
    if (file.Type >= sea::kEntrySystemFile && file.Type <= sea::kEntryVersionedFile) {
      file.Text1 = version;
    } else if (file.Type == sea::kEntryFont) {
      file.Text1 = fontName;
      if (fontName.empty() && row.Has("font_name") == false) row.Error("source", "[[file]] of type 'font' needs 'font_name'");
    } else {
      file.Text1 = shortcutName;
    }
    if (!version.empty() && !(file.Type >= sea::kEntrySystemFile && file.Type <= sea::kEntryVersionedFile)) {
      row.Error("version", "'version' in [[file]] needs the type 'system', 'com', 'typelib' or 'versioned'");
    }
    // Shared files carry no text, so a shortcut_name given for one is dropped.
    if (file.Type == sea::kEntryFont || file.Type == sea::kEntrySharedFile) file.Text1 = file.Type == sea::kEntryFont ? fontName : "";

    std::vector<std::string> attributes = row.StringList("attributes");
    // Without the key the attributes ProjectFile starts with remain; an empty list sets them to 0.
    // "readonly" with "hidden" gives 0x1 | 0x2 = 0x3.
    if (row.Has("attributes")) {
      file.Attributes = 0;
      for (const std::string& attribute : attributes) {
        auto found = std::find_if(std::begin(kAttributes), std::end(kAttributes),
                                  [&](const Attribute& a) { return attribute == a.Name; });
        if (found == std::end(kAttributes)) {
          row.Error("attributes", "unknown attribute '" + attribute +
                                      "'; expected readonly, hidden, system, archive, temporary or offline");
        } else {
          file.Attributes |= found->Bit;
        }
      }
    }
    row.ReportUnknown();
    // An empty source joined to the base folder would name that folder itself and pull in the
    // whole project. Unknown keys have already been reported by now.
    if (source.empty()) continue;

    std::vector<std::pair<std::string, std::string>> found;
    std::string problem;
    if (!ExpandSource(project.BaseDir, source, name, named, recursive, found, problem)) {
      row.Error("source", problem);
      continue;
    }
    // Entries from one table share its line and options and differ only in path and stored name.
    for (const auto& [path, stored] : found) {
      ProjectFile one = file;
      one.SourcePath = path;
      one.Name = stored;
      project.Files.push_back(one);
    }
  }
}

}  // namespace builder

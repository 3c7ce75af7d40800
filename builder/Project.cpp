/*
 * Turns a TOML project text into a filled Project and sends the problems it finds to the
 * Diagnostics object. ReadProject loads the file and hands its text to ReadProjectText, which sets
 * the defaults, parses the text and passes one TomlReader per table to the helper for that table.
 * The helpers share the Project they fill and go on after most errors, so one run can show several
 * problems. Order matters: option defaults come before ReadOptions, checks that span tables come
 * after the tables they compare, and the search for unknown keys follows the reads.
 */
#include "builder/Project.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "builder/EntryChecks.h"
#include "builder/ExcludedSystems.h"
#include "builder/Messages.h"
#include "builder/OptionWarnings.h"
#include "builder/ProjectFiles.h"
#include "builder/ProjectNotifications.h"
#include "builder/TomlReader.h"
#include "builder/UnbuiltFeatures.h"
#include "installer/OptionBits.h"

namespace builder {
namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are on disk, with no line-end translation on Windows, which
// pictures and icons need. An empty file counts as a success and gives an empty `out`; false means
// that the file could not be opened.
bool ReadWholeFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  out = buffer.str();
  return true;
}

// Relative paths count from the project's folder, not from the working folder. The clean-up is
// purely textual and follows no links: with BaseDir "setup", the path "../art/./a.bmp" becomes
// "art/a.bmp".
std::string Resolve(const Project& project, const std::string& path) {
  fs::path p(path);
  if (p.is_absolute()) return p.lexically_normal().string();
  return (fs::path(project.BaseDir) / p).lexically_normal().string();
}

// Reads a file named in the project; reports it at the key's line.
bool ReadNamedFile(TomlReader& table, const char* key, const Project& project, const std::string& name,
                   std::string& out) {
  std::string path = Resolve(project, name);
  // The regular-file test comes first because some systems let a stream open a folder. The message
  // shows the name as the project spells it, not the resolved path.
  if (!fs::is_regular_file(path) || !ReadWholeFile(path, out)) {
    table.Error(key, "source file '" + name + "' not found");
    return false;
  }
  return true;
}

void ReadOptions(TomlReader& options, Project& project) {
  // Without an [options] table both option words keep the defaults that ReadProjectText stored,
  // and WarnAboutOptions does not run.
  if (!options.Present()) return;
  // The option table drives the reading, so a new row there becomes a project key without a change
  // here.
  for (int i = 0; i < sea::OptionBitCount(); ++i) {
    const sea::OptionBit& row = sea::OptionBitTable()[i];
    // An option the project leaves out must not touch its bit, which already holds the default.
    if (!options.Has(row.Name)) continue;
    bool on = options.Bool(row.Name, row.DefaultOn);
    if (row.Word == sea::OptionWord::Flags) {
      // The one is widened to 64 bits before the shift, because a plain int could not reach the
      // upper half of ProductFlags. Bit 3 gives mask 8: "on" sets that bit, "off" clears it, and
      // the other bits stay.
      uint64_t mask = uint64_t{1} << row.Bit;
      project.ProductFlags = on ? (project.ProductFlags | mask) : (project.ProductFlags & ~mask);
    } else {
      uint32_t mask = uint32_t{1} << row.Bit;
      project.ProductFlags2 = on ? (project.ProductFlags2 | mask) : (project.ProductFlags2 & ~mask);
    }
  }
  // ReportUnknown gets no list of valid keys, so it has to follow the reads that show which keys
  // are known. The same order holds in the other helpers.
  options.ReportUnknown("option");
  WarnAboutOptions(options, project);
}

void ReadProduct(TomlReader& product, Project& project) {
  project.Name = product.RequiredString("name");
  project.Version = product.String("version");
  project.Publisher = product.String("publisher");
  project.Description = product.String("description");
  project.DefaultDir = product.String("default_dir");
  project.SharedPath = product.String("shared_dir");
  project.SharedInAppData = product.Bool("shared_in_app_data", false);
  project.StartMenu = product.String("start_menu");
  project.ProductRegistry = product.String("registry_key");
  project.UninstallSubdir = product.String("uninstall_subdir", "Uninstall");
  project.UninstallerName = product.String("uninstaller_name", "Uninstall.exe");
  project.UninstallKey = product.String("uninstall_key");
  project.LegacyDirValue = product.String("legacy_dir_value");
  project.MasterKey = product.String("master_key");
  project.MasterName = product.String("master_name");
  // Choice gives the position of the word in the list, and that position is the stored code: "any"
  // is 0, "64" is 1, "32" is 2. Reordering or inserting words here or in the other Choice lists
  // changes the stored values.
  project.Bitness = static_cast<uint8_t>(product.Choice("bitness", 0, {"any", "64", "32"}));
  project.ExcludedSystems = ReadExcludedSystems(product);
  project.ExternalArchive = product.Bool("external_archive", false);
  project.AdminRequirement = static_cast<uint8_t>(product.Choice("admin", 0, {"none", "required", "recommended"}));
  project.Automatic = static_cast<uint8_t>(product.Choice("automatic", 0, {"command_line", "on", "off"}));
  project.MinUpgradeVersion = product.String("min_upgrade_version");
  project.MustUninstallBelow = product.String("must_uninstall_below");
  project.Password = product.String("password");
  if (!project.Password.empty()) {
    // The password page takes at most 64 characters; a longer password could
    // never be typed.
    size_t characters = 0;
    // Counts UTF-8 characters rather than bytes by skipping continuation bytes, which have the
    // form 10xxxxxx. An "é" is C3 A9: C3 counts, A9 masked with C0 gives 80 and does not, so the
    // sum grows by one.
    for (unsigned char c : project.Password) characters += (c & 0xC0) != 0x80;
    if (characters > kMaxPasswordCharacters) {
      product.Error("password", "'password' in [product] must have at most " + std::to_string(kMaxPasswordCharacters) +
                                    " characters (the password page accepts no more)");
    }
    // Only a salted hash of the password goes into the installer, so it cannot
    // be read back; the hash still keeps out only those who do not know the
    // password, not those who patch the installer.
    product.Report().Warning(product.File(), product.KeyLine("password"),
                             "the password only gates the wizard: the installer's files can be extracted without it");
  }
  product.ReportUnknown();
}

// Where the current member value is passed as the fallback, the default lives in the initialisers
// of Project and needs changing only there.
void ReadAppearance(TomlReader& look, Project& project) {
  project.TaskbarText = look.String("taskbar_text");
  project.DisplayTitle = look.String("title");
  project.TitleSize = look.Float("title_size", project.TitleSize, 1, 500);
  project.TitleFont = look.String("title_font", project.TitleFont);
  project.TitleColor = look.Color("title_color", project.TitleColor);
  project.TitleShadow = static_cast<uint8_t>(look.Int("title_shadow", project.TitleShadow, 0, 255));
  project.TitlePosition = static_cast<uint8_t>(look.Int("title_position", 0, 0, 255));
  project.TopColor = look.Color("top_color", project.TopColor);
  project.BottomColor = look.Color("bottom_color", project.BottomColor);
  // The upper limit is a 64-bit literal, so the whole unsigned 32-bit range is accepted before the
  // cast.
  project.ProgressPosition = static_cast<uint32_t>(look.Int("progress_position", 0, 0, 0xFFFFFFFFll));
  project.StepDelay = static_cast<uint16_t>(look.Int("step_delay", 0, 0, 9999));
  project.ShortcutMode = static_cast<uint8_t>(look.Choice("shortcuts_for", 0, {"user", "all_users"}));
  std::string bitmap = look.String("bitmap");
  // BitmapData receives the bytes of the file, not its name. It stays empty when no bitmap is
  // named or the file is not found; the latter is reported as an error.
  if (!bitmap.empty()) ReadNamedFile(look, "bitmap", project, bitmap, project.BitmapData);
  project.BitmapSize = static_cast<int32_t>(look.Int("bitmap_size", 0, 0, 100));
  project.StretchMode = static_cast<int32_t>(look.Int("stretch_mode", 0, 0, 255));
  // The range starts at -1 so that "no transparent entry" can also be written out; 0 to 255 are
  // the entries an 8-bit palette can have.
  project.BitmapTransparentIndex = static_cast<int32_t>(look.Int("bitmap_transparent_index", -1, -1, 255));
  project.DialogImageFrame = static_cast<uint8_t>(look.Choice("dialog_image_frame", 0, {"none", "sunken", "thin"}));
  project.BannerText = look.String("banner_text");
  project.CopyrightText = look.String("copyright_text");
  project.CopyrightPos = static_cast<uint8_t>(look.Int("copyright_position", project.CopyrightText.empty() ? 0 : 1, 0, 255));
  project.CopyrightColor = look.Color("copyright_color", project.CopyrightColor);
  project.CopyrightSize = look.Float("copyright_size", project.CopyrightSize, 1, 500);
  project.CopyrightFont = look.String("copyright_font", project.CopyrightFont);
  project.DesktopFolderText = look.String("desktop_folder");
  std::string icon = look.String("desktop_folder_icon");
  if (!icon.empty()) ReadNamedFile(look, "desktop_folder_icon", project, icon, project.DesktopFolderIcon);
  icon = look.String("uninstaller_icon");
  if (!icon.empty()) ReadNamedFile(look, "uninstaller_icon", project, icon, project.UninstallerIcon);
  // PageSettings is filled by slot: 0 is the extra space, 2 the dialog style, and slot 1 is
  // reserved and keeps its 0.
  project.PageSettings[0] = static_cast<int32_t>(look.Int("extra_space", 0, 0, 0x7FFFFFFF));
  project.PageSettings[2] = static_cast<int32_t>(look.Int("dialog_style", 1, 0, 2));
  const char* variants[] = {"licence_page", "readme_page", "destination_page", "start_menu_page", "progress_page", "summary_page"};
  // The order of `variants` fixes the slots 3 to 8: "destination_page" has index 2 and lands in
  // slot 5. A seventh name would run past the nine slots of the array.
  for (int i = 0; i < 6; ++i) project.PageSettings[3 + i] = static_cast<int32_t>(look.Int(variants[i], 0, 0, 2));
  look.ReportUnknown();
}

void ReadTextFiles(TomlReader& texts, const char* key, const char* what, Project& project,
                   std::vector<std::string>& out) {
  std::vector<std::string> names = texts.StringList(key);
  // Too many names drop the whole list before a file is opened: 20 are read, 21 give one error and
  // no texts.
  if (static_cast<int>(names.size()) > kMaxTexts) {
    texts.Error(key, std::string("at most ") + std::to_string(kMaxTexts) + " " + what + " texts, not " +
                         std::to_string(names.size()));
    return;
  }
  for (const std::string& name : names) {
    std::string content;
    // A file that cannot be read is reported and left out, and the remaining files are still
    // tried. Unknown keys are left to the caller, because the licence and readme lists share one
    // reader.
    if (ReadNamedFile(texts, key, project, name, content)) out.push_back(content);
  }
}

void ReadBatches(TomlReader& batches, Project& project) {
  // The position of a key is its index in Project::Batches, so this order must match the one given
  // at that member.
  const char* keys[7] = {"pre_install", "post_install", "install_exit", "uninstall_before",
                         "uninstall_after", "upgrade", "reinstall"};
  for (int i = 0; i < 7; ++i) project.Batches[i] = batches.String(keys[i]);
  batches.ReportUnknown();
}

void ReadFinal(TomlReader& final, Project& project) {
  const char* keys[3] = {"open_file", "run_program", "open_second_file"};
  // Fills only slots 0 to 2 of FinalActions. The notification addresses are read from the same
  // table, so that call has to stay ahead of ReportUnknown.
  for (int i = 0; i < 3; ++i) project.FinalActions[i] = final.String(keys[i]);
  ReadNotificationAddresses(final, project);
  final.ReportUnknown();
}

// Tables that are lists of records share one count check.
bool CheckCount(TomlReader& root, const char* key, size_t count, int limit) {
  // The limit itself is still allowed: with 1000, a list of 1000 passes and 1001 fails. On false
  // the callers return at once, which leaves their list empty and the single records unchecked.
  if (static_cast<int>(count) <= limit) return true;
  root.Error(key, "at most " + std::to_string(limit) + " [[" + key + "]] records, not " + std::to_string(count));
  return false;
}

void ReadShortcuts(TomlReader& root, Project& project) {
  std::vector<const toml::table*> tables = root.TableArray("shortcut");
  if (!CheckCount(root, "shortcut", tables.size(), kMaxRecords)) return;
  for (const toml::table* table : tables) {
    // A reader of its own for every record ties messages and unknown keys to that record, while
    // file name and diagnostics come from the root reader.
    TomlReader row(table, "[[shortcut]]", root.File(), root.Report());
    ProjectShortcut s;
    s.Target = row.RequiredString("target");
    s.Name = row.String("name");
    s.Icon = row.String("icon");
    s.Arguments = row.String("arguments");
    s.WorkingDir = row.String("working_dir");
    s.Desktop = row.Bool("desktop", false);
    s.StartMenu = row.Bool("start_menu", false);
    s.Startup = row.Bool("startup", false);
    s.OtherFolder = row.String("folder");
    s.Show = static_cast<uint8_t>(row.Choice("show", 0, {"normal", "minimised", "maximised"}));
    s.Permanent = row.Bool("permanent", false);
    row.ReportUnknown();
    // The record is stored even if one of its keys was reported. That is acceptable because the
    // project counts only when no error was reported.
    project.Shortcuts.push_back(s);
  }
}

void ReadAssociations(TomlReader& root, Project& project) {
  std::vector<const toml::table*> tables = root.TableArray("association");
  if (!CheckCount(root, "association", tables.size(), kMaxRecords)) return;
  for (const toml::table* table : tables) {
    TomlReader row(table, "[[association]]", root.File(), root.Report());
    ProjectAssociation a;
    a.Extension = row.RequiredString("extension");
    a.Label = row.String("label");
    a.Description = row.String("description");
    a.Verb = row.String("verb", "open");
    a.VerbText = row.String("verb_text");
    a.Command = row.RequiredString("command");
    a.Language = row.String("language");
    a.Icon = row.String("icon");
    // Only bit 0 of Kind is used here. It is set unless the project says default_verb = false.
    a.Kind = row.Bool("default_verb", true) ? 1 : 0;
    row.ReportUnknown();
    project.Associations.push_back(a);
  }
}

void ReadUninstallValues(TomlReader& root, Project& project) {
  std::vector<const toml::table*> tables = root.TableArray("uninstall_value");
  if (!CheckCount(root, "uninstall_value", tables.size(), kMaxRecords)) return;
  for (const toml::table* table : tables) {
    TomlReader row(table, "[[uninstall_value]]", root.File(), root.Report());
    ProjectUninstallValue v;
    v.Name = row.RequiredString("name");
    // Stored kinds start at 1, one above the position in the list: "string" becomes 1 and "dword"
    // 2. A missing key gives 1, the same as the default of the record.
    v.Kind = static_cast<uint8_t>(row.Choice("kind", 0, {"string", "dword"}) + 1);
    v.Value = row.String("value");
    row.ReportUnknown();
    project.UninstallValues.push_back(v);
  }
}

void ReadCloseApps(TomlReader& root, Project& project) {
  std::vector<const toml::table*> tables = root.TableArray("close_app");
  if (!CheckCount(root, "close_app", tables.size(), kMaxRecords)) return;
  for (const toml::table* table : tables) {
    TomlReader row(table, "[[close_app]]", root.File(), root.Report());
    ProjectCloseApp c;
    c.WindowClass = row.String("window_class");
    c.WindowTitle = row.String("window_title");
    c.ProgramName = row.RequiredString("program");
    c.Mode = static_cast<uint8_t>(row.Choice("mode", 0, {"close", "quit", "ask"}));
    // Packs three switches into bits 0, 1 and 2. With none of them given the result is 1, the
    // installer only; uninstall = true alone gives 1 + 4 = 5, because "install" stays on unless it
    // is turned off.
    c.Flags = static_cast<uint8_t>((row.Bool("install", true) ? 1 : 0) | (row.Bool("keep_for_uninstall", false) ? 2 : 0) |
                                   (row.Bool("uninstall", false) ? 4 : 0));
    // At least one of the two window keys must be there to find the window. The error points at
    // "program", since both of the keys it is about are absent or empty.
    if (c.WindowClass.empty() && c.WindowTitle.empty()) row.Error("program", "[[close_app]] needs 'window_class' or 'window_title'");
    row.ReportUnknown();
    project.CloseApps.push_back(c);
  }
}

void ReadDeletions(TomlReader& root, Project& project) {
  std::vector<const toml::table*> tables = root.TableArray("delete");
  if (!CheckCount(root, "delete", tables.size(), kMaxDeletions)) return;
  for (const toml::table* table : tables) {
    TomlReader row(table, "[[delete]]", root.File(), root.Report());
    ProjectDeletion d;
    d.Path = row.RequiredString("path");
    // The order of the conditions matters to the checks below: 0 needs no value, 1 to 3 compare
    // dates and 4 to 6 compare sizes. "size_equal" gives 4 and therefore asks for a number. A new
    // condition must join its group, and the ranges must move with it.
    d.Kind = static_cast<uint8_t>(row.Choice("condition", 0, {"always", "modified_on", "modified_on_or_after", "modified_on_or_before",
                                                              "size_equal", "size_at_least", "size_at_most"}));
    d.Value = row.String("value");
    if (d.Kind >= 1 && d.Kind <= 3 && !IsDeletionDate(d.Value)) {
      row.Error("value", "'value' in [[delete]] must be a date \"YYYY-MM-DD\" or \"YYYY-MM-DD hh:mm:ss\"");
    }
    // Accepts decimal digits only, so "12kB" and "-5" are refused. The empty text needs its own
    // test, because a search for a non-digit finds nothing in it either.
    if (d.Kind >= 4 && (d.Value.empty() || d.Value.find_first_not_of("0123456789") != std::string::npos)) {
      row.Error("value", "'value' in [[delete]] must be a size in bytes");
    }
    // The bits are 1 for at_restart, 2 for restart_on_failure, 4 for install and 8 for uninstall.
    // The default is 4; at_restart and uninstall together give 1 + 4 + 8 = 13.
    d.Flags = static_cast<uint8_t>((row.Bool("at_restart", false) ? 1 : 0) | (row.Bool("restart_on_failure", false) ? 2 : 0) |
                                   (row.Bool("install", true) ? 4 : 0) | (row.Bool("uninstall", false) ? 8 : 0));
    row.ReportUnknown();
    project.Deletions.push_back(d);
  }
}

void ReadLanguages(TomlReader& root, Project& project) {
  // The built-in English goes in first so that it takes index 0, ahead of the languages from
  // files. It is removed again below when the project sets english = false.
  project.Languages.push_back(EnglishMessages());
  const toml::table* table = root.Table("languages");
  TomlReader languages(table, "[languages]", root.File(), root.Report());
  bool english = languages.Bool("english", true);
  if (!english) project.Languages.clear();
  for (const std::string& name : languages.StringList("files")) {
    std::string text;
    if (!ReadNamedFile(languages, "files", project, name, text)) continue;
    ProjectLanguage language;
    // Only a language that parses is added; its problems go to the shared diagnostics under the
    // resolved path of the file.
    if (ParseLanguageText(Resolve(project, name), text, language, root.Report())) {
      project.Languages.push_back(std::move(language));
    }
  }
  languages.ReportUnknown();
  // The count includes the built-in English, so with it switched on one file fewer fits under the
  // limit.
  if (static_cast<int>(project.Languages.size()) > kMaxLanguages) {
    languages.Error("files", "at most " + std::to_string(kMaxLanguages) + " languages, not " +
                                 std::to_string(project.Languages.size()));
  }
  // Reached with english = false and no language file that could be read and parsed.
  if (project.Languages.empty()) languages.Error("english", "[languages] leaves no language");

  // [messages] overrides single English texts, keyed by number.
  const toml::table* messages = root.Table("messages");
  // The overrides write to Languages[0], so an empty list has to stop here, not only a missing
  // table.
  if (messages == nullptr || project.Languages.empty()) return;
  TomlReader overrides(messages, "[messages]", root.File(), root.Report());
  // Walks the table itself instead of asking for fixed names, because the keys are numbers chosen
  // by the project. Unknown keys are thus caught in the loop.
  for (auto&& [key, node] : *messages) {
    (void)node;
    std::string name(key.str());
    char* end = nullptr;
    long number = std::strtol(name.c_str(), &end, 10);
    // The whole key must be a number: "12a" leaves `end` at the "a" and is refused. An empty key
    // would pass as 0 without its own test. A number too large for long comes back as the largest
    // long and fails the upper limit.
    if (name.empty() || *end != '\0' || number < 0 || number >= kMessageCount) {
      root.Report().Error(root.File(), static_cast<int>(key.source().begin.line),
                          "unknown message '" + name + "' in [messages]; expected a number 0 to " +
                              std::to_string(kMessageCount - 1));
      continue;
    }
    project.Languages[0].Messages[number] = overrides.String(name.c_str());
  }
}

void ReadBuild(TomlReader& build, Project& project) {
  // The fallback 0 lies below the smallest permitted size and means that the project names none;
  // ArchiveBlockSize then chooses by level. A size from the project must lie between 4096 bytes
  // and 64 MiB.
  int64_t block = build.Int("block_size", project.BlockSize, kMinBlockSize, kMaxBlockSize);
  project.BlockSize = static_cast<int32_t>(block);
  project.MaxLevel = build.Choice("level", 0, {"fast", "max"}) == 1;
  // The fallback -1 lies outside the accepted range, which keeps "not given" apart from a real
  // time stamp of 0.
  project.TimeStamp = build.Int("time_stamp", -1, 0, 0xFFFFFFFFll);
  build.ReportUnknown();
}

}  // namespace

Project ReadProjectText(const std::string& path, const std::string& text, Diagnostics& diagnostics) {
  Project project;
  project.ProjectPath = path;
  fs::path folder = fs::path(path).parent_path();
  // A bare file name such as "setup.toml" has no parent folder, so "." stands in and relative
  // sources are looked up in the working folder.
  project.BaseDir = folder.empty() ? std::string(".") : folder.string();
  // Both words must hold their defaults before ReadOptions runs, since it changes only the bits
  // the project names.
  project.ProductFlags = sea::DefaultProductFlags();
  project.ProductFlags2 = sea::DefaultProductFlags2();

  // Declared outside the try block because the readers below keep pointers into this table; it has
  // to outlive them.
  toml::table root;
  try {
    root = toml::parse(text, path);
  } catch (const toml::parse_error& error) {
    // After a syntax error there is no table to read, so the project goes back with only its paths
    // and defaults, and the error marks it as unusable.
    diagnostics.Error(path, static_cast<int>(error.source().begin.line), std::string(error.description()));
    return project;
  }

  TomlReader top(&root, "the project", path, diagnostics);
  TomlReader product(top.Table("product"), "[product]", path, diagnostics);
  if (!product.Present()) {
    diagnostics.Error(path, 1, "missing [product] table with at least 'name'");
  } else {
    ReadProduct(product, project);
  }
  TomlReader options(top.Table("options"), "[options]", path, diagnostics);
  ReadOptions(options, project);
  TomlReader look(top.Table("appearance"), "[appearance]", path, diagnostics);
  ReadAppearance(look, project);
  TomlReader texts(top.Table("texts"), "[texts]", path, diagnostics);
  ReadTextFiles(texts, "licence", "licence", project, project.Licences);
  ReadTextFiles(texts, "readme", "readme", project, project.Readmes);
  texts.ReportUnknown();
  TomlReader batches(top.Table("batches"), "[batches]", path, diagnostics);
  ReadBatches(batches, project);
  TomlReader final(top.Table("final"), "[final]", path, diagnostics);
  ReadFinal(final, project);
  TomlReader crash(top.Table("crash_report"), "[crash_report]", path, diagnostics);
  ReadCrashReport(crash, project);

  TomlReader registry(top.Table("registry"), "[registry]", path, diagnostics);
  project.RegistryText = registry.String("text");
  // Inline text and file may both be given. The file's content is appended to the text with
  // nothing put between them.
  if (std::string file = registry.String("file"); !file.empty()) {
    std::string content;
    if (ReadNamedFile(registry, "file", project, file, content)) project.RegistryText += content;
  }
  registry.ReportUnknown();

  TomlReader firewall(top.Table("firewall"), "[firewall]", path, diagnostics);
  project.FirewallText = firewall.String("text");
  firewall.ReportUnknown();

  TomlReader rootShortcut(top.Table("root_shortcut"), "[root_shortcut]", path, diagnostics);
  project.RootShortcutTarget = rootShortcut.String("target");
  project.RootShortcutName = rootShortcut.String("name");
  rootShortcut.ReportUnknown();

  // These helpers take the top reader, because their records are arrays of tables at the root of
  // the project.
  ReadShortcuts(top, project);
  ReadAssociations(top, project);
  ReadUninstallValues(top, project);
  ReadCloseApps(top, project);
  ReadDeletions(top, project);
  ReadLanguages(top, project);

  TomlReader build(top.Table("build"), "[build]", path, diagnostics);
  ReadBuild(build, project);

  ReadFileEntries(top, project);
  // Works on the records in `project`, so it has to follow ReadFileEntries, which gets the reader
  // for them.
  CheckEntryNames(project, diagnostics);
  // Must stay behind the last Table and TableArray call on `top`; a table first asked for after
  // this point could be reported as unknown.
  top.ReportUnknown("table");

  // Compares [product] with [options], so it can run only after both were read. Without a
  // [product] table both names are empty and the test does not fire.
  if ((project.ProductFlags & sea::FlagMask(sea::kAddOnProduct)) == 0 &&
      (!project.MasterKey.empty() || !project.MasterName.empty())) {
    product.Error("master_key", "'master_key' and 'master_name' need the option 'add_on_product'");
  }
  WarnUnbuiltFeatures(top, options, project, diagnostics);
  return project;
}

Project ReadProject(const std::string& path, Diagnostics& diagnostics) {
  std::string text;
  if (!ReadWholeFile(path, text)) {
    diagnostics.Error(path, 0, "cannot read the project file");
    Project project;
    project.ProjectPath = path;
    return project;
  }
  return ReadProjectText(path, text, diagnostics);
}

}  // namespace builder

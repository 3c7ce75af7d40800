// The uninstall data file "Uninstall.DAT": the path records, the saved
// messages and the undo lists of one installed product, as one text file of
// CR LF-terminated lines.
//
// Installer and uninstaller compose the file with the same routine, so a file
// rewritten by the uninstaller has the format of the first one. Parsing takes
// any bytes: malformed rows are skipped, nothing is trusted to be well formed.
#pragma once

#include <cstdint>
#include <vector>

#include "core/String.h"
#include "installer/SetupConfig.h"
#include "installer/UninstallRecords.h"

namespace sea {

/// The numbers of the messages saved for the uninstaller, in file order.
constexpr int32_t kSavedMessageNumbers[] = {10, 15, 20, 30, 34, 35, 49, 53, 55, 56, 57, 58, 59,
                                            65, 67, 68, 69, 70, 71, 74, 79, 80, 99, 100, 101};
/// The entry number of the banner text in "[Strings]".
constexpr int32_t kBannerTextNumber = 999;

/// Pass masks of the uninstaller's two window-closing passes; a record with
/// either bit applies to uninstallation.
constexpr uint8_t kPassBeforeQuestion = 2;
constexpr uint8_t kPassAfterQuestion = 4;
/// FileDeletion flag: applies during uninstallation.
constexpr uint8_t kDeleteAtUninstall = 8;

/// Everything the file holds, by value.
struct UninstallDataContent {
  lk::String FileList;                    ///< path records, one CR LF-terminated line each
  std::vector<lk::String> Messages;       ///< index = message number; unsaved numbers stay empty
  lk::String BannerText;                  ///< entry 999
  std::vector<ApplicationToClose> WindowsToClose;
  /// Rows of [Associations], [Firewall], [INF], [MSI], [Registry], [Registry2]
  /// in the order of UninstallSection, each row CR LF-terminated.
  lk::String Sections[static_cast<int>(UninstallSection::kCount)];
  std::vector<FileDeletion> Deletions;
  /// Set by parsing: the text had its "[Strings]" header and no zero byte,
  /// as every file the engine writes has.
  bool WellFormed = false;

  lk::String& Rows(UninstallSection section) { return Sections[static_cast<int>(section)]; }
  const lk::String& Rows(UninstallSection section) const { return Sections[static_cast<int>(section)]; }
};

/// The file text: the file list, "[Strings]" with the saved messages and the
/// banner, then every non-empty section in its fixed order. Only the
/// window-closing records of the uninstaller's passes and the deletions that
/// apply at uninstallation are written.
lk::String ComposeUninstallData(const UninstallDataContent& content);

/// The same with the window-closing records and the deletions given apart
/// (the process-wide ones live in the configuration and are not copied).
lk::String ComposeUninstallData(const UninstallDataContent& content, const std::vector<ApplicationToClose>& windows,
                                const std::vector<FileDeletion>& deletions);

/// Parses a whole file's text. Lines before the first header are path
/// records; blank lines and malformed rows are skipped.
UninstallDataContent ParseUninstallData(const lk::String& text);

/// One CSV row: fields separated by ",", a field quoted (with its quotes
/// doubled) when it holds a separator, a quote, TAB, CR, LF, ";" or "|",
/// or begins with a space or an apostrophe, or ends with a space. The row
/// ends with CR LF.
lk::String ComposeCsvRow(const std::vector<lk::String>& fields);

/// Splits a CSV line at the separators outside double quotes; each field is
/// trimmed, loses one pair of enclosing quotes, and doubled quotes become one.
std::vector<lk::String> SplitCsvRow(const lk::String& line);

/// One association row as written by the association step:
/// extension "~!~" file type "~!~" verb, CR LF.
lk::String ComposeAssociationRow(const lk::String& extension, const lk::String& fileType, const lk::String& verb);

/// The association rows as records (Extension, Label = the file type, Verb);
/// a row with an empty or blank part is dropped.
std::vector<FileAssociation> ParseAssociationRows(const lk::String& rows);

// ---- the process-wide lists --------------------------------------------------

/// Gathers the content from the process-wide lists: the path records and
/// section rows (UninstallRecords), the messages of the current language and
/// the banner text. The window-closing records and the conditional deletions
/// stay in the configuration (ComposeCurrentUninstallData passes them).
UninstallDataContent CurrentUninstallData(const SetupConfig& config);

/// The file text of the process-wide lists and the configuration's records.
lk::String ComposeCurrentUninstallData(const SetupConfig& config);

/// Parses the text into the process-wide lists: path records and section
/// rows, the message table (a table of one language holding the saved
/// numbers), the banner text, the window-closing records and the deletions
/// of the configuration. Earlier contents are replaced. False (and nothing
/// replaced) for a text that is not well formed.
bool ReadUninstallData(const lk::String& text, SetupConfig& config);

}  // namespace sea

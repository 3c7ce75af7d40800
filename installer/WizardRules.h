// What the wizard pages decide, apart from the windows that show them: the
// dialog template of each page in each style, the Start-menu folder rule,
// the space a destination needs, where the finish page's check boxes go, the
// line of the earlier-installation question, the batch that removes an
// earlier version and starts this installer again, which windows an
// application-close record matches, the language preselected in the
// language dialog, and the texts of the licence and readme pages.
#pragma once

#include <cstdint>
#include <vector>

#include "core/String.h"
#include "installer/SetupConfig.h"

namespace sea {

/// The kinds of page, each with its dialog templates.
enum class PageKind {
  kLanguage,
  kGreeting,
  kLicence,
  kReadme,
  kDestination,
  kStartMenu,
  kFinish,
  kProgress,
  kPassword,
  kMustUninstall,
};

/// The dialog template of a page: `variant` 0 is the plain template (name
/// ending in "2"), 1 the side-image one (no suffix), any other value the
/// banner one (suffix "3"). Pages without a plain template (language,
/// greeting) take the side-image one for 0; the password and must-uninstall
/// pages have one template.
const char* PageTemplateName(PageKind kind, int32_t variant);

/// The variant a page kind uses: the language and greeting pages follow
/// `DialogStyle` (1 side image, else banner), the others their own word of
/// the page settings.
int32_t PageVariant(PageKind kind, const PageSettings& pages);

/// The Start-menu folder rule: none of / " < > | * ? : ; , no leading
/// backslash, no double backslash. (An empty text passes; the shortcuts
/// then go straight into the programs menu.)
bool StartMenuFolderAllowed(const lk::String& folder);

/// `size` rounded up to whole clusters (4,096 bytes when `clusterSize` is 0).
int64_t RoundToCluster(int64_t size, int64_t clusterSize);

/// The space a destination needs: `extraSpace` + `uninstallerSize` + every
/// entry size rounded up to the drive's cluster size.
int64_t RequiredSpace(int64_t extraSpace, int64_t uninstallerSize, const std::vector<int32_t>& entrySizes,
                      int64_t clusterSize);

/// Where one check box of the finish page goes, in dialog units.
struct CheckBoxPlace {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 9;
};

/// The place of visible box `index` (0-based, in the order run the program,
/// open the file, open the second file, show the log) when `visible` boxes
/// are shown on a finish page of `variant` (0 plain, 1 side image, else
/// banner): 14 units apart, 9 high, right edge at 275.
CheckBoxPlace FinishCheckBoxPlace(int32_t variant, int32_t visible, int32_t index);

/// The first line of the earlier-installation question: message 3 without
/// a version comparison (or with a version missing), else 4 (same), 5
/// (the installed one is older) or 6 (newer).
int EarlierQuestionMessage(bool compareVersions, const lk::String& previousVersion, const lk::String& version);

/// The three lines of "utrri.bat": the uninstall command, the installer's
/// own command line, and the deletion of the batch file itself; each line
/// ends with CR LF.
lk::String MustUninstallBatch(const lk::String& uninstallCommand, const lk::String& ownCommandLine,
                              const lk::String& batchPath);

/// One text of an application-close record against a window's class or
/// title: equal (letter case included), or with a leading "*" contained.
bool WindowTextMatches(const lk::String& pattern, const lk::String& text);

/// True when the record acts on a window: bit 0 of its flags is set, at
/// least one of its two texts is non-empty, and every non-empty text
/// matches (the first the class name, the second the title).
bool CloseRecordMatches(const ApplicationToClose& record, const lk::String& className, const lk::String& title);

/// The language the dialog opens with: the first name beginning with the
/// native name of the user's language (cut before its first "(" and
/// stripped of trailing white space; letter case ignored), else the entry
/// "English", else 0.
int32_t PreselectedLanguage(const std::vector<lk::String>& names, const lk::String& nativeName);

/// A licence or readme text as UTF-16 for its page. A text that starts with
/// the UTF-16 mark FF FE is read as UTF-16 up to its last whole unit and
/// its first zero unit or unpaired surrogate, whichever comes first; one
/// that starts with the UTF-8 mark is read as UTF-8 up to its first invalid
/// sequence; any other text is widened by `widen` (the ANSI code page on
/// Windows; each byte widened when null). The result never reads past
/// `text`; the page replaces the macros in this UTF-16 form.
lk::String PageTextAsWide(const lk::String& text, lk::String (*widen)(const lk::String&));

/// A UTF-16 text with every lone LF or CR made CR LF (the multi-line edit
/// of the text pages breaks lines only there).
lk::String NormaliseWideLineEnds(const lk::String& wide);

}  // namespace sea

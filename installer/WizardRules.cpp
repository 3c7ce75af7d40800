/*
 * Answers the setup wizard's questions from the arguments alone: which dialog template to show,
 * whether a folder name will do, how much space is needed, which windows match and how page texts
 * become UTF-16. The functions keep no state and leave windows, disks and files to their callers.
 * PageVariant yields the layout number that PageTemplateName turns into a template name.
 * PageTextAsWide decodes raw bytes, and NormaliseWideLineEnds works on wide text such as it
 * returns.
 */
#include "installer/WizardRules.h"

#include "installer/DestinationRules.h"

namespace sea {

namespace {

// Plain is used for variant 0, Side for 1 and Banner for every other number.
struct PageTemplates {
  PageKind Kind;
  const char* Plain;
  const char* Side;
  const char* Banner;
};

// Rows are found by Kind, so their order is free. A page with a single layout repeats its name in
// all three columns, which makes the variant irrelevant there.
constexpr PageTemplates kTemplates[] = {
    {PageKind::kLanguage, "LanguageDlg", "LanguageDlg", "LanguageDlg3"},
    {PageKind::kGreeting, "GreetingDlg", "GreetingDlg", "GreetingDlg3"},
    {PageKind::kLicence, "LicenseDlg2", "LicenseDlg", "LicenseDlg3"},
    {PageKind::kReadme, "ReadmeDlg2", "ReadmeDlg", "ReadmeDlg3"},
    {PageKind::kDestination, "ChooseDirDlg2", "ChooseDirDlg", "ChooseDirDlg3"},
    {PageKind::kStartMenu, "StartMenuDlg2", "StartMenuDlg", "StartMenuDlg3"},
    {PageKind::kFinish, "SummaryDlg2", "SummaryDlg", "SummaryDlg3"},
    {PageKind::kProgress, "ProgressDlg2", "ProgressDlg", "ProgressDlg3"},
    {PageKind::kPassword, "EnterPassword", "EnterPassword", "EnterPassword"},
    {PageKind::kMustUninstall, "MustUninstall", "MustUninstall", "MustUninstall"},
};

// The backslash is missing on purpose of nesting: "Games\Tools" is a valid folder, and
// StartMenuFolderAllowed checks separately where backslashes may stand.
constexpr char kStartMenuForbidden[] = "/\"<>|*?:;";

// Decodes UTF-8 into UTF-16 units up to the first invalid sequence.
void AppendUtf8AsWide(const uint8_t* bytes, int32_t length, lk::String& out) {
  int32_t i = 0;
  while (i < length) {
    const uint8_t lead = bytes[i];
    uint32_t code = 0;
    int32_t extra = 0;
    if (lead < 0x80) {
      code = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      // Leads 0xC0 and 0xC1 are refused because they could only begin an overlong form of a code
      // below 0x80; the range test further down covers just the three- and four-byte forms.
      code = lead & 0x1Fu;
      extra = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      code = lead & 0x0Fu;
      extra = 2;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      code = lead & 0x07u;
      extra = 3;
    } else {
      return;
    }
    // A sequence cut short by the end of the text ends it.
    if (i + extra >= length && extra > 0) return;
    for (int32_t k = 1; k <= extra; ++k) {
      const uint8_t next = bytes[i + k];
      if ((next & 0xC0) != 0x80) return;
      // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
      code = (code << 6) | (next & 0x3Fu);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF end the text.
    if ((extra == 2 && code < 0x800) || (extra == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF))
      return;
    if (code == 0) return;
    if (code >= 0x10000) {
      // Codes above 0xFFFF become a surrogate pair: 0x1F600 leaves 0xF600, whose upper bits give
      // 0xD83D and lower ten bits 0xDE00.
      code -= 0x10000;
      out.AppendWideUnit(static_cast<uint16_t>(0xD800 + (code >> 10)));
      out.AppendWideUnit(static_cast<uint16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      out.AppendWideUnit(static_cast<uint16_t>(code));
    }
    i += extra + 1;
  }
}

// Copies UTF-16 LE units (after the mark) up to the first zero unit or
// unpaired surrogate; an odd last byte is not a unit.
void AppendUtf16(const uint8_t* bytes, int32_t length, lk::String& out) {
  const int32_t units = length / 2;
  for (int32_t i = 0; i < units; ++i) {
    const uint16_t unit = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    if (unit == 0) return;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 >= units) return;
      const uint16_t low = static_cast<uint16_t>(bytes[2 * i + 2] | (bytes[2 * i + 3] << 8));
      if (low < 0xDC00 || low > 0xDFFF) return;
      out.AppendWideUnit(unit);
      out.AppendWideUnit(low);
      // Steps over the low half; the next round would otherwise take it for an unpaired surrogate
      // and end the text.
      ++i;
      continue;
    }
    out.AppendWideUnit(unit);
  }
}

}  // namespace

const char* PageTemplateName(PageKind kind, int32_t variant) {
  for (const PageTemplates& row : kTemplates) {
    if (row.Kind != kind) continue;
    if (variant == 0) return row.Plain;
    if (variant == 1) return row.Side;
    return row.Banner;
  }
  return "";
}

int32_t PageVariant(PageKind kind, const PageSettings& pages) {
  switch (kind) {
    case PageKind::kLanguage:
    case PageKind::kGreeting:
      // These two pages follow the overall dialog style, and variant 0 is never returned for them.
      return pages.DialogStyle == 1 ? 1 : 2;
    case PageKind::kLicence:
      return pages.LicencePage;
    case PageKind::kReadme:
      return pages.ReadmePage;
    case PageKind::kDestination:
      return pages.DestinationPage;
    case PageKind::kStartMenu:
      return pages.StartMenuPage;
    case PageKind::kFinish:
      return pages.SummaryPage;
    case PageKind::kProgress:
      return pages.ProgressPage;
    case PageKind::kPassword:
    case PageKind::kMustUninstall:
      return 1;
  }
  return 1;
}

// An empty name passes, as do single backslashes inside or at the end; "\Games" and "Games\\Tools"
// do not.
bool StartMenuFolderAllowed(const lk::String& folder) {
  if (folder.FindFirstOf(kStartMenuForbidden) >= 0) return false;
  if (folder.BeginsWith('\\')) return false;
  return folder.Find("\\\\") < 0;
}

int64_t RoundToCluster(int64_t size, int64_t clusterSize) {
  // The fallback also keeps the division below from dividing by zero.
  if (clusterSize <= 0) clusterSize = 4096;
  if (size <= 0) return 0;
  // With clusters of 4096, a size of 5000 gives 9095 / 4096 = 2 clusters, so 8192, while 4096
  // stays 4096.
  return (size + clusterSize - 1) / clusterSize * clusterSize;
}

int64_t RequiredSpace(int64_t extraSpace, int64_t uninstallerSize, const std::vector<int32_t>& entrySizes,
                      int64_t clusterSize) {
  // Only the entries are rounded up to clusters; these two amounts are added as given.
  int64_t total = extraSpace + uninstallerSize;
  for (int32_t size : entrySizes) total += RoundToCluster(size, clusterSize);
  return total;
}

CheckBoxPlace FinishCheckBoxPlace(int32_t variant, int32_t visible, int32_t index) {
  CheckBoxPlace place;
  int32_t top = 0;
  if (variant == 0) {
    place.Left = 4;
    // Rows are 14 units apart, so shifting by 7 for each hidden box keeps the group centred: four
    // boxes start at 32, two at 46. The other variants start at a fixed height and ignore
    // `visible`.
    top = 32 + (4 - visible) * 7;
  } else if (variant == 1) {
    place.Left = 102;
    top = 52;
  } else {
    place.Left = 20;
    top = 78;
  }
  place.Top = top + index * 14;
  // The right edge stays at 275 whatever the left edge is.
  place.Width = 275 - place.Left;
  return place;
}

int EarlierQuestionMessage(bool compareVersions, const lk::String& previousVersion, const lk::String& version) {
  // With the comparison off or a version unknown the answer is 3, so OutcomeOf is only reached
  // with two non-empty versions.
  if (!compareVersions || previousVersion.IsEmpty() || version.IsEmpty()) return 3;
  switch (OutcomeOf(true, previousVersion, version)) {
    case InstallOutcome::kUpgrade:
      return 5;
    case InstallOutcome::kDowngrade:
      return 6;
    default:
      return 4;
  }
}

lk::String MustUninstallBatch(const lk::String& uninstallCommand, const lk::String& ownCommandLine,
                              const lk::String& batchPath) {
  lk::String batch;
  // The lines run in turn, so the uninstall command comes before this program's own command line.
  // The del line has to be last because it removes the batch that is running.
  batch.Append(uninstallCommand);
  batch.Append("\r\n");
  batch.Append(ownCommandLine);
  batch.Append("\r\n");
  batch.Append("del \"");
  batch.Append(batchPath);
  batch.Append("\"\r\n");
  return batch;
}

bool WindowTextMatches(const lk::String& pattern, const lk::String& text) {
  // Only a leading star is special, and the rest may stand anywhere: "*Note" matches "My Notes".
  // Without the star the whole text must be equal.
  if (pattern.BeginsWith('*')) {
    lk::String rest(pattern);
    rest.RemoveFirst(1);
    return text.Find(rest.c_str()) >= 0;
  }
  return pattern.Equals(text);
}

bool CloseRecordMatches(const ApplicationToClose& record, const lk::String& className, const lk::String& title) {
  if ((record.Flags & 1u) == 0) return false;
  // A record with neither field would match every window, since both tests below skip an empty
  // field.
  if (record.WindowClass.IsEmpty() && record.WindowTitle.IsEmpty()) return false;
  if (!record.WindowClass.IsEmpty() && !WindowTextMatches(record.WindowClass, className)) return false;
  if (!record.WindowTitle.IsEmpty() && !WindowTextMatches(record.WindowTitle, title)) return false;
  return true;
}

int32_t PreselectedLanguage(const std::vector<lk::String>& names, const lk::String& nativeName) {
  lk::String prefix(nativeName);
  const int32_t paren = prefix.FindByte('(');
  // Cutting at the bracket drops the region: "Deutsch (Schweiz)" becomes "Deutsch" once the blank
  // is trimmed, and then finds any name that starts so, in any letter case.
  if (paren >= 0) prefix.RemoveLast(prefix.Length() - paren);
  prefix.TrimTrailing(" \t\r\n");
  const int32_t count = static_cast<int32_t>(names.size());
  if (!prefix.IsEmpty()) {
    for (int32_t i = 0; i < count; ++i)
      if (names[i].BeginsWith(prefix.c_str(), true)) return i;
  }
  for (int32_t i = 0; i < count; ++i)
    if (names[i].Equals("English")) return i;
  // Also the result for an empty list, so 0 does not prove that there is an entry.
  return 0;
}

lk::String PageTextAsWide(const lk::String& text, lk::String (*widen)(const lk::String&)) {
  lk::String out;
  const uint8_t* bytes = text.Bytes();
  const int32_t length = text.Length();
  // The length is tested before the bytes are read, and a mark found here is skipped, not copied.
  // Text without a mark goes to `widen`, or to Widened when no function is given.
  if (length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    AppendUtf16(bytes + 2, length - 2, out);
  } else if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    AppendUtf8AsWide(bytes + 3, length - 3, out);
  } else if (widen != nullptr) {
    out = widen(text);
  } else {
    out = text.Widened();
  }
  return out;
}

lk::String NormaliseWideLineEnds(const lk::String& wide) {
  lk::String out;
  const uint16_t* units = wide.Wide();
  const int32_t count = wide.WideLength();
  for (int32_t i = 0; i < count; ++i) {
    const uint16_t unit = units[i];
    // Two equal units are two line ends: "a", LF, LF, "b" keeps its blank line and comes out with
    // two CR LF pairs.
    if (unit == '\r' || unit == '\n') {
      out.AppendWideUnit('\r');
      out.AppendWideUnit('\n');
      // CR LF and LF CR are one line end.
      if (i + 1 < count && (units[i + 1] == '\r' || units[i + 1] == '\n') && units[i + 1] != unit) ++i;
      continue;
    }
    out.AppendWideUnit(unit);
  }
  return out;
}

}  // namespace sea

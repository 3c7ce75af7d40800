/*
 * Converts a product's undo content to file text and back. Composing writes the path records, the
 * messages and then the sections that have rows; parsing walks the lines once, with the current
 * section as its state, and passes each row to the code for that section. Rows are written and
 * split by paired routines, so a change of format has to be made on both sides.
 * CurrentUninstallData and ReadUninstallData connect the content with the process-wide lists, the
 * message table and the configuration, and reading replaces those only after the whole text has
 * been parsed and accepted.
 */
#include "installer/UninstallData.h"

#include "core/NumberParse.h"
#include "installer/MessageTable.h"

namespace sea {

namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr char kWhiteSpace[] = " \t\r\n";
// SplitAssociationRow has the length of this text, 3, written into its offsets; change them
// together.
constexpr char kAssociationSeparator[] = "~!~";
// Bounds what a "~" line can make the message list grow to: 1001 entries, counting index 0.
constexpr int32_t kMaxMessageNumber = 1000;

// kFileList has no header of its own; it is the state in which parsing starts.
enum class Section : int {
  kFileList = -1,
  kStrings = 0,
  kAutoClose,
  kAssociations,
  kFirewall,
  kInf,
  kMsi,
  kRegistry,
  kRegistry2,
  kConditionalDelete,
};

struct Header {
  const char* text;
  Section section;
};

// The nine headers, in the order in which the file writes them.
constexpr Header kHeaders[] = {
    {"[Strings]", Section::kStrings},           {"[AutoClose]", Section::kAutoClose},
    {"[Associations]", Section::kAssociations}, {"[Firewall]", Section::kFirewall},
    {"[INF]", Section::kInf},                   {"[MSI]", Section::kMsi},
    {"[Registry]", Section::kRegistry},         {"[Registry2]", Section::kRegistry2},
    {"[ConditionalDelete]", Section::kConditionalDelete},
};

// The sections kept as plain rows, with the list each one fills.
struct RowSection {
  Section section;
  UninstallSection rows;
};
// ComposeUninstallData writes these sections in the order of this table.
constexpr RowSection kRowSections[] = {
    {Section::kFirewall, UninstallSection::kFirewall}, {Section::kInf, UninstallSection::kInf},
    {Section::kMsi, UninstallSection::kMsi},           {Section::kRegistry, UninstallSection::kRegistry},
    {Section::kRegistry2, UninstallSection::kRegistry2},
};

const char* HeaderText(Section section) {
  for (const Header& header : kHeaders)
    if (header.section == section) return header.text;
  return "";
}

// The whole line has to match, so callers trim it first. The section is left untouched when the
// result is false.
bool IsHeader(const lk::String& line, Section* section) {
  for (const Header& header : kHeaders) {
    if (line.Equals(header.text)) {
      *section = header.section;
      return true;
    }
  }
  return false;
}

// Looser than IsHeader: a header followed by other text matches as well. It is used to find the
// end of a message.
bool BeginsWithHeader(const lk::String& line) {
  for (const Header& header : kHeaders)
    if (line.BeginsWith(header.text)) return true;
  return false;
}

bool NeedsQuotes(const lk::String& field) {
  if (field.FindFirstOf(",\"\t\r\n;|") >= 0) return true;
  // Guards the index accesses below; an empty field is written as nothing between its commas.
  if (field.IsEmpty()) return false;
  // SplitCsvRow trims every field before it removes the quotes, so outer spaces survive only
  // inside quotes.
  return field[0] == ' ' || field[0] == '\'' || field[field.Length() - 1] == ' ';
}

// A number of the file's own rows: decimal digits only, at most 9 of them.
bool ParseSmallNumber(const lk::String& text, int32_t* value) {
  // Nine digits give at most 999,999,999, which fits int32_t, so the sum below cannot overflow.
  if (text.IsEmpty() || text.Length() > 9) return false;
  int32_t result = 0;
  for (int32_t i = 0; i < text.Length(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    result = result * 10 + (c - '0');
  }
  *value = result;
  return true;
}

bool IsBlank(const lk::String& text) { return text.FindFirstNotOf(kWhiteSpace) < 0; }

// One line of the text: its content (without the line end) and the index of
// the next line. CR, LF, CR LF and LF CR each end a line.
struct Line {
  // contentEnd is exclusive, and the line end lies between contentEnd and next.
  int32_t start = 0;
  int32_t contentEnd = 0;
  int32_t next = 0;
};

// At least one character is consumed on success, so a loop that continues at next comes to an end.
// A last line without a line end is still returned.
bool NextLine(const lk::String& text, int32_t pos, Line* line) {
  if (pos >= text.Length()) return false;
  line->start = pos;
  int32_t end = pos;
  while (end < text.Length() && text[end] != '\r' && text[end] != '\n') ++end;
  line->contentEnd = end;
  if (end < text.Length()) {
    const char first = text[end];
    ++end;
    // Only two different characters pair up: CR LF is one line end, while LF LF is two and yields
    // an empty line between them.
    if (end < text.Length() && (text[end] == '\r' || text[end] == '\n') && text[end] != first) ++end;
  }
  line->next = end;
  return true;
}

void AppendAutoCloseRow(const lk::String& line, std::vector<ApplicationToClose>& records) {
  const std::vector<lk::String> fields = SplitCsvRow(line);
  int32_t action = 0;
  // Checked before a record is added, so a bad row leaves the list unchanged. The limit of 255 is
  // there because Mode is stored in one byte.
  if (fields.size() != 4 || !ParseSmallNumber(fields[3], &action) || action > 255) return;
  // Filled in place: building a copy and appending it trips the engine
  // toolchain's link-time optimiser (an internal error in GCC 12).
  records.emplace_back();
  ApplicationToClose& record = records.back();
  record.WindowClass = fields[0];
  record.WindowTitle = fields[1];
  record.ProgramName = fields[2];
  record.Mode = static_cast<uint8_t>(action);
  // The row has no flags column, so the pass is derived from the action: 2 closes after the
  // question, any other value before it.
  record.Flags = action == 2 ? kPassAfterQuestion : kPassBeforeQuestion;
}

void AppendDeletionRow(const lk::String& line, std::vector<FileDeletion>& records) {
  const std::vector<lk::String> fields = SplitCsvRow(line);
  int32_t condition = 0;
  int32_t flags = 0;
  // All four columns are required, and both numbers must fit the one-byte fields they are cast to.
  if (fields.size() != 4 || !ParseSmallNumber(fields[1], &condition) || condition > 255 ||
      !ParseSmallNumber(fields[3], &flags) || flags > 255) {
    return;
  }
  records.emplace_back();
  FileDeletion& record = records.back();
  record.Path = fields[0];
  record.Condition = static_cast<uint8_t>(condition);
  record.Value = fields[2];
  // Unlike the window rows, these carry their flags in the file, so they are taken over as read.
  record.Flags = static_cast<uint8_t>(flags);
}

// Splits an association row into its three parts; false when a part is
// missing or blank.
bool SplitAssociationRow(const lk::String& line, lk::String* extension, lk::String* fileType, lk::String* verb) {
  // In ".txt~!~Text~!~open" the separators are at 4 and 11, so the file type starts at 7 with
  // length 11 - 4 - 3 = 4 and the verb starts at 14. A third separator would stay in the verb.
  const int32_t first = line.Find(kAssociationSeparator);
  if (first < 0) return false;
  const int32_t second = line.Find(kAssociationSeparator, first + 3);
  if (second < 0) return false;
  *extension = lk::Substring(line, 0, first);
  *fileType = lk::Substring(line, first + 3, second - first - 3);
  *verb = lk::Substring(line, second + 3);
  return !IsBlank(*extension) && !IsBlank(*fileType) && !IsBlank(*verb);
}

// Grows the list as needed and leaves skipped numbers empty; a number set twice keeps the later
// text. The number must not be negative.
void SetMessage(std::vector<lk::String>& messages, int32_t number, const lk::String& text) {
  if (static_cast<int32_t>(messages.size()) <= number) messages.resize(static_cast<size_t>(number) + 1);
  messages[static_cast<size_t>(number)] = text;
}

// "~" and a number from 1 to 1000 opens a message; 0 when the line opens none.
int32_t OpenedMessage(const lk::String& trimmed) {
  int32_t number = 0;
  // Everything after "~" must be digits: "~10" opens message 10, while "~", "~1x" and "~1001" open
  // none.
  if (!trimmed.BeginsWith('~') || !ParseSmallNumber(lk::Substring(trimmed, 1), &number)) return 0;
  return number >= 1 && number <= kMaxMessageNumber ? number : 0;
}

}  // namespace

// The fields a;b, an empty one and say "x" become "a;b",,"say ""x""" and the line end.
lk::String ComposeCsvRow(const std::vector<lk::String>& fields) {
  lk::String row;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) row.AppendChar(',');
    const lk::String& field = fields[i];
    if (!NeedsQuotes(field)) {
      row.Append(field);
      continue;
    }
    row.AppendChar('"');
    for (int32_t j = 0; j < field.Length(); ++j) {
      if (field[j] == '"') row.AppendChar('"');
      row.AppendChar(field[j]);
    }
    row.AppendChar('"');
  }
  row.Append(kLineEnd);
  return row;
}

std::vector<lk::String> SplitCsvRow(const lk::String& line) {
  std::vector<lk::String> fields;
  lk::String field;
  bool quoted = false;
  // Completes one raw field and clears it for the next. The order matters: trim, remove the
  // enclosing quotes, then reduce doubled quotes.
  auto finish = [&fields](lk::String& raw) {
    raw.Trim(kWhiteSpace);
    // The length test keeps a lone quote from being taken for both the opening and the closing
    // one.
    if (raw.Length() >= 2 && raw[0] == '"' && raw[raw.Length() - 1] == '"') {
      raw.RemoveFirst(1);
      raw.RemoveLast(1);
    }
    lk::String clean;
    for (int32_t i = 0; i < raw.Length(); ++i) {
      clean.AppendChar(raw[i]);
      // Skips the second quote of a pair, so four quotes in a row become two.
      if (raw[i] == '"' && i + 1 < raw.Length() && raw[i + 1] == '"') ++i;
    }
    fields.push_back(clean);
    raw.Clear();
  };
  for (int32_t i = 0; i < line.Length(); ++i) {
    const char c = line[i];
    // A doubled quote flips the state twice and leaves it as it was, so commas after it are still
    // judged correctly.
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) {
      finish(field);
      continue;
    }
    field.AppendChar(c);
  }
  // The last field has no comma after it. An empty line therefore gives one empty field, and "a,"
  // gives two fields.
  finish(field);
  return fields;
}

lk::String ComposeAssociationRow(const lk::String& extension, const lk::String& fileType, const lk::String& verb) {
  lk::String row;
  row.Append(extension);
  row.Append(kAssociationSeparator);
  row.Append(fileType);
  row.Append(kAssociationSeparator);
  row.Append(verb);
  row.Append(kLineEnd);
  return row;
}

std::vector<FileAssociation> ParseAssociationRows(const lk::String& rows) {
  std::vector<FileAssociation> records;
  Line line;
  // Rows are trimmed before they are split, and a row that does not split is passed over without
  // ending the loop.
  for (int32_t pos = 0; NextLine(rows, pos, &line); pos = line.next) {
    lk::String text = lk::Substring(rows, line.start, line.contentEnd - line.start);
    text.Trim(kWhiteSpace);
    FileAssociation record;
    if (SplitAssociationRow(text, &record.Extension, &record.Label, &record.Verb)) records.push_back(record);
  }
  return records;
}

lk::String ComposeUninstallData(const UninstallDataContent& content) {
  return ComposeUninstallData(content, content.WindowsToClose, content.Deletions);
}

lk::String ComposeUninstallData(const UninstallDataContent& content, const std::vector<ApplicationToClose>& windows,
                                const std::vector<FileDeletion>& deletions) {
  lk::String text = content.FileList;
  // Written even when there are no messages, because parsing takes this header as the sign of a
  // complete file. The leading line ends put it on its own line even if the last path record is
  // unterminated.
  text.Append("\r\n\r\n[Strings]\r\n");
  for (const int32_t number : kSavedMessageNumbers) {
    text.AppendFormat("~%d\r\n", static_cast<int>(number));
    // A number beyond the list still gets its "~" line with an empty text, so the file has an
    // entry for every saved number.
    if (static_cast<size_t>(number) < content.Messages.size()) text.Append(content.Messages[number]);
    text.Append(kLineEnd);
  }
  text.AppendFormat("~%d\r\n", static_cast<int>(kBannerTextNumber));
  text.Append(content.BannerText);
  text.Append(kLineEnd);

  auto section = [&text](Section which, const lk::String& rows) {
    // A section without rows gets no header either; parsing then simply leaves its list empty.
    if (rows.IsEmpty()) return;
    text.Append("\r\n\r\n");
    text.Append(HeaderText(which));
    text.Append(kLineEnd);
    text.Append(rows);
  };
  lk::String autoClose;
  for (const ApplicationToClose& record : windows) {
    // Records with neither pass bit do not concern the uninstaller. Flags are not written, since
    // AppendAutoCloseRow derives them from the mode.
    if ((record.Flags & (kPassBeforeQuestion | kPassAfterQuestion)) == 0) continue;
    autoClose.Append(ComposeCsvRow({record.WindowClass, record.WindowTitle, record.ProgramName,
                                    lk::String::Number(record.Mode)}));
  }
  section(Section::kAutoClose, autoClose);
  section(Section::kAssociations, content.Rows(UninstallSection::kAssociations));
  for (const RowSection& rows : kRowSections) section(rows.section, content.Rows(rows.rows));
  lk::String deletionRows;
  for (const FileDeletion& record : deletions) {
    if ((record.Flags & kDeleteAtUninstall) == 0) continue;
    deletionRows.Append(ComposeCsvRow({record.Path, lk::String::Number(record.Condition), record.Value,
                                       lk::String::Number(record.Flags)}));
  }
  section(Section::kConditionalDelete, deletionRows);
  return text;
}

UninstallDataContent ParseUninstallData(const lk::String& text) {
  UninstallDataContent content;
  Section current = Section::kFileList;
  Line line;
  int32_t pos = 0;
  while (NextLine(text, pos, &line)) {
    // Moved on before the line is handled, because the message case below advances the position
    // further.
    pos = line.next;
    lk::String trimmed = lk::Substring(text, line.start, line.contentEnd - line.start);
    trimmed.Trim(kWhiteSpace);
    Section header;
    if (IsHeader(trimmed, &header)) {
      // Only this header is required; the others may be missing. A repeated header continues its
      // section, and rows are appended.
      if (header == Section::kStrings) content.WellFormed = true;
      current = header;
      continue;
    }
    // Blank lines carry nothing; keeping them would add empty records with
    // every rewrite (each section is followed by the blank lines before the
    // next header).
    if (trimmed.IsEmpty()) continue;
    switch (current) {
      case Section::kFileList:
        content.FileList.Append(trimmed);
        content.FileList.Append(kLineEnd);
        break;
      case Section::kStrings: {
        const int32_t number = OpenedMessage(trimmed);
        // Text under "[Strings]" that belongs to no message is dropped.
        if (number == 0) break;
        // The message runs, raw, up to a line that begins with a header or
        // with "~"; that line is then read afresh.
        lk::String message;
        Line body;
        while (NextLine(text, pos, &body)) {
          const lk::String raw = lk::Substring(text, body.start, body.contentEnd - body.start);
          if (raw.BeginsWith('~') || BeginsWithHeader(raw)) break;
          // Copied with its own line end, so inner blank lines and indentation of a message are
          // kept.
          message.Append(lk::Substring(text, body.start, body.next - body.start));
          // Advanced only for lines that were taken, which leaves the closing line to the outer
          // loop.
          pos = body.next;
        }
        // Removes the line end that composing adds after the text, along with any blank lines
        // before the next header.
        message.TrimTrailing(kWhiteSpace);
        if (number == kBannerTextNumber) {
          content.BannerText = message;
        } else {
          SetMessage(content.Messages, number, message);
        }
        break;
      }
      case Section::kAutoClose:
        AppendAutoCloseRow(trimmed, content.WindowsToClose);
        break;
      case Section::kAssociations: {
        lk::String extension, fileType, verb;
        // Splitting and composing again drops incomplete rows and gives the others a uniform line
        // end.
        if (SplitAssociationRow(trimmed, &extension, &fileType, &verb))
          content.Rows(UninstallSection::kAssociations).Append(ComposeAssociationRow(extension, fileType, verb));
        break;
      }
      case Section::kConditionalDelete:
        AppendDeletionRow(trimmed, content.Deletions);
        break;
      // The sections of kRowSections arrive here; their rows are kept as trimmed text without a
      // look at their columns.
      default:
        for (const RowSection& rows : kRowSections) {
          if (rows.section != current) continue;
          content.Rows(rows.rows).Append(trimmed);
          content.Rows(rows.rows).Append(kLineEnd);
        }
        break;
    }
  }
  // Done last so that it overrides the header found above, wherever in the text the zero byte
  // stands.
  if (text.FindByte(0) >= 0) content.WellFormed = false;
  return content;
}

UninstallDataContent CurrentUninstallData(const SetupConfig& config) {
  UninstallDataContent content;
  content.FileList = UninstallFileList();
  // The highest saved number is 101, so the list ends up with 102 entries, with the unsaved
  // numbers empty.
  for (const int32_t number : kSavedMessageNumbers) SetMessage(content.Messages, number, Message(number));
  content.BannerText = config.BannerText;
  for (int i = 0; i < static_cast<int>(UninstallSection::kCount); ++i)
    content.Sections[i] = UninstallSectionRows(static_cast<UninstallSection>(i));
  return content;
}

lk::String ComposeCurrentUninstallData(const SetupConfig& config) {
  return ComposeUninstallData(CurrentUninstallData(config), config.ApplicationsToClose, config.ConditionalDeletions);
}

bool ReadUninstallData(const lk::String& text, SetupConfig& config) {
  UninstallDataContent content = ParseUninstallData(text);
  // Nothing process-wide has been touched yet, so a refused text leaves the earlier state whole.
  if (!content.WellFormed) return false;
  ClearUninstallRecords();
  ReplaceUninstallFileList(content.FileList);
  for (int i = 0; i < static_cast<int>(UninstallSection::kCount); ++i)
    UninstallSectionRows(static_cast<UninstallSection>(i)) = content.Sections[i];
  MessageTable& table = Messages();
  // The table gets a single language, which is why each message is stored under language index 0.
  table.Reset({lk::String(kDefaultLanguageName)}, static_cast<int32_t>(content.Messages.size()));
  for (size_t number = 0; number < content.Messages.size(); ++number)
    if (!content.Messages[number].IsEmpty()) table.SetMessage(static_cast<int32_t>(number), 0, content.Messages[number]);
  config.BannerText = content.BannerText;
  // The parsed content is local and about to go, so its lists are swapped in instead of copied.
  config.ApplicationsToClose.swap(content.WindowsToClose);
  config.ConditionalDeletions.swap(content.Deletions);
  return true;
}

}  // namespace sea

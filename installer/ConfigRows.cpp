/*
 * Converts a SetupConfig to and from one flat byte block, driven in both directions by a single
 * ordered table, kRows. ReadConfigRows walks the table with a ConfigReader and WriteConfigRows
 * walks it with a ConfigWriter, so the row order is the byte layout. Rows depend on earlier ones:
 * flags and counts already read decide whether a later row is present and how many items it holds.
 * The reader has no failing calls; past the end it yields zeros and empty texts and sets an
 * overrun flag, and damage is reported through the count, range and end-marker checks as a
 * kCorrupt code.
 */
#include "installer/ConfigRows.h"

#include <bit>
#include <cstring>

#include "installer/OptionBits.h"
#include "installer/PayloadFormat.h"

namespace sea {
namespace {

// Each member gives its own function with the same signature, so the table can hold them all as
// plain pointers. The member's type is lost in the void*, so the row's kind must match it: K::U32
// on a one-byte member would overwrite the bytes after it.
template <auto Member>
void* FieldOf(SetupConfig& config) {
  return &(config.*Member);
}

// Texts are stored up to a terminating zero. A zero inside one would end it early on reading, and
// the remainder would be taken for the next field, shifting all that follows.
bool HasZeroByte(const lk::String& text) {
  // The length test comes first, so memchr is not called for an empty text.
  return text.Length() > 0 && std::memchr(text.Data(), 0, static_cast<size_t>(text.Length())) != nullptr;
}

// Writes a text, naming the field in the error when it cannot be stored.
bool WriteText(ConfigWriter& writer, const lk::String& text, const char* field, lk::String& error) {
  // ConfigWriter::Text refuses a text before it puts out any byte, and an inner zero byte is its
  // one reason to refuse, so the message can name that cause.
  if (writer.Text(text)) return true;
  error = lk::String::Formatted("%s holds a zero byte", field);
  return false;
}

// The comparison is made in size_t, so a huge count is not cut down to a small int first; the
// narrowing casts serve the message alone. The limit must not be negative, since its cast would
// turn it into a very large number.
bool CountWithin(size_t count, int32_t limit, const char* field, lk::String& error) {
  if (count <= static_cast<size_t>(limit)) return true;
  error = lk::String::Formatted("%s: %d records, at most %d are allowed", field,
                                static_cast<int>(count), static_cast<int>(limit));
  return false;
}

// ---- rows with their own encoding ----

int ReadStamp(ConfigReader& reader, SetupConfig& config) {
  // Six 32-bit values, 24 bytes, in the order WriteStamp lists them. Nothing is checked here: a
  // block that ends early leaves zeros in the rest.
  StampRecord& stamp = config.UninstallerStamp;
  stamp.Year = reader.I32();
  stamp.Month = reader.I32();
  stamp.Day = reader.I32();
  stamp.Hour = reader.I32();
  stamp.Minute = reader.I32();
  stamp.Second = reader.I32();
  return kCorruptNone;
}

bool WriteStamp(ConfigWriter& writer, const SetupConfig& config, lk::String&) {
  const StampRecord& stamp = config.UninstallerStamp;
  for (int32_t v : {stamp.Year, stamp.Month, stamp.Day, stamp.Hour, stamp.Minute, stamp.Second}) writer.I32(v);
  return true;
}

// The count is checked before the list is sized: a negative one would become enormous as size_t.
// The caller passes the code, so that damage in the licence list and in the readme list can be
// told apart.
int ReadBlobList(ConfigReader& reader, std::vector<lk::String>& list, int code) {
  const int32_t count = reader.I32();
  if (count < 0 || count > kMaxPageTexts) return code;
  list.assign(static_cast<size_t>(count), lk::String());
  // Blobs carry their own length, so these texts may contain zero bytes, which Text could not
  // store.
  for (lk::String& text : list) reader.Blob(text);
  return kCorruptNone;
}

// Applies the same limit as ReadBlobList, so a list accepted here is not refused when the block is
// read.
bool WriteBlobList(ConfigWriter& writer, const std::vector<lk::String>& list, const char* field,
                   lk::String& error) {
  if (!CountWithin(list.size(), kMaxPageTexts, field, error)) return false;
  writer.I32(static_cast<int32_t>(list.size()));
  for (const lk::String& text : list) writer.Blob(text);
  return true;
}

int ReadLicences(ConfigReader& reader, SetupConfig& config) {
  return ReadBlobList(reader, config.LicenceTexts, kCorruptLicenceCount);
}
bool WriteLicences(ConfigWriter& writer, const SetupConfig& config, lk::String& error) {
  return WriteBlobList(writer, config.LicenceTexts, "LicenceTexts", error);
}
int ReadReadmes(ConfigReader& reader, SetupConfig& config) {
  return ReadBlobList(reader, config.ReadmeTexts, kCorruptReadmeCount);
}
bool WriteReadmes(ConfigWriter& writer, const SetupConfig& config, lk::String& error) {
  return WriteBlobList(writer, config.ReadmeTexts, "ReadmeTexts", error);
}

// The size is read separately instead of through Blob because it decides whether BitmapTPI
// follows. With a size of zero or less no further byte is consumed, and BitmapTPI keeps the value
// it had.
int ReadBitmap(ConfigReader& reader, SetupConfig& config) {
  const int32_t size = reader.I32();
  config.Bitmap.Clear();
  if (size <= 0) return kCorruptNone;
  reader.BlobBody(size, config.Bitmap);
  config.BitmapTPI = reader.I32();
  return kCorruptNone;
}

// An empty bitmap takes four bytes, the zero size alone. A bitmap of 10 bytes takes 18: size, body
// and BitmapTPI. Writing BitmapTPI after a zero size would shift each later row by four bytes on
// reading.
bool WriteBitmap(ConfigWriter& writer, const SetupConfig& config, lk::String&) {
  if (config.Bitmap.IsEmpty()) {
    writer.I32(0);
    return true;
  }
  writer.Blob(config.Bitmap);
  writer.I32(config.BitmapTPI);
  return true;
}

// Nine 32-bit values, 36 bytes. The list of addresses here and the list of values in WritePages
// must keep the same order, as nothing in the block names them.
int ReadPages(ConfigReader& reader, SetupConfig& config) {
  PageSettings& p = config.Pages;
  for (int32_t* v : {&p.ExtraSpace, &p.Reserved, &p.DialogStyle, &p.LicencePage, &p.ReadmePage,
                     &p.DestinationPage, &p.StartMenuPage, &p.ProgressPage, &p.SummaryPage})
    *v = reader.I32();
  return kCorruptNone;
}

bool WritePages(ConfigWriter& writer, const SetupConfig& config, lk::String&) {
  const PageSettings& p = config.Pages;
  for (int32_t v : {p.ExtraSpace, p.Reserved, p.DialogStyle, p.LicencePage, p.ReadmePage,
                    p.DestinationPage, p.StartMenuPage, p.ProgressPage, p.SummaryPage})
    writer.I32(v);
  return true;
}

// This list has no count; it ends at a record whose path equals kDeletionListEnd and which has no
// further fields.
int ReadDeletions(ConfigReader& reader, SetupConfig& config) {
  config.ConditionalDeletions.clear();
  for (;;) {
    FileDeletion record;
    reader.Text(record.Path);
    // The marker is tested before the limit, so a list of exactly kMaxDeletions records followed
    // by the marker is accepted. The limit also ends the loop when the marker is missing, since an
    // exhausted block keeps delivering empty paths.
    if (record.Path == kDeletionListEnd) return kCorruptNone;
    if (static_cast<int32_t>(config.ConditionalDeletions.size()) >= kMaxDeletions) return kCorruptDeletionCount;
    record.Condition = reader.U8();
    reader.Text(record.Value);
    record.Flags = reader.U8();
    config.ConditionalDeletions.push_back(std::move(record));
  }
}

bool WriteDeletions(ConfigWriter& writer, const SetupConfig& config, lk::String& error) {
  if (!CountWithin(config.ConditionalDeletions.size(), kMaxDeletions, "ConditionalDeletions", error))
    return false;
  for (const FileDeletion& record : config.ConditionalDeletions) {
    // Such a record would end the list on reading, and its remaining fields would be read as the
    // next row. It is refused instead of being written.
    if (record.Path == kDeletionListEnd) {
      error = "ConditionalDeletions: a path equals the list's end marker";
      return false;
    }
    if (!WriteText(writer, record.Path, "ConditionalDeletions path", error)) return false;
    writer.U8(record.Condition);
    if (!WriteText(writer, record.Value, "ConditionalDeletions value", error)) return false;
    writer.U8(record.Flags);
  }
  // The marker is written even when there are no records; without it the reader would take the
  // following rows for deletions.
  return WriteText(writer, kDeletionListEnd, "ConditionalDeletions", error);
}

// Gives the stored order of the eight texts in one place for both directions, so reader and writer
// cannot drift apart. The index must be 0 to 7; it is not checked.
lk::String* AssociationTexts(FileAssociation& a, int i) {
  lk::String* texts[8] = {&a.Extension, &a.Label, &a.Description, &a.Verb,
                          &a.VerbText, &a.Command, &a.Language, &a.Icon};
  return texts[i];
}

// The count is checked before the vector is sized. Each record is Kind followed by the eight texts
// in the order of AssociationTexts.
int ReadAssociations(ConfigReader& reader, SetupConfig& config) {
  const int32_t count = reader.I32();
  if (count < 0 || count > kMaxConfigRecords) return kCorruptAssociationCount;
  config.Associations.assign(static_cast<size_t>(count), FileAssociation());
  for (FileAssociation& a : config.Associations) {
    a.Kind = reader.I32();
    for (int i = 0; i < 8; ++i) reader.Text(*AssociationTexts(a, i));
  }
  return kCorruptNone;
}

bool WriteAssociations(ConfigWriter& writer, const SetupConfig& config, lk::String& error) {
  if (!CountWithin(config.Associations.size(), kMaxConfigRecords, "Associations", error)) return false;
  writer.I32(static_cast<int32_t>(config.Associations.size()));
  // AssociationTexts wants a mutable record, hence the const_cast below; the texts are only read
  // through the pointers it returns.
  for (const FileAssociation& a : config.Associations) {
    writer.I32(a.Kind);
    for (int i = 0; i < 8; ++i)
      if (!WriteText(writer, *AssociationTexts(const_cast<FileAssociation&>(a), i), "Associations", error))
        return false;
  }
  return true;
}

// The record layout is fixed: the Texts, three bytes, Text6, then two more bytes. Text6 stays out
// of the Texts array because it is stored between the bytes.
int ReadShortcuts(ConfigReader& reader, SetupConfig& config) {
  const int32_t count = reader.I32();
  if (count < 0 || count > kMaxConfigRecords) return kCorruptShortcutCount;
  config.Shortcuts.assign(static_cast<size_t>(count), ConfigShortcut());
  for (ConfigShortcut& s : config.Shortcuts) {
    for (lk::String& text : s.Texts) reader.Text(text);
    s.Byte1 = reader.U8();
    s.Byte2 = reader.U8();
    s.Byte3 = reader.U8();
    reader.Text(s.Text6);
    s.Byte4 = reader.U8();
    s.Byte5 = reader.U8();
  }
  return kCorruptNone;
}

// Must mirror ReadShortcuts field by field; moving a byte across Text6 would misplace everything
// after it in the block.
bool WriteShortcuts(ConfigWriter& writer, const SetupConfig& config, lk::String& error) {
  if (!CountWithin(config.Shortcuts.size(), kMaxConfigRecords, "Shortcuts", error)) return false;
  writer.I32(static_cast<int32_t>(config.Shortcuts.size()));
  for (const ConfigShortcut& s : config.Shortcuts) {
    for (const lk::String& text : s.Texts)
      if (!WriteText(writer, text, "Shortcuts", error)) return false;
    writer.U8(s.Byte1);
    writer.U8(s.Byte2);
    writer.U8(s.Byte3);
    if (!WriteText(writer, s.Text6, "Shortcuts", error)) return false;
    writer.U8(s.Byte4);
    writer.U8(s.Byte5);
  }
  return true;
}

// Each record is a name, a kind byte and a value, and the value is stored as text whatever the
// kind says.
int ReadUninstallValues(ConfigReader& reader, SetupConfig& config) {
  const int32_t count = reader.I32();
  if (count < 0 || count > kMaxConfigRecords) return kCorruptUninstallValueCount;
  config.UninstallValues.assign(static_cast<size_t>(count), UninstallData());
  for (UninstallData& v : config.UninstallValues) {
    reader.Text(v.Name);
    v.Kind = reader.U8();
    reader.Text(v.Value);
  }
  return kCorruptNone;
}

bool WriteUninstallValues(ConfigWriter& writer, const SetupConfig& config, lk::String& error) {
  if (!CountWithin(config.UninstallValues.size(), kMaxConfigRecords, "UninstallValues", error)) return false;
  writer.I32(static_cast<int32_t>(config.UninstallValues.size()));
  for (const UninstallData& v : config.UninstallValues) {
    if (!WriteText(writer, v.Name, "UninstallValues name", error)) return false;
    writer.U8(v.Kind);
    if (!WriteText(writer, v.Value, "UninstallValues value", error)) return false;
  }
  return true;
}

// Works as ReadDeletions does: the first text of a record is either a window class or the end
// marker, and the limit bounds the loop if no marker comes.
int ReadApplications(ConfigReader& reader, SetupConfig& config) {
  config.ApplicationsToClose.clear();
  for (;;) {
    ApplicationToClose record;
    reader.Text(record.WindowClass);
    if (record.WindowClass == kCloseListEnd) return kCorruptNone;
    if (static_cast<int32_t>(config.ApplicationsToClose.size()) >= kMaxCloseRecords) return kCorruptCloseCount;
    reader.Text(record.WindowTitle);
    reader.Text(record.ProgramName);
    record.Mode = reader.U8();
    record.Flags = reader.U8();
    config.ApplicationsToClose.push_back(std::move(record));
  }
}

bool WriteApplications(ConfigWriter& writer, const SetupConfig& config, lk::String& error) {
  if (!CountWithin(config.ApplicationsToClose.size(), kMaxCloseRecords, "ApplicationsToClose", error))
    return false;
  for (const ApplicationToClose& r : config.ApplicationsToClose) {
    // A window class equal to the marker would cut the list short on reading, so the configuration
    // is refused.
    if (r.WindowClass == kCloseListEnd) {
      error = "ApplicationsToClose: a window class equals the list's end marker";
      return false;
    }
    if (!WriteText(writer, r.WindowClass, "ApplicationsToClose", error) ||
        !WriteText(writer, r.WindowTitle, "ApplicationsToClose", error) ||
        !WriteText(writer, r.ProgramName, "ApplicationsToClose", error))
      return false;
    writer.U8(r.Mode);
    writer.U8(r.Flags);
  }
  return WriteText(writer, kCloseListEnd, "ApplicationsToClose", error);
}

// The checked count is kept in the configuration because ReadLanguageNames and ReadMessages size
// their tables from it; this row has to stay ahead of both.
int ReadLanguageCount(ConfigReader& reader, SetupConfig& config) {
  config.LanguageCount = reader.U8();
  if (config.LanguageCount < 1 || config.LanguageCount > kMaxLanguages) return kCorruptLanguageCount;
  return kCorruptNone;
}

// The count comes from the names themselves and not from config.LanguageCount, so a configuration
// assembled in memory need not keep that field up to date.
bool WriteLanguageCount(ConfigWriter& writer, const SetupConfig& config, lk::String& error) {
  const size_t count = config.LanguageNames.size();
  if (count < 1 || count > static_cast<size_t>(kMaxLanguages)) {
    error = lk::String::Formatted("LanguageNames: %d languages, 1 to %d are allowed",
                                  static_cast<int>(count), kMaxLanguages);
    return false;
  }
  // The count is stored in one byte, so kMaxLanguages must not exceed 255, or the cast would drop
  // the upper bits.
  writer.U8(static_cast<uint8_t>(count));
  return true;
}

// This is the number of messages per language, not of stored texts; ReadMessages multiplies it by
// the language count.
int ReadMessageCount(ConfigReader& reader, SetupConfig& config) {
  config.MessageCount = reader.I32();
  if (config.MessageCount < 1 || config.MessageCount > kMaxMessages) return kCorruptMessageCount;
  return kCorruptNone;
}

// Derives the messages per language from the size of the whole table: 300 texts in 3 languages
// give 100, while 301 leave a remainder of 1 and are refused, because a reader could not rebuild
// such a table from the two counts.
bool WriteMessageCount(ConfigWriter& writer, const SetupConfig& config, lk::String& error) {
  const size_t languages = config.LanguageNames.size();
  const size_t messages = languages ? config.Messages.size() / languages : 0;
  // The zero test must come first: it keeps the remainder from being taken with a divisor of zero.
  if (languages == 0 || config.Messages.size() % languages != 0 || messages < 1 ||
      messages > static_cast<size_t>(kMaxMessages)) {
    error = lk::String::Formatted(
        "Messages: %d texts do not fill a table of 1 to %d messages in %d languages",
        static_cast<int>(config.Messages.size()), kMaxMessages, static_cast<int>(languages));
    return false;
  }
  writer.I32(static_cast<int32_t>(messages));
  return true;
}

// No count is stored here; it was read by row 61. DefaultLanguage is worked out again from the
// names on each read, and no row stores it.
int ReadLanguageNames(ConfigReader& reader, SetupConfig& config) {
  config.LanguageNames.assign(config.LanguageCount, lk::String());
  for (lk::String& name : config.LanguageNames) reader.Text(name);
  config.DefaultLanguage = FindDefaultLanguage(config.LanguageNames);
  return kCorruptNone;
}

bool WriteLanguageNames(ConfigWriter& writer, const SetupConfig& config, lk::String& error) {
  // Only the names go out, as WriteLanguageCount has already written and checked how many there
  // are.
  for (const lk::String& name : config.LanguageNames)
    if (!WriteText(writer, name, "LanguageNames", error)) return false;
  return true;
}

int ReadMessages(ConfigReader& reader, SetupConfig& config) {
  // Both factors have passed their range checks, which bounds the reservation below. With 100
  // messages in 3 languages, 300 texts are read.
  const size_t total = static_cast<size_t>(config.MessageCount) * config.LanguageCount;
  config.Messages.clear();
  config.Messages.reserve(total);
  for (size_t i = 0; i < total; ++i) {
    // The entry is added first and then read in place; on an early return the table therefore ends
    // with the text that ran past the block.
    config.Messages.emplace_back();
    reader.Text(config.Messages.back());
    // Once the block is exhausted the end marker can only read as zero, so
    // the outcome is settled; stop instead of filling the table with empties.
    if (reader.Overrun()) return kCorruptEndMarker;
  }
  return kCorruptNone;
}

bool WriteMessages(ConfigWriter& writer, const SetupConfig& config, lk::String& error) {
  // The texts go out in table order without a count. WriteMessageCount has already made sure that
  // their number is messages times languages.
  for (const lk::String& text : config.Messages)
    if (!WriteText(writer, text, "Messages", error)) return false;
  return true;
}

bool HasCopyright(const SetupConfig& config) { return config.CopyrightPos != 0; }
bool IsAddOn(const SetupConfig& config) { return config.Flag(kAddOnProduct); }
bool HasUninstaller(const SetupConfig& config) { return config.Flag(kUninstaller); }

// ---- table builders ----

constexpr ConfigRow Plain(int number, const char* name, RowKind kind, void* (*field)(SetupConfig&),
                          bool (*present)(const SetupConfig&) = nullptr, char sub = 0) {
  // The values are matched to ConfigRow's members by position. The zero check code switches the
  // range test off, which makes the zero limits meaningless here.
  return ConfigRow{number, sub, name, kind, field, present, 0, 0, 0, nullptr, nullptr, 0};
}

// Both limits are inclusive. The kind must be U16 or I32, because WriteConfigRows fetches the
// value to check as one of these; the U32 end marker is the exception, as it is written on a
// separate path.
constexpr ConfigRow Checked(int number, const char* name, RowKind kind, void* (*field)(SetupConfig&),
                            int64_t min, int64_t max, int code) {
  return ConfigRow{number, 0, name, kind, field, nullptr, min, max, code, nullptr, nullptr, 0};
}

// Field is null in these rows, so the kind has to be tested before row.Field is called, as both
// table walks do.
constexpr ConfigRow Custom(int number, const char* name, int (*read)(ConfigReader&, SetupConfig&),
                           bool (*write)(ConfigWriter&, const SetupConfig&, lk::String&)) {
  return ConfigRow{number, 0, name, RowKind::Custom, nullptr, nullptr, 0, 0, 0, read, write, 0};
}

using C = SetupConfig;
using K = RowKind;

// Inserting, removing or moving a row changes the format for blocks already written. Parts that
// share a number are separate rows, each with its own name. Rows 61 to 64 depend on one another in
// this order. The URL rows use lambdas because a member pointer cannot name an array element, and
// the last value of the Raw row is the number of bytes copied straight into its member.
const ConfigRow kRows[] = {
    Plain(1, "ProductFlags", K::U64, FieldOf<&C::ProductFlags>),
    Plain(2, "ProductFlags2", K::U32, FieldOf<&C::ProductFlags2>),
    Plain(3, "AutomaticSetting", K::U8, FieldOf<&C::AutomaticSetting>),
    Plain(4, "TaskbarText", K::Text, FieldOf<&C::TaskbarText>),
    Plain(5, "DisplayTitle", K::Text, FieldOf<&C::DisplayTitle>),
    Plain(6, "TitleSize", K::F64, FieldOf<&C::TitleSize>),
    Plain(7, "ProgressPosition", K::U32, FieldOf<&C::ProgressPosition>),
    Checked(8, "StepDelay", K::U16, FieldOf<&C::StepDelay>, 0, 9999, kCorruptStepDelay),
    Plain(9, "ShortcutMode", K::U8, FieldOf<&C::ShortcutMode>),
    Custom(10, "UninstallerStamp", ReadStamp, WriteStamp),
    Plain(11, "Publisher", K::Text, FieldOf<&C::Publisher>),
    Plain(12, "ProductName", K::Text, FieldOf<&C::ProductName>),
    Plain(13, "Description", K::Text, FieldOf<&C::Description>),
    Plain(14, "Bitness", K::U8, FieldOf<&C::Bitness>),
    Plain(15, "SharedInAppData", K::U8, FieldOf<&C::SharedInAppData>),
    Plain(16, "SharedPath", K::Text, FieldOf<&C::SharedPath>),
    Plain(17, "ProductStartMenu", K::Text, FieldOf<&C::ProductStartMenu>),
    Plain(18, "DisplayVersion", K::Text, FieldOf<&C::DisplayVersion>),
    Plain(19, "DefaultDir", K::Text, FieldOf<&C::DefaultDir>),
    Plain(20, "ProductRegistry", K::Text, FieldOf<&C::ProductRegistry>),
    Plain(21, "Registry2Text", K::Text, FieldOf<&C::Registry2Text>),
    Checked(22, "BitmapSize", K::I32, FieldOf<&C::BitmapSize>, 0, 100, kCorruptBitmapSize),
    Plain(23, "StretchMode", K::I32, FieldOf<&C::StretchMode>),
    Custom(24, "LicenceTexts", ReadLicences, WriteLicences),
    Custom(25, "ReadmeTexts", ReadReadmes, WriteReadmes),
    Plain(26, "UninstallSubdir", K::Text, FieldOf<&C::UninstallSubdir>),
    Plain(27, "UninstallerName", K::Text, FieldOf<&C::UninstallerName>),
    Plain(28, "UninstallKey", K::Text, FieldOf<&C::UninstallKey>),
    Plain(29, "LegacyDirValue", K::Text, FieldOf<&C::LegacyDirValue>),
    Plain(30, "BannerText", K::Text, FieldOf<&C::BannerText>),
    Plain(31, "DialogImageFrame", K::U8, FieldOf<&C::DialogImageFrame>),
    Plain(32, "TitleColor", K::U32, FieldOf<&C::TitleColor>),
    Plain(33, "TitleShadow", K::U8, FieldOf<&C::TitleShadow>),
    Plain(34, "TitlePosition", K::U8, FieldOf<&C::TitlePosition>),
    Plain(35, "TitleFont", K::Text, FieldOf<&C::TitleFont>),
    Plain(36, "TopColor", K::U32, FieldOf<&C::TopColor>),
    Plain(37, "BottomColor", K::U32, FieldOf<&C::BottomColor>),
    Custom(38, "Bitmap", ReadBitmap, WriteBitmap),
    Plain(39, "CopyrightPos", K::U8, FieldOf<&C::CopyrightPos>),
    Plain(39, "CopyrightColor", K::U32, FieldOf<&C::CopyrightColor>, HasCopyright, 'a'),
    Plain(39, "CopyrightSize", K::F64, FieldOf<&C::CopyrightSize>, HasCopyright, 'b'),
    Plain(39, "CopyrightText", K::Text, FieldOf<&C::CopyrightText>, HasCopyright, 'c'),
    Plain(39, "CopyrightFont", K::Text, FieldOf<&C::CopyrightFont>, HasCopyright, 'd'),
    Plain(40, "MasterKey", K::Text, FieldOf<&C::MasterKey>, IsAddOn),
    Plain(40, "MasterName", K::Text, FieldOf<&C::MasterName>, IsAddOn),
    Plain(41, "DesktopFolderText", K::Text, FieldOf<&C::DesktopFolderText>),
    Plain(42, "DesktopFolderIcon", K::Blob, FieldOf<&C::DesktopFolderIcon>),
    Plain(43, "PreInstallBatch", K::Text, FieldOf<&C::PreInstallBatch>),
    Plain(43, "PostInstallBatch", K::Text, FieldOf<&C::PostInstallBatch>),
    Plain(43, "InstallExitBatch", K::Text, FieldOf<&C::InstallExitBatch>),
    Plain(43, "UninstallBatch1", K::Text, FieldOf<&C::UninstallBatch1>),
    Plain(43, "UninstallBatch2", K::Text, FieldOf<&C::UninstallBatch2>),
    Plain(43, "UpgradeBatch", K::Text, FieldOf<&C::UpgradeBatch>),
    Plain(43, "ReinstallBatch", K::Text, FieldOf<&C::ReinstallBatch>),
    ConfigRow{44, 0, "DateValue", K::Raw, FieldOf<&C::DateValue>, nullptr, 0, 0, 0, nullptr, nullptr, 20},
    Plain(45, "ExcludedSystems", K::U32, FieldOf<&C::ExcludedSystems>),
    Plain(46, "ExternalArchive", K::U8, FieldOf<&C::ExternalArchive>),
    Plain(47, "AdminRequirement", K::U8, FieldOf<&C::AdminRequirement>),
    Plain(48, "OpenAfterInstall", K::Text, FieldOf<&C::OpenAfterInstall>),
    Plain(48, "RunAfterInstall", K::Text, FieldOf<&C::RunAfterInstall>),
    Plain(48, "OpenAfterInstall2", K::Text, FieldOf<&C::OpenAfterInstall2>),
    Plain(48, "OutcomeNotifyURL1", K::Text, [](C& c) -> void* { return &c.OutcomeNotifyURLs[0]; }),
    Plain(48, "OutcomeNotifyURL2", K::Text, [](C& c) -> void* { return &c.OutcomeNotifyURLs[1]; }),
    Plain(48, "OutcomeNotifyURL3", K::Text, [](C& c) -> void* { return &c.OutcomeNotifyURLs[2]; }),
    Plain(48, "OutcomeNotifyURL4", K::Text, [](C& c) -> void* { return &c.OutcomeNotifyURLs[3]; }),
    Plain(48, "NotifyURL", K::Text, FieldOf<&C::NotifyURL>),
    Plain(49, "MinUpgradeVersion", K::Text, FieldOf<&C::MinUpgradeVersion>),
    Plain(50, "Password", K::Text, FieldOf<&C::Password>),
    Plain(51, "MustUninstallBelow", K::Text, FieldOf<&C::MustUninstallBelow>),
    Plain(52, "FirewallText", K::Text, FieldOf<&C::FirewallText>),
    Custom(53, "Pages", ReadPages, WritePages),
    Plain(54, "UninstallerIcon", K::Blob, FieldOf<&C::UninstallerIcon>, HasUninstaller),
    Custom(55, "ConditionalDeletions", ReadDeletions, WriteDeletions),
    Custom(56, "Associations", ReadAssociations, WriteAssociations),
    Custom(57, "Shortcuts", ReadShortcuts, WriteShortcuts),
    Plain(58, "RootShortcutTarget", K::Text, FieldOf<&C::RootShortcutTarget>),
    Plain(58, "RootShortcutName", K::Text, FieldOf<&C::RootShortcutName>),
    Custom(59, "UninstallValues", ReadUninstallValues, WriteUninstallValues),
    Custom(60, "ApplicationsToClose", ReadApplications, WriteApplications),
    Custom(61, "LanguageCount", ReadLanguageCount, WriteLanguageCount),
    Custom(62, "MessageCount", ReadMessageCount, WriteMessageCount),
    Custom(63, "LanguageNames", ReadLanguageNames, WriteLanguageNames),
    Custom(64, "Messages", ReadMessages, WriteMessages),
    Checked(65, "EndMarker", K::U32, FieldOf<&C::EndMarker>, kConfigEndMarker, kConfigEndMarker,
            kCorruptEndMarker),
    // The engine's own settings follow the end marker; a block that ends at
    // the marker reads them as empty texts.
    Plain(66, "CrashReportURL", K::Text, FieldOf<&C::CrashReportURL>),
    Plain(66, "CrashReportSender", K::Text, FieldOf<&C::CrashReportSender>),
    Plain(66, "CrashReportHeader", K::Text, FieldOf<&C::CrashReportHeader>),
    Plain(66, "CrashReportMaker", K::Text, FieldOf<&C::CrashReportMaker>),
    Plain(66, "CrashReportLabel", K::Text, FieldOf<&C::CrashReportLabel>),
};

// Reads one scalar row; returns the value for the range check.
int64_t ReadScalar(ConfigReader& reader, const ConfigRow& row, void* field) {
  // The field is overwritten through a pointer of the type the kind promises. The integer kinds up
  // to 32 bits return the stored value widened to 64 bits, so a large U32 stays positive in the
  // comparison; the other kinds return 0 and cannot be range-checked.
  switch (row.Kind) {
    case K::U8: return *static_cast<uint8_t*>(field) = reader.U8();
    case K::U16: return *static_cast<uint16_t*>(field) = reader.U16();
    case K::U32: return *static_cast<uint32_t*>(field) = reader.U32();
    case K::I32: return *static_cast<int32_t*>(field) = reader.I32();
    case K::U64: *static_cast<uint64_t*>(field) = reader.U64(); return 0;
    case K::F64: *static_cast<double*>(field) = reader.F64(); return 0;
    case K::Text: reader.Text(*static_cast<lk::String*>(field)); return 0;
    case K::Blob: reader.Blob(*static_cast<lk::String*>(field)); return 0;
    case K::Raw: reader.Bytes(field, row.RawSize); return 0;
    // Not reached from ReadConfigRows, which sends custom rows to their own reader.
    case K::Custom: return 0;
  }
  return 0;
}

// The counterpart of ReadScalar; the two must treat each kind alike. Text is the one kind that can
// fail, and the row name then goes into the error.
bool WriteScalar(ConfigWriter& writer, const ConfigRow& row, const SetupConfig& config, lk::String& error) {
  // The accessor hands out a mutable address; writing only reads through it.
  void* field = row.Field(const_cast<SetupConfig&>(config));
  switch (row.Kind) {
    case K::U8: writer.U8(*static_cast<uint8_t*>(field)); return true;
    case K::U16: writer.U16(*static_cast<uint16_t*>(field)); return true;
    case K::U32: writer.U32(*static_cast<uint32_t*>(field)); return true;
    case K::I32: writer.I32(*static_cast<int32_t*>(field)); return true;
    case K::U64: writer.U64(*static_cast<uint64_t*>(field)); return true;
    case K::F64: writer.F64(*static_cast<double*>(field)); return true;
    case K::Text: return WriteText(writer, *static_cast<lk::String*>(field), row.Name, error);
    case K::Blob: writer.Blob(*static_cast<lk::String*>(field)); return true;
    // Raw bytes are copied as they lie in memory, with no byte-order conversion.
    case K::Raw: writer.Put(field, row.RawSize); return true;
    case K::Custom: return true;
  }
  return true;
}

}  // namespace

// ---- ConfigReader ----

void ConfigReader::Bytes(void* out, int32_t n) {
  // Fills all n bytes of the output whatever is left, so callers need no error path. With 4 bytes
  // wanted and 2 left, 2 are copied, 2 are set to zero, the overrun flag is set and the position
  // stops at the end of the block.
  if (n <= 0) return;
  const int32_t left = length_ - pos_;
  const int32_t take = n < left ? n : left;
  if (take > 0) std::memcpy(out, data_ + pos_, static_cast<size_t>(take));
  if (take < n) {
    std::memset(static_cast<uint8_t*>(out) + (take > 0 ? take : 0), 0, static_cast<size_t>(n - (take > 0 ? take : 0)));
    overrun_ = true;
  }
  // The position advances by the bytes really taken, not by n, so it does not move beyond the
  // block.
  pos_ += take > 0 ? take : 0;
}

uint8_t ConfigReader::U8() {
  uint8_t b[1];
  Bytes(b, 1);
  return b[0];
}

// Values are stored low byte first and put together by shifts, so the result does not depend on
// the machine's byte order: 34 12 gives 0x1234.
uint16_t ConfigReader::U16() {
  uint8_t b[2];
  Bytes(b, 2);
  return static_cast<uint16_t>(b[0] | b[1] << 8);
}

uint32_t ConfigReader::U32() {
  uint8_t b[4];
  Bytes(b, 4);
  // Each byte is widened to uint32_t before the shift; as a plain int, a top byte of 0x80 or more
  // would be shifted into the sign bit.
  return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

uint64_t ConfigReader::U64() {
  // The low half is read in a statement of its own. The operands of | have no fixed order of
  // evaluation, so two U32 calls in one expression could swap the halves.
  const uint64_t low = U32();
  return low | uint64_t{U32()} << 32;
}

// The bits are taken over unchanged, so a value written by ConfigWriter::F64 comes back exactly.
double ConfigReader::F64() { return std::bit_cast<double>(U64()); }

// Takes the bytes up to the next zero and steps over it: for "abc" and its terminator the text is
// 3 bytes and the position moves by 4. Without a terminator the rest of the block becomes the text
// and the overrun flag is set.
void ConfigReader::Text(lk::String& out) {
  int32_t end = pos_;
  while (end < length_ && data_[end] != 0) ++end;
  out.Assign(data_ + pos_, end - pos_);
  if (end < length_) {
    pos_ = end + 1;
  } else {
    // The terminator would be a zero byte read past the end.
    pos_ = length_;
    overrun_ = true;
  }
}

// A 32-bit length comes first; zero or a negative length gives an empty result.
void ConfigReader::Blob(lk::String& out) { BlobBody(I32(), out); }

// Separate from Blob for callers that have already read the length, as ReadBitmap has.
void ConfigReader::BlobBody(int32_t n, lk::String& out) {
  out.Clear();
  if (n <= 0) return;
  // Bytes beyond the block would be zeros; they are not stored, so a bogus
  // length never allocates more than the block holds.
  const int32_t left = length_ - pos_;
  const int32_t take = n < left ? n : left;
  if (take > 0) out.Assign(data_ + pos_, take);
  // Unlike Bytes, a short block gives a shorter result without padding: a length of 100 with 30
  // bytes left yields 30 bytes and an overrun.
  pos_ += take;
  if (take < n) overrun_ = true;
}

// ---- ConfigWriter ----

void ConfigWriter::Put(const void* bytes, int32_t n) {
  // An empty text or blob reaches this with a length of zero and adds nothing.
  if (n > 0) out_.Append(bytes, n);
}

void ConfigWriter::U16(uint16_t v) {
  const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  Put(b, 2);
}

void ConfigWriter::U32(uint32_t v) {
  const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 24)};
  Put(b, 4);
}

// Low half first, the order in which ConfigReader::U64 takes them.
void ConfigWriter::U64(uint64_t v) {
  U32(static_cast<uint32_t>(v));
  U32(static_cast<uint32_t>(v >> 32));
}

void ConfigWriter::F64(double v) { U64(std::bit_cast<uint64_t>(v)); }

bool ConfigWriter::Text(const lk::String& text) {
  // Tested before anything is put out, so a refused text leaves no partial bytes behind.
  if (HasZeroByte(text)) return false;
  Put(text.Data(), text.Length());
  U8(0);
  return true;
}

// The length prefix allows zero bytes in the content, so no check is needed and the call cannot
// fail.
void ConfigWriter::Blob(const lk::String& bytes) {
  I32(bytes.Length());
  Put(bytes.Data(), bytes.Length());
}

// ---- the table ----

const ConfigRow* ConfigRows(int32_t& count) {
  count = static_cast<int32_t>(sizeof(kRows) / sizeof(kRows[0]));
  return kRows;
}

// Fills the configuration as it goes, so after an error code the rows before the failure have
// already been stored. A hook can end the walk early with a code of its own.
int ReadConfigRows(const uint8_t* block, int32_t length, SetupConfig& config, RowHook hook, void* context) {
  // A null block is read as an empty one. The walk then cannot succeed: at the latest the language
  // count reads as 0, which is below the minimum of 1.
  ConfigReader reader(block, block ? length : 0);
  for (const ConfigRow& row : kRows) {
    // An absent row consumes no bytes, leaves its field as it was and is not reported to the hook.
    if (row.Present && !row.Present(config)) continue;
    int code = kCorruptNone;
    if (row.Kind == K::Custom) {
      code = row.Read(reader, config);
    } else {
      const int64_t value = ReadScalar(reader, row, row.Field(config));
      // A StepDelay of 10000 lies above 9999 and returns kCorruptStepDelay. For the end marker
      // both limits are the same number, so only that exact value passes.
      if (row.CheckCode != 0 && (value < row.Min || value > row.Max)) code = row.CheckCode;
    }
    // The hook sees only rows that were read and accepted, with the position just after the row.
    if (code == kCorruptNone && hook) code = hook(context, row, config, reader.Position());
    if (code != kCorruptNone) return code;
  }
  return kCorruptNone;
}

// Builds the block in a local string and hands it over at the end, so on failure the caller's
// block is unchanged and the error text names the cause.
bool WriteConfigRows(const SetupConfig& config, lk::String& block, lk::String& error) {
  lk::String out;
  ConfigWriter writer(out);
  for (const ConfigRow& row : kRows) {
    if (row.Present && !row.Present(config)) continue;
    bool ok = true;
    if (row.Kind == K::Custom) {
      ok = row.Write(writer, config, error);
    } else if (row.Number == 65) {
      // The constant is written whatever config.EndMarker holds, so a configuration built in
      // memory need not set it. This branch finds the row by its number, which must change with it
      // if the rows are renumbered.
      writer.U32(kConfigEndMarker);
    } else {
      ok = WriteScalar(writer, row, config, error);
      // The check comes after the bytes have gone to the local string; that does no harm, since a
      // failure returns before the swap.
      if (ok && row.CheckCode != 0) {
        // Anything other than U16 is read as a 32-bit integer, so a checked row of a narrower kind
        // would read beyond its field.
        const int64_t value = row.Kind == K::U16 ? *static_cast<uint16_t*>(row.Field(const_cast<C&>(config)))
                                                 : *static_cast<int32_t*>(row.Field(const_cast<C&>(config)));
        if (value < row.Min || value > row.Max) {
          error = lk::String::Formatted("%s: %lld is outside %lld to %lld", row.Name, static_cast<long long>(value),
                                        static_cast<long long>(row.Min), static_cast<long long>(row.Max));
          ok = false;
        }
      }
    }
    if (!ok) return false;
  }
  block.Swap(out);
  return true;
}

lk::String RowLabel(const ConfigRow& row) {
  // Gives "39a" for a row with a sub letter and "40" for one without. Rows that share a number and
  // have no letter get the same label, so only the name tells them apart.
  lk::String label = lk::String::Number(row.Number);
  if (row.Sub) label.AppendChar(row.Sub);
  return label;
}

}  // namespace sea

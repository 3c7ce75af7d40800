#include "builder/PayloadWriter.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "builder/ArchiveWriter.h"
#include "builder/DuplicateData.h"
#include "builder/PeWriter.h"
#include "builder/ProjectAppearance.h"
#include "core/Checksum.h"
#include "core/Crc32c.h"
#include "core/compress/BlockEncoder.h"
#include "installer/ArchiveRecord.h"
#include "installer/ConfigRows.h"
#include "installer/DataReference.h"
#include "installer/OptionBits.h"
#include "installer/PasswordHash.h"
#include "installer/PayloadDigest.h"
#include "installer/PayloadFormat.h"

namespace builder {
namespace fs = std::filesystem;

namespace {

lk::String L(const std::string& text) { return lk::String(text.data(), static_cast<int32_t>(text.size())); }

// A text field. Project texts are UTF-8; the target's ANSI code page is not
// known here, so a text with any non-ASCII character travels as marked UTF-8
// ("|" + UTF-8), which the engine converts for the wide system calls. Pure
// ASCII reads the same in every code page and stays as it is.
lk::String T(const std::string& text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return L("|" + text);
  }
  return L(text);
}

// The password field holds a salted PBKDF2 record, never the password: an
// installer can be taken apart by anyone who has a copy. The same inputs must
// give the same installer, so the salt is derived from the product's identity
// instead of drawn at random; two products with one password still get
// different records. The password is hashed as the UTF-8 text of the project
// file; the password page hashes the typed text as UTF-8 too.
lk::String PasswordField(const Project& p) {
  if (p.Password.empty()) return lk::String();
  const std::string identity = "brisolt-build password salt\n" + p.Name + "\n" + p.Version + "\n" + p.Publisher;
  const sea::Sha256Digest digest = sea::Sha256(identity.data(), identity.size());
  const std::string salt(reinterpret_cast<const char*>(digest.data()), sea::kPasswordSaltBytes);
  return L(sea::MakePasswordRecord(p.Password, salt));
}

int64_t FileTime(const std::string& path) {
  std::error_code ec;
  auto written = fs::last_write_time(path, ec);
  if (ec) return 0;
  auto system = std::chrono::file_clock::to_sys(written);
  return std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

}  // namespace

sea::StampRecord StampFromUnixTime(int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm parts{};
  gmtime_r(&t, &parts);
  sea::StampRecord stamp;
  stamp.Year = parts.tm_year + 1900;
  stamp.Month = parts.tm_mon + 1;
  stamp.Day = parts.tm_mday;
  stamp.Hour = parts.tm_hour;
  stamp.Minute = parts.tm_min;
  stamp.Second = parts.tm_sec;
  return stamp;
}

std::vector<int32_t> PlanBlocks(int64_t streamLength, const std::vector<int64_t>& recordStarts, int32_t blockSize) {
  std::vector<int32_t> blocks;
  int64_t start = 0;
  while (start < streamLength) {
    int64_t end = std::min(streamLength, start + blockSize);
    // The engine reads a record's length only from the front block, so a
    // block never ends inside a length field.
    auto after = std::upper_bound(recordStarts.begin(), recordStarts.end(), end - 1);
    if (after != recordStarts.begin()) {
      int64_t last = *(after - 1);
      if (last > start && last < end && last + 4 > end) end = last;
    }
    blocks.push_back(static_cast<int32_t>(end - start));
    start = end;
  }
  return blocks;
}

sea::SetupConfig MakeSetupConfig(const Project& p, const sea::StampRecord& uninstallerStamp) {
  sea::SetupConfig c;
  c.ProductFlags = p.ProductFlags;
  c.ProductFlags2 = p.ProductFlags2;
  c.AutomaticSetting = p.Automatic;
  c.TaskbarText = T(p.TaskbarText.empty() ? p.Name : p.TaskbarText);
  c.DisplayTitle = T(p.DisplayTitle);
  c.TitleSize = p.TitleSize;
  c.ProgressPosition = p.ProgressPosition;
  c.StepDelay = p.StepDelay;
  c.ShortcutMode = p.ShortcutMode;
  c.UninstallerStamp = uninstallerStamp;
  c.Publisher = T(p.Publisher);
  c.ProductName = T(p.Name);
  c.Description = T(p.Description);
  c.Bitness = p.Bitness;
  c.SharedInAppData = p.SharedInAppData ? 1 : 0;
  c.SharedPath = T(p.SharedPath);
  c.ProductStartMenu = T(p.StartMenu);
  c.DisplayVersion = T(p.Version);
  c.DefaultDir = T(p.DefaultDir);
  c.ProductRegistry = T(p.ProductRegistry);
  c.Registry2Text = T(p.RegistryText);
  c.BitmapSize = p.BitmapSize;
  c.StretchMode = p.StretchMode;
  for (const std::string& text : p.Licences) c.LicenceTexts.push_back(L(text));
  for (const std::string& text : p.Readmes) c.ReadmeTexts.push_back(L(text));
  c.UninstallSubdir = T(p.UninstallSubdir);
  c.UninstallerName = T(p.UninstallerName);
  c.UninstallKey = T(p.UninstallKey);
  c.LegacyDirValue = T(p.LegacyDirValue);
  c.BannerText = T(p.BannerText);
  c.DialogImageFrame = p.DialogImageFrame;
  c.TitleColor = p.TitleColor;
  c.TitleShadow = p.TitleShadow;
  c.TitlePosition = p.TitlePosition;
  c.TitleFont = T(p.TitleFont);
  c.TopColor = p.TopColor;
  c.BottomColor = p.BottomColor;
  c.Bitmap = L(p.BitmapData);
  c.BitmapTPI = p.BitmapTransparentIndex;
  c.CopyrightPos = p.CopyrightPos;
  c.CopyrightColor = p.CopyrightColor;
  c.CopyrightSize = p.CopyrightSize;
  c.CopyrightText = T(p.CopyrightText);
  c.CopyrightFont = T(p.CopyrightFont);
  c.MasterKey = T(p.MasterKey);
  c.MasterName = T(p.MasterName);
  c.DesktopFolderText = T(p.DesktopFolderText);
  c.DesktopFolderIcon = L(p.DesktopFolderIcon);
  c.PreInstallBatch = T(p.Batches[0]);
  c.PostInstallBatch = T(p.Batches[1]);
  c.InstallExitBatch = T(p.Batches[2]);
  c.UninstallBatch1 = T(p.Batches[3]);
  c.UninstallBatch2 = T(p.Batches[4]);
  c.UpgradeBatch = T(p.Batches[5]);
  c.ReinstallBatch = T(p.Batches[6]);
  c.ExcludedSystems = p.ExcludedSystems;
  c.ExternalArchive = p.ExternalArchive ? 1 : 0;
  c.AdminRequirement = p.AdminRequirement;
  c.OpenAfterInstall = T(p.FinalActions[0]);
  c.RunAfterInstall = T(p.FinalActions[1]);
  c.OpenAfterInstall2 = T(p.FinalActions[2]);
  for (int i = 0; i < 4; ++i) c.OutcomeNotifyURLs[i] = T(p.FinalActions[3 + i]);
  c.NotifyURL = T(p.FinalActions[7]);
  c.CrashReportURL = T(p.CrashReport[0]);
  c.CrashReportSender = T(p.CrashReport[1]);
  c.CrashReportHeader = T(p.CrashReport[2]);
  c.CrashReportMaker = T(p.CrashReport[3]);
  c.CrashReportLabel = T(p.CrashReport[4]);
  c.MinUpgradeVersion = T(p.MinUpgradeVersion);
  c.Password = PasswordField(p);
  c.MustUninstallBelow = T(p.MustUninstallBelow);
  c.FirewallText = T(p.FirewallText);
  c.Pages.ExtraSpace = p.PageSettings[0];
  c.Pages.Reserved = p.PageSettings[1];
  c.Pages.DialogStyle = p.PageSettings[2];
  c.Pages.LicencePage = p.PageSettings[3];
  c.Pages.ReadmePage = p.PageSettings[4];
  c.Pages.DestinationPage = p.PageSettings[5];
  c.Pages.StartMenuPage = p.PageSettings[6];
  c.Pages.ProgressPage = p.PageSettings[7];
  c.Pages.SummaryPage = p.PageSettings[8];
  c.UninstallerIcon = L(p.UninstallerIcon);
  for (const ProjectDeletion& d : p.Deletions) {
    sea::FileDeletion row;
    row.Path = T(d.Path);
    row.Condition = d.Kind;
    row.Value = T(d.Value);
    row.Flags = d.Flags;
    c.ConditionalDeletions.push_back(row);
  }
  for (const ProjectAssociation& a : p.Associations) {
    sea::FileAssociation row;
    row.Kind = a.Kind;
    row.Extension = T(a.Extension);
    row.Label = T(a.Label);
    row.Description = T(a.Description);
    row.Verb = T(a.Verb);
    row.VerbText = T(a.VerbText);
    row.Command = T(a.Command);
    row.Language = T(a.Language);
    row.Icon = T(a.Icon);
    c.Associations.push_back(row);
  }
  // Shortcut rows: target, name, icon, arguments, working folder; desktop,
  // Start menu, startup; other folder; show; permanent.
  for (const ProjectShortcut& s : p.Shortcuts) {
    sea::ConfigShortcut row;
    row.Texts = {T(s.Target), T(s.Name), T(s.Icon), T(s.Arguments), T(s.WorkingDir)};
    row.Byte1 = s.Desktop ? 1 : 0;
    row.Byte2 = s.StartMenu ? 1 : 0;
    row.Byte3 = s.Startup ? 1 : 0;
    row.Text6 = T(s.OtherFolder);
    row.Byte4 = s.Show;
    row.Byte5 = s.Permanent ? 1 : 0;
    c.Shortcuts.push_back(row);
  }
  c.RootShortcutTarget = T(p.RootShortcutTarget);
  c.RootShortcutName = T(p.RootShortcutName);
  for (const ProjectUninstallValue& v : p.UninstallValues) {
    sea::UninstallData row;
    row.Name = T(v.Name);
    row.Kind = v.Kind;
    row.Value = T(v.Value);
    c.UninstallValues.push_back(row);
  }
  for (const ProjectCloseApp& a : p.CloseApps) {
    sea::ApplicationToClose row;
    row.WindowClass = T(a.WindowClass);
    row.WindowTitle = T(a.WindowTitle);
    row.ProgramName = T(a.ProgramName);
    row.Mode = a.Mode;
    row.Flags = a.Flags;
    c.ApplicationsToClose.push_back(row);
  }
  c.LanguageCount = static_cast<uint8_t>(p.Languages.size());
  int32_t messages = 0;
  for (const ProjectLanguage& language : p.Languages) {
    messages = std::max<int32_t>(messages, static_cast<int32_t>(language.Messages.size()));
    c.LanguageNames.push_back(T(language.Name));
  }
  c.MessageCount = messages;
  for (int32_t m = 0; m < messages; ++m) {
    for (const ProjectLanguage& language : p.Languages) {
      c.Messages.push_back(m < static_cast<int32_t>(language.Messages.size()) ? T(language.Messages[m]) : lk::String());
    }
  }
  c.EndMarker = sea::kConfigEndMarker;
  return c;
}

namespace {

// The record of an entry without its data and the data's checksum: the
// data is streamed behind it from the source file.
bool RecordHead(const sea::ArchiveEntry& entry, std::vector<uint8_t>& head) {
  sea::ArchiveEntry empty = entry;
  empty.Data = nullptr;
  empty.DataSize = 0;
  lk::String record;
  if (!sea::WriteArchiveEntry(empty, record)) return false;
  head.assign(record.Bytes(), record.Bytes() + record.Length() - 4);
  return true;
}

// Fills blocks of the archive stream and hands each full one on. A block
// never ends inside a record's four-byte length (the engine reads a length
// only from the block it starts in), as PlanBlocks cuts them.
class BlockFiller {
 public:
  BlockFiller(BlockPipeline& pipeline, int32_t blockSize) : pipeline_(pipeline), blockSize_(blockSize) {
    block_.reserve(static_cast<size_t>(blockSize));
  }
  void BeginRecord() { recordStart_ = static_cast<int64_t>(block_.size()); }
  bool Add(const uint8_t* data, size_t size) {
    while (size > 0) {
      const size_t take = std::min(size, static_cast<size_t>(blockSize_) - block_.size());
      block_.insert(block_.end(), data, data + take);
      data += take;
      size -= take;
      if (block_.size() == static_cast<size_t>(blockSize_) && !Cut()) return false;
    }
    return true;
  }
  bool Flush() { return block_.empty() || Emit(std::vector<uint8_t>()); }

 private:
  bool Cut() {
    std::vector<uint8_t> tail;
    if (recordStart_ > 0 && recordStart_ + 4 > blockSize_) {
      tail.assign(block_.begin() + recordStart_, block_.end());
      block_.resize(static_cast<size_t>(recordStart_));
    }
    recordStart_ = tail.empty() ? -1 : 0;
    return Emit(std::move(tail));
  }
  bool Emit(std::vector<uint8_t> next) {
    std::vector<uint8_t> full;
    full.reserve(static_cast<size_t>(blockSize_));
    full.swap(block_);
    block_.insert(block_.end(), next.begin(), next.end());
    return pipeline_.Submit(std::move(full));
  }

  BlockPipeline& pipeline_;
  int32_t blockSize_;
  std::vector<uint8_t> block_;
  int64_t recordStart_ = -1;
};

}  // namespace

bool BuildInstallerTo(const Project& project, const std::vector<uint8_t>& engine, int64_t engineTime,
                      OutputSink& sink, BuiltInstaller& built, Diagnostics& diagnostics, const BuildProgress* progress,
                      const std::vector<uint8_t>* extras) {
  const std::string& file = project.ProjectPath;
  int64_t clamp = project.TimeStamp;
  auto stampOf = [&](int64_t seconds) { return StampFromUnixTime(clamp >= 0 ? std::min(seconds, clamp) : seconds); };

  // The entries' records without their data: their sizes give the archive
  // stream's length before a byte of data is read.
  if (static_cast<int>(project.Files.size()) > sea::kMaxConfigRecords * 1000) {
    diagnostics.Error(file, 0, "too many files");
    return false;
  }
  sea::PayloadHeader header;
  sea::PayloadDigest digest;
  std::vector<std::vector<uint8_t>> heads;
  uint64_t streamLength = 0, inputBytes = 0;
  // An entry with the same content as an earlier one stores a reference to
  // that entry's data instead of the bytes (DuplicateData.h, DataReference.h).
  const std::vector<int32_t> dataOf = FindDuplicateEntries(project.Files);
  std::vector<bool> usedAgain(project.Files.size(), false);
  for (int32_t earlier : dataOf)
    if (earlier >= 0) usedAgain[static_cast<size_t>(earlier)] = true;
  for (const ProjectFile& entryFile : project.Files) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(entryFile.SourcePath, ec);
    if (ec) {
      diagnostics.Error(file, entryFile.Line, "cannot read source file '" + entryFile.SourcePath + "'");
      continue;
    }
    if (size > static_cast<uintmax_t>(sea::kEntrySizeLimit)) {
      diagnostics.Error(file, entryFile.Line, "source file '" + entryFile.SourcePath + "' is larger than 1 GB");
      continue;
    }
    sea::ArchiveEntry entry;
    entry.Name = T(entryFile.Name);
    entry.Type = entryFile.Type;
    entry.Flags = entryFile.Flags;
    entry.Attributes = entryFile.Attributes;
    entry.Stamp = stampOf(FileTime(entryFile.SourcePath));
    entry.Text1 = T(entryFile.Text1);
    entry.Text2 = T(entryFile.Icon);
    entry.Text3 = T(entryFile.Arguments);
    entry.Destination = T(entryFile.Destination);
    entry.Text4 = T(entryFile.WorkingDir);
    entry.UiLevel = entryFile.UiLevel;
    const size_t index = static_cast<size_t>(&entryFile - project.Files.data());
    uint64_t storedSize = size;
    if (dataOf[index] >= 0) {
      entry.Flags |= sea::kEntryDataOfEarlierEntry;
      storedSize = sea::kDataReferenceSize;
    } else if (usedAgain[index]) {
      entry.Flags |= sea::kEntryDataUsedAgain;
    }
    std::vector<uint8_t> head;
    if (!RecordHead(entry, head)) {
      diagnostics.Error(file, entryFile.Line, "the entry '" + entryFile.Name + "' has a zero byte in a text");
      continue;
    }
    streamLength += 4 + head.size() + storedSize + 4;
    inputBytes += storedSize;
    header.EntrySizes.push_back(static_cast<int32_t>(storedSize));
    heads.push_back(std::move(head));
  }
  if (diagnostics.HasErrors()) return false;
  // Stored blocks are as large as their input: such an archive is refused
  // before anything is read. A compressed one is measured at the end.
  const bool compress = sea::HasFlag(project.ProductFlags, sea::kCompress);
  if (!compress && streamLength > kMaxArchiveBytes) {
    diagnostics.Error(file, 0, "the entries add up to " + std::to_string(streamLength) + " bytes; an archive holds at most " +
                                   std::to_string(kMaxArchiveBytes) + " bytes (see \"Size limits\" in docs/builder.md)");
    return false;
  }
  // A section larger than this would be mapped with the image into the
  // engine's 32-bit address space; behind the section, the archive is read
  // into memory of its own instead.
  bool external = project.ExternalArchive;
  if (!external && streamLength > kMaxMappedArchiveBytes) {
    external = true;
    diagnostics.Warning(file, 0, "the entries add up to " + std::to_string(streamLength) + " bytes, more than the " +
                                     std::to_string(kMaxMappedArchiveBytes) +
                                     " bytes the engine maps with its image; the archive is stored behind the section "
                                     "(external_archive)");
  }

  // Configuration block: written, checksummed, compressed, scrambled.
  Project placedProject = project;
  placedProject.ExternalArchive = external;
  sea::SetupConfig config = MakeSetupConfig(placedProject, stampOf(engineTime));
  lk::String block, reason;
  if (!sea::WriteConfigRows(config, block, reason)) {
    diagnostics.Error(file, 0, std::string("cannot write the configuration: ") + reason.c_str());
    return false;
  }
  uint32_t configKey = lk::Checksum(block);
  int level = project.MaxLevel ? lk::compress::kLevelMax : lk::compress::kLevelDefault;
  std::vector<uint8_t> storedConfig;
  if (!lk::compress::CompressBlock(block.Data(), block.Length(), level, storedConfig)) {
    diagnostics.Error(file, 0, "the configuration block cannot be compressed");
    return false;
  }
  if (storedConfig.size() >= static_cast<size_t>(sea::kConfigSizeLimit)) {
    diagnostics.Error(file, 0, "the configuration block is larger than 50 MB");
    return false;
  }
  lk::Scramble(storedConfig.data(), static_cast<int32_t>(storedConfig.size()), configKey);

  header.ConfigSize = static_cast<int32_t>(storedConfig.size());
  header.ConfigKey = configKey;
  header.EntryCount = static_cast<int32_t>(header.EntrySizes.size());
  // The header's length does not depend on its values, so the archive's
  // place is known before it is written.
  const int32_t headerLength = sea::WritePayloadHeader(header).Length();
  const int32_t archiveOffset = headerLength + header.ConfigSize;
  // The engine with the publisher's resources, in front of the payload.
  std::vector<uint8_t> stub = engine;
  AppendedSection placed;
  std::string error;
  if (!ApplyAppearanceResources(project, stub, error)) {
    diagnostics.Error(file, 0, error);
    return false;
  }
  std::vector<uint8_t> image = stub;
  if (!PlaceSection(image, sea::kPayloadSectionName, static_cast<uint64_t>(archiveOffset), placed, error)) {
    diagnostics.Error(file, 0, error);
    return false;
  }

  // The archive: each entry's record streamed from its file into blocks.
  if (!sink.Clear()) {
    diagnostics.Error(file, 0, "cannot write the output file");
    return false;
  }
  const uint64_t archiveStart = uint64_t{placed.RawOffset} + static_cast<uint64_t>(archiveOffset);
  BlockPipeline pipeline(sink, archiveStart, compress, level,
                         lk::compress::EncoderThreads(level, ArchiveBlockSize(project), project.Threads));
  BlockFiller filler(pipeline, ArchiveBlockSize(project));
  std::vector<uint8_t> piece(1 << 20);
  uint64_t readBytes = 0;
  std::vector<uint32_t> dataSums(project.Files.size(), 0);
  bool streamed = true;
  for (size_t i = 0; i < project.Files.size() && streamed; ++i) {
    const ProjectFile& entryFile = project.Files[i];
    const std::vector<uint8_t>& head = heads[i];
    const uint32_t dataSize = static_cast<uint32_t>(header.EntrySizes[i]);
    uint8_t length[4];
    const uint32_t recordLength = static_cast<uint32_t>(head.size()) + dataSize + 4;
    for (int b = 0; b < 4; ++b) length[b] = static_cast<uint8_t>(recordLength >> (8 * b));
    filler.BeginRecord();
    streamed = filler.Add(length, 4) && filler.Add(head.data(), head.size());
    if (dataOf[i] >= 0) {
      // A copy: the reference to the earlier entry's data and its checksum.
      const size_t earlier = static_cast<size_t>(dataOf[i]);
      const lk::String field =
          sea::WriteDataReference(sea::DataReference{dataOf[i], header.EntrySizes[earlier], dataSums[earlier]});
      uint8_t sum[4];
      const uint32_t value = lk::Checksum(field);
      for (int b = 0; b < 4; ++b) sum[b] = static_cast<uint8_t>(value >> (8 * b));
      streamed = streamed && filler.Add(field.Bytes(), static_cast<size_t>(field.Length())) && filler.Add(sum, 4);
      // The digest covers the record's data field as stored: the reference.
      digest.EntryDigests.push_back(lk::Crc32c(field.Bytes(), static_cast<int64_t>(field.Length()), 0));
      readBytes += static_cast<uint64_t>(field.Length());
      if (progress) (*progress)(static_cast<int>(i) + 1, readBytes, inputBytes, pipeline.InputDone(), streamLength);
      continue;
    }
    std::ifstream in(entryFile.SourcePath, std::ios::binary);
    RunningChecksum dataSum;
    uint32_t dataDigest = 0;
    uint64_t left = dataSize;
    while (streamed && left > 0 && in) {
      in.read(reinterpret_cast<char*>(piece.data()), static_cast<std::streamsize>(std::min<uint64_t>(left, piece.size())));
      const size_t got = static_cast<size_t>(in.gcount());
      if (got == 0) break;
      dataSum.Add(piece.data(), got);
      dataDigest = lk::Crc32c(piece.data(), static_cast<int64_t>(got), dataDigest);
      streamed = filler.Add(piece.data(), got);
      left -= got;
      readBytes += got;
      if (progress) (*progress)(static_cast<int>(i), readBytes, inputBytes, pipeline.InputDone(), streamLength);
    }
    if (!streamed) break;
    if (left > 0 || in.peek() != std::ifstream::traits_type::eof()) {
      diagnostics.Error(file, entryFile.Line, "source file '" + entryFile.SourcePath + "' changed while it was read");
      streamed = false;
      break;
    }
    digest.EntryDigests.push_back(dataDigest);
    uint8_t sum[4];
    const uint32_t value = dataSum.Value();
    dataSums[i] = value;
    for (int b = 0; b < 4; ++b) sum[b] = static_cast<uint8_t>(value >> (8 * b));
    streamed = filler.Add(sum, 4);
    if (progress) (*progress)(static_cast<int>(i) + 1, readBytes, inputBytes, pipeline.InputDone(), streamLength);
  }
  if (streamed) streamed = filler.Flush();
  if (!pipeline.Finish() || !streamed) {
    if (!diagnostics.HasErrors()) diagnostics.Error(file, 0, "an archive block cannot be compressed or written");
    return false;
  }
  if (progress) (*progress)(static_cast<int>(project.Files.size()), readBytes, inputBytes, streamLength, streamLength);
  const uint64_t archiveSize = pipeline.ArchiveSize();
  if (archiveSize > kMaxArchiveBytes) {
    diagnostics.Error(file, 0, "the compressed archive has " + std::to_string(archiveSize) + " bytes; an archive holds at most " +
                                   std::to_string(kMaxArchiveBytes) + " bytes (see \"Size limits\" in docs/builder.md)");
    return false;
  }
  header.ArchiveSize = static_cast<int32_t>(archiveSize);
  header.ArchiveChecksum = pipeline.ArchiveChecksum();
  header.PayloadEnd = external ? archiveOffset : archiveOffset + header.ArchiveSize;

  // The engine reads an external archive from behind the configuration to
  // the end of the file, so no padding may follow it; the file must still
  // cover the section's declared raw size, or Windows refuses to start it.
  // An archive too small for that goes inside the section.
  if (external && uint64_t{placed.RawSize} > static_cast<uint64_t>(archiveOffset) + archiveSize) {
    diagnostics.Warning(file, 0, "external_archive: the archive (" + std::to_string(archiveSize) +
                                     " bytes) is smaller than the section's padding and would end the file inside the "
                                     "section; it is stored inside the section instead");
    Project inside = project;
    inside.ExternalArchive = false;
    return BuildInstallerTo(inside, engine, engineTime, sink, built, diagnostics, progress, extras);
  }
  // The record list (installer/PayloadExtras.h) follows an inside archive;
  // behind an external one there is no place the engine looks for it.
  const std::vector<uint8_t> noExtras;
  const std::vector<uint8_t>& records = extras != nullptr && !external ? *extras : noExtras;
  if (external && extras != nullptr && !extras->empty())
    diagnostics.Warning(file, 0, "the archive is stored behind the section, where the signed uninstaller cannot be "
                                 "stored: the uninstaller is derived at run time and is not signed");

  // The section's final size, the header in front of the configuration, and
  // the image checksum over the executable in front of the payload.
  image = stub;
  // The digest record follows an archive inside the section.
  const bool withDigest = !external && archiveSize > 0;
  digest.ArchiveDigest = pipeline.ArchiveDigest();
  const uint64_t digestSize = withDigest ? static_cast<uint64_t>(sea::WritePayloadDigest(digest).Length()) : 0;
  const uint64_t sectionSize =
      external ? static_cast<uint64_t>(archiveOffset)
               : archiveStart - placed.RawOffset + archiveSize + digestSize + records.size();
  if (!PlaceSection(image, sea::kPayloadSectionName, sectionSize, placed, error)) {
    diagnostics.Error(file, 0, error);
    return false;
  }
  const uint32_t start = placed.PeOffset + sea::kImageChecksumStart;
  header.ImageChecksum = lk::Checksum(image.data() + start, static_cast<int32_t>(placed.RawOffset - start));
  const lk::String finalHeader = sea::WritePayloadHeader(header);
  image.insert(image.end(), finalHeader.Bytes(), finalHeader.Bytes() + finalHeader.Length());
  image.insert(image.end(), storedConfig.begin(), storedConfig.end());
  bool written = sink.WriteAt(0, image.data(), image.size());
  uint64_t end = archiveStart + archiveSize;
  if (withDigest) {
    digest.HeaderDigest = lk::Crc32c(image.data() + placed.RawOffset, archiveOffset);
    const lk::String record = sea::WritePayloadDigest(digest);
    written = written && sink.WriteAt(end, record.Bytes(), static_cast<size_t>(record.Length()));
    end += static_cast<uint64_t>(record.Length());
  }
  // The record list (the signed uninstaller) follows the digest record.
  if (!records.empty()) {
    written = written && sink.WriteAt(end, records.data(), records.size());
    end += records.size();
  }
  const uint64_t sectionEnd = uint64_t{placed.RawOffset} + placed.RawSize;
  if (!external && sectionEnd > end) {
    const std::vector<uint8_t> padding(static_cast<size_t>(sectionEnd - end), 0);
    written = written && sink.WriteAt(end, padding.data(), padding.size());
  }
  if (!written) {
    diagnostics.Error(file, 0, "cannot write the output file");
    return false;
  }

  built.RawOffset = placed.RawOffset;
  built.EntryCount = header.EntryCount;
  built.ArchiveSize = header.ArchiveSize;
  built.BlockCount = pipeline.BlockCount();
  built.InputBytes = inputBytes;
  built.FileSize = external ? end : std::max(end, sectionEnd);
  built.External = external;
  return true;
}

bool BuildInstaller(const Project& project, const std::vector<uint8_t>& engine, int64_t engineTime,
                    BuiltInstaller& built, Diagnostics& diagnostics, const std::vector<uint8_t>& extras) {
  MemorySink sink;
  if (!BuildInstallerTo(project, engine, engineTime, sink, built, diagnostics, nullptr, &extras)) return false;
  built.Image.swap(sink.Bytes());
  return true;
}

}  // namespace builder

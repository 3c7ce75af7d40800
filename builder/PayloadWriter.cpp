#include "builder/PayloadWriter.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "builder/PeWriter.h"
#include "core/Checksum.h"
#include "core/compress/BlockEncoder.h"
#include "installer/ArchiveRecord.h"
#include "installer/ConfigRows.h"
#include "installer/OptionBits.h"
#include "installer/PasswordHash.h"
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

void AppendU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void Append(std::vector<uint8_t>& out, const lk::String& bytes) {
  out.insert(out.end(), bytes.Bytes(), bytes.Bytes() + bytes.Length());
}

bool ReadSource(const std::string& path, std::vector<uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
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

bool BuildInstaller(const Project& project, const std::vector<uint8_t>& engine, int64_t engineTime,
                    BuiltInstaller& built, Diagnostics& diagnostics, const std::vector<uint8_t>& extras) {
  const std::string& file = project.ProjectPath;
  int64_t clamp = project.TimeStamp;
  auto stampOf = [&](int64_t seconds) { return StampFromUnixTime(clamp >= 0 ? std::min(seconds, clamp) : seconds); };

  // Configuration block: written, checksummed, compressed, scrambled.
  sea::SetupConfig config = MakeSetupConfig(project, stampOf(engineTime));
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

  // Archive stream: one length-prefixed record per entry.
  if (static_cast<int>(project.Files.size()) > sea::kMaxConfigRecords * 1000) {
    diagnostics.Error(file, 0, "too many files");
    return false;
  }
  std::vector<uint8_t> stream;
  std::vector<int64_t> recordStarts;
  sea::PayloadHeader header;
  for (const ProjectFile& entryFile : project.Files) {
    std::vector<uint8_t> data;
    if (!ReadSource(entryFile.SourcePath, data)) {
      diagnostics.Error(file, entryFile.Line, "cannot read source file '" + entryFile.SourcePath + "'");
      continue;
    }
    if (data.size() > static_cast<size_t>(sea::kEntrySizeLimit)) {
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
    entry.Data = data.data();
    entry.DataSize = static_cast<int32_t>(data.size());
    lk::String record;
    if (!sea::WriteArchiveEntry(entry, record)) {
      diagnostics.Error(file, entryFile.Line, "the entry '" + entryFile.Name + "' has a zero byte in a text");
      continue;
    }
    recordStarts.push_back(static_cast<int64_t>(stream.size()));
    AppendU32(stream, static_cast<uint32_t>(record.Length()));
    Append(stream, record);
    header.EntrySizes.push_back(entry.DataSize);
    if (stream.size() > 0x7FFFFFF0u) {
      diagnostics.Error(file, entryFile.Line, "the archive is larger than 2 GB");
      return false;
    }
  }
  if (diagnostics.HasErrors()) return false;

  std::vector<uint8_t> archive;
  bool compress = sea::HasFlag(project.ProductFlags, sea::kCompress);
  // The blocks are independent, so they are compressed on all cores at once.
  std::vector<lk::compress::BlockSpan> spans;
  int64_t offset = 0;
  for (int32_t length : PlanBlocks(static_cast<int64_t>(stream.size()), recordStarts, ArchiveBlockSize(project))) {
    spans.push_back({stream.data() + offset, length});
    offset += length;
  }
  std::vector<std::vector<uint8_t>> blocks;
  if (compress) {
    lk::compress::EncoderOptions options;
    options.level = level;
    if (!lk::compress::CompressBlockSpans(spans, options, blocks)) {
      diagnostics.Error(file, 0, "an archive block cannot be compressed");
      return false;
    }
  } else {
    for (const lk::compress::BlockSpan& span : spans) {
      const uint8_t* begin = static_cast<const uint8_t*>(span.data);
      blocks.emplace_back(begin, begin + span.length);
    }
  }
  for (const std::vector<uint8_t>& stored : blocks) {
    AppendU32(archive, static_cast<uint32_t>(stored.size()));
    AppendU32(archive, lk::Checksum(stored.data(), static_cast<int32_t>(stored.size())));
    archive.insert(archive.end(), stored.begin(), stored.end());
    ++built.BlockCount;
  }
  if (archive.size() > 0x7FFFFFF0u) {
    diagnostics.Error(file, 0, "the archive is larger than 2 GB");
    return false;
  }

  header.ConfigSize = static_cast<int32_t>(storedConfig.size());
  header.ConfigKey = configKey;
  header.EntryCount = static_cast<int32_t>(header.EntrySizes.size());
  header.ArchiveSize = static_cast<int32_t>(archive.size());
  header.ArchiveChecksum = lk::Checksum(archive.data(), static_cast<int32_t>(archive.size()));
  int32_t headerLength = sea::WritePayloadHeader(header).Length();
  int32_t archiveOffset = headerLength + header.ConfigSize;
  header.PayloadEnd = project.ExternalArchive ? archiveOffset : archiveOffset + header.ArchiveSize;

  // The image checksum covers the final executable in front of the payload,
  // so the section is placed first and the header filled in afterwards; the
  // header's length does not depend on its values.
  std::vector<uint8_t> section;
  Append(section, sea::WritePayloadHeader(header));
  section.insert(section.end(), storedConfig.begin(), storedConfig.end());
  if (!project.ExternalArchive) section.insert(section.end(), archive.begin(), archive.end());
  if (!project.ExternalArchive) section.insert(section.end(), extras.begin(), extras.end());

  built.Image = engine;
  AppendedSection placed;
  std::string error;
  if (!AppendSection(built.Image, sea::kPayloadSectionName, section, placed, error)) {
    diagnostics.Error(file, 0, error);
    return false;
  }
  if (project.ExternalArchive) {
    // The engine reads the external archive from behind the configuration
    // block to the end of the file, so the archive starts right there and
    // the section's padding is given up for it.
    built.Image.resize(placed.RawOffset + archiveOffset);
    built.Image.insert(built.Image.end(), archive.begin(), archive.end());
  }
  uint32_t start = placed.PeOffset + sea::kImageChecksumStart;
  header.ImageChecksum = lk::Checksum(built.Image.data() + start, static_cast<int32_t>(placed.RawOffset - start));
  lk::String finalHeader = sea::WritePayloadHeader(header);
  std::copy(finalHeader.Bytes(), finalHeader.Bytes() + finalHeader.Length(), built.Image.begin() + placed.RawOffset);

  built.RawOffset = placed.RawOffset;
  built.EntryCount = header.EntryCount;
  built.ArchiveSize = header.ArchiveSize;
  return true;
}

}  // namespace builder

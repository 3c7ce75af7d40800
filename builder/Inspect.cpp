/*
 * Takes a finished installer apart in memory, verifying each layer before using it, and prints
 * what was found. InspectInstaller goes from the section table through header, digest record,
 * configuration, uninstaller image and archive to the single entries, filling an Inspection as it
 * goes. The first problem ends the walk with a code and a text, while everything read up to then
 * stays in the result. InspectionReport formats that same structure, so it works for a failed
 * inspection too.
 */
#include "builder/Inspect.h"

#include <cstdio>
#include <cstring>

#include "core/BlockCodec.h"
#include "core/LzrModel.h"
#include "core/Checksum.h"
#include "core/Crc32c.h"
#include "installer/ArchiveCheck.h"
#include "installer/ArchiveRecord.h"
#include "installer/ConfigRows.h"
#include "installer/ImageSignature.h"
#include "installer/DataReference.h"
#include "installer/OptionBits.h"
#include "installer/PayloadDigest.h"
#include "installer/PayloadExtras.h"
#include "installer/StoredName.h"

namespace builder {
namespace {

// Returns false so that a check can record its problem and leave in one statement.
bool Fail(Inspection& result, int code, const std::string& problem) {
  result.Code = code;
  result.Problem = problem;
  return false;
}

// Data() is tested because std::string must not be built from a null pointer.
std::string S(const lk::String& text) { return std::string(text.Data() ? text.Data() : "", text.Length()); }

// A stored text as a person reads it: the builder stores texts outside ASCII
// as "|" + UTF-8, so the marker goes and the UTF-8 stays.
std::string Shown(const std::string& text) { return !text.empty() && text[0] == '|' ? text.substr(1) : text; }
std::string Shown(const lk::String& text) { return Shown(S(text)); }

// UTF-8 text padded with spaces to `width` characters (not bytes), so that
// columns after a name outside ASCII stay aligned.
std::string Padded(const std::string& text, size_t width) {
  // Counts the bytes that are not UTF-8 continuation bytes. Text already as wide as the column is
  // returned whole, never cut.
  size_t characters = 0;
  for (unsigned char c : text) characters += (c & 0xC0) != 0x80;
  return characters >= width ? text : text + std::string(width - characters, ' ');
}

// Little-endian. The top byte is widened to unsigned first, since shifting an int into its sign
// bit would overflow; FF FF FF FF gives -1.
int32_t ReadI32(const uint8_t* p) { return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24)); }

}  // namespace

// Expects a fresh Inspection: entries are appended, block counts are added to, and Code is written
// only on failure. The order of the checks matters, because later steps use offsets and sizes that
// earlier ones have verified.
bool InspectInstaller(const std::vector<uint8_t>& file, Inspection& result) {
  sea::MemoryByteSource source(file.data(), static_cast<int64_t>(file.size()));
  int code = sea::LocatePayloadSection(source, result.Section);
  if (code == sea::kNoPayloadSection) return Fail(result, code, "no .setup section");
  if (code != sea::kCorruptNone) return Fail(result, code, "the section table is damaged");
  const sea::PayloadSection& section = result.Section;
  result.InstallerSignature = ReadSignatureInfo(file);
  // A signed installer's own bytes end in front of its certificate table.
  const sea::CertificateTable signature = sea::ReadCertificateTable(source, section.PeOffset, section.RawOffset);
  const int64_t fileEnd = sea::UnsignedLength(source, signature);
  // Must come before the payload pointer is formed and `available` is computed, which would
  // otherwise point past the file and be negative.
  if (uint64_t{section.RawOffset} > file.size()) return Fail(result, sea::kCorruptSectionSeek, "section lies beyond the file");
  const uint8_t* payload = file.data() + section.RawOffset;
  // Limited by both the mapped section and the bytes really in the file; offsets into the payload
  // are compared with this.
  int64_t available = std::min<int64_t>(sea::MappedPayloadSize(section), static_cast<int64_t>(file.size()) - section.RawOffset);

  int32_t headerLength = 0;
  code = sea::ReadPayloadHeader(payload, available, result.Header, headerLength);
  if (code == sea::kHeaderVersionMismatch) return Fail(result, code, "engine version differs");
  if (code != sea::kCorruptNone) return Fail(result, code, "payload header");
  const sea::PayloadHeader& header = result.Header;
  // Added in 64 bits, so a huge ConfigSize cannot wrap round to a small sum. The header digest and
  // the decoding below both read this range.
  if (headerLength + int64_t{header.ConfigSize} > available) return Fail(result, sea::kCorruptConfigSize, "configuration block beyond the section");
  // The digest record behind an archive inside the section, checked in the
  // engine's order: the header digest first.
  sea::PayloadDigest digest;
  // PayloadEnd counts from the start of the payload. Unless it lies behind the configuration block
  // and within the section, no digest record is looked for.
  const int64_t digestAt = header.PayloadEnd;
  if (digestAt > headerLength + int64_t{header.ConfigSize} && digestAt <= available) {
    code = sea::ReadPayloadDigest(payload + digestAt, available - digestAt, header.EntryCount, digest, result.HasDigest);
    if (code != sea::kCorruptNone) return Fail(result, code, "digest record");
    if (result.HasDigest && lk::Crc32c(payload, headerLength + int64_t{header.ConfigSize}) != digest.HeaderDigest)
      return Fail(result, sea::kCorruptHeaderDigest, "header digest");
  }

  lk::String block;
  code = sea::DecodeConfigBlock(payload + headerLength, header.ConfigSize, header.ConfigKey, block);
  if (code != sea::kCorruptNone) return Fail(result, code, "configuration block does not decode");
  // The key has two uses: it decodes the block and is also the checksum the decoded text must
  // have.
  if (lk::Checksum(block) != header.ConfigKey) return Fail(result, sea::kCorruptConfigChecksum, "configuration checksum");
  code = sea::ReadConfigRows(block.Bytes(), block.Length(), result.Config);
  if (code != sea::kCorruptNone) return Fail(result, code, "configuration rows");
  const sea::SetupConfig& config = result.Config;

  // The image check always runs here, whatever the flags say.
  lk::String image;
  int64_t uninstallerSize = 0;
  // The image is kept, as it may become the uninstaller further down.
  code = sea::BuildUninstallerImage(source, section, true, header.ImageChecksum, true, image, uninstallerSize);
  if (code != sea::kCorruptNone) return Fail(result, code, "image checksum");

  int32_t archiveOffset = headerLength + header.ConfigSize;
  const uint8_t* archive = nullptr;
  int64_t amount = 0;
  // An external archive runs to the end of the file in front of any certificate table, less
  // signing padding. One inside the section ends at PayloadEnd: with archiveOffset 600 and
  // PayloadEnd 5600 it has 5000 bytes.
  if (config.ExternalArchive == 1) {
    archive = payload + archiveOffset;
    amount = sea::WithoutSigningPadding(fileEnd - (section.RawOffset + int64_t{archiveOffset}), header.ArchiveSize,
                                        signature);
  } else {
    archive = payload + archiveOffset;
    amount = int64_t{header.PayloadEnd} - archiveOffset;
    if (header.PayloadEnd > available) return Fail(result, sea::kCorruptArchiveAmount, "archive beyond the section");
  }
  // Comes before the digest, which reads ArchiveSize bytes and so needs that size to agree with
  // the bytes present.
  code = sea::CheckArchiveBytes(archive, amount, header);
  if (code != sea::kCorruptNone) return Fail(result, code, "archive size or checksum");
  // The digest record describes an archive inside the section, so an external one is checked by
  // its checksums alone.
  const bool digests = result.HasDigest && config.ExternalArchive != 1;
  if (digests && lk::Crc32c(archive, header.ArchiveSize) != digest.ArchiveDigest)
    return Fail(result, sea::kCorruptArchiveDigest, "archive digest");

  // The uninstaller the engine writes: the stored signed image, else the
  // image without the payload section, else a copy of the whole file.
  // The record list follows the digest record.
  sea::PayloadExtras extras;
  const int64_t extrasAt = sea::PayloadExtrasOffset(header.PayloadEnd, result.HasDigest ? &digest : nullptr);
  // The reader runs only when the position tests hold. If they do not, `extras` stays empty and
  // the uninstaller is one of the derived kinds.
  if (config.ExternalArchive != 1 && header.PayloadEnd > headerLength + int64_t{header.ConfigSize} &&
      extrasAt <= available &&
      sea::ReadPayloadExtras(payload + extrasAt, available - extrasAt, extras) != sea::kCorruptNone)
    return Fail(result, sea::kCorruptPayloadExtras, "records behind the archive");
  if (extras.HasSignedUninstaller()) {
    result.StoredUninstaller = true;
    lk::String stored;
    if (sea::DecodeSignedUninstaller(extras, stored) != sea::kCorruptNone)
      return Fail(result, sea::kCorruptPayloadExtras, "the stored uninstaller does not decode");
    result.UninstallerImage.assign(stored.Bytes(), stored.Bytes() + stored.Length());
  } else if (sea::HasFlag2(config.ProductFlags2, sea::kUninstallerWithoutPayload)) {
    result.UninstallerImage.assign(image.Bytes(), image.Bytes() + image.Length());
  } else {
    result.UninstallerImage = file;
  }
  result.UninstallerSignature = ReadSignatureInfo(result.UninstallerImage);

  bool compressed = sea::HasFlag(config.ProductFlags, sea::kCompress);
  // `stream` holds decoded bytes, `consumed` is where the next record starts in it, and `pos` is
  // the next block's place in the archive. Records and blocks need not line up: a block may hold
  // several records, and a record may span several blocks.
  std::vector<uint8_t> stream;
  size_t consumed = 0;
  int64_t pos = 0;
  for (int32_t i = 0; i < header.EntryCount; ++i) {
    // Read blocks until a whole record is present; the length must lie in
    // the front block, which holds when the stream has four bytes at a
    // record start after the block that ends before it.
    while (true) {
      size_t left = stream.size() - consumed;
      // A record is its four-byte length and that many bytes, so length 10 needs 14 bytes left. A
      // negative length never counts as complete; the loop then reads on until a check fails.
      if (left >= 4) {
        int32_t length = ReadI32(stream.data() + consumed);
        if (length >= 0 && left - 4 >= static_cast<size_t>(length)) break;
      }
      // Each block starts with eight bytes: its stored size and its checksum.
      if (pos + 8 > amount) return Fail(result, sea::kCorruptBlockTooLarge, "archive ends inside an entry");
      int32_t stored = ReadI32(archive + pos);
      uint32_t checksum = static_cast<uint32_t>(ReadI32(archive + pos + 4));
      if (stored <= 0) return Fail(result, sea::kCorruptBlockSize, "empty block");
      // Written as a subtraction, which the test above keeps from going negative.
      if (stored > amount - pos - 8) return Fail(result, sea::kCorruptBlockTooLarge, "block beyond the archive");
      const uint8_t* data = archive + pos + 8;
      // The checksum covers the bytes as stored, so damage is found before anything is
      // decompressed.
      if (lk::Checksum(data, stored) != checksum) return Fail(result, sea::kCorruptBlockChecksum, "block checksum");
      if (left > 0 && left < 4) return Fail(result, sea::kCorruptBlockDecode, "an entry length straddles two blocks");
      lk::String decoded;
      if (compressed) {
        if (!lk::DecompressBlock(data, stored, decoded)) return Fail(result, sea::kCorruptBlockDecode, "block does not decode");
        if (stored >= 4 && ReadI32(data) == static_cast<int32_t>(lk::lzr::kLzrBlockMagic)) ++result.RangeCodedBlocks;
      } else {
        decoded.Assign(data, stored);
      }
      // Drops the finished records before appending, so the stream does not grow to the size of
      // the whole archive.
      stream.erase(stream.begin(), stream.begin() + consumed);
      consumed = 0;
      stream.insert(stream.end(), decoded.Bytes(), decoded.Bytes() + decoded.Length());
      pos += 8 + int64_t{stored};
      ++result.BlockCount;
    }
    int32_t length = ReadI32(stream.data() + consumed);
    sea::ArchiveEntry entry;
    code = sea::ReadArchiveEntry(stream.data() + consumed + 4, length, header.EntrySizes[i], entry);
    if (code != sea::kCorruptNone) return Fail(result, code, "entry " + std::to_string(i));
    // A name that could lead outside the installation folder is refused here too, not just when
    // the project is built.
    if (sea::CheckStoredName(entry.Name) != sea::StoredNameFault::kNone)
      return Fail(result, sea::kCorruptStoredName,
                  "entry " + std::to_string(i) + " name " + sea::StoredNameFaultText(sea::CheckStoredName(entry.Name)));
    // For a copy this covers the stored reference, not the data it points to; that data is
    // compared separately below.
    if (digests && lk::Crc32c(entry.Data, entry.DataSize) != digest.EntryDigests[static_cast<size_t>(i)])
      return Fail(result, sea::kCorruptEntryDigest, "entry " + std::to_string(i) + " digest");
    InspectedEntry out;
    out.Name = S(entry.Name);
    out.Type = entry.Type;
    out.Flags = entry.Flags;
    out.Attributes = entry.Attributes;
    out.Stamp = entry.Stamp;
    out.Text1 = S(entry.Text1);
    out.Destination = S(entry.Destination);
    out.Data.assign(entry.Data, entry.Data + entry.DataSize);
    if (entry.Flags & sea::kEntryDataOfEarlierEntry) {
      // A copy: its data is the earlier entry's, which must be marked as
      // used again and match the reference's size and checksum.
      sea::DataReference reference;
      // `result.Entries` holds exactly i items at this point, so the reference has to name an
      // entry below i.
      code = sea::ReadDataReference(entry.Data, entry.DataSize, i, reference);
      const InspectedEntry* earlier = code == sea::kCorruptNone ? &result.Entries[static_cast<size_t>(reference.Entry)] : nullptr;
      if (earlier == nullptr || (earlier->Flags & sea::kEntryDataUsedAgain) == 0 ||
          earlier->Data.size() != static_cast<size_t>(reference.Size) ||
          lk::Checksum(earlier->Data.data(), reference.Size) != reference.Checksum)
        return Fail(result, sea::kCorruptEntryTruncated, "entry " + std::to_string(i) + ": a bad reference to earlier data");
      out.DataOf = reference.Entry;
      // The copy gets its own bytes, so later users of the entry need not follow DataOf.
      out.Data = earlier->Data;
    }
    result.Entries.push_back(std::move(out));
    consumed += 4 + static_cast<size_t>(length);
  }
  // Both layers must end exactly with the last entry: no blocks left unread, and no decoded bytes
  // behind the final record.
  if (pos != amount) return Fail(result, sea::kCorruptArchiveLeft, "archive bytes left after the last entry");
  if (consumed != stream.size()) return Fail(result, sea::kCorruptDecodedLeft, "decoded bytes left after the last entry");
  return true;
}

// Also meant for a failed inspection, where fields behind the point of failure still have their
// initial values.
std::string InspectionReport(const Inspection& r) {
  std::string out;
  char line[512];
  auto add = [&](const char* format, auto... values) {
    std::snprintf(line, sizeof line, format, values...);
    out += line;
  };
  const sea::PayloadHeader& h = r.Header;
  const sea::SetupConfig& c = r.Config;
  add("Payload section: raw offset 0x%X, raw size 0x%X, virtual address 0x%X\n", r.Section.RawOffset, r.Section.RawSize,
      r.Section.VirtualAddress);
  add("Engine version: %s\n", h.EngineVersion.c_str());
  add("Configuration: %d bytes stored, key 0x%08X\n", h.ConfigSize, h.ConfigKey);
  add("Image checksum: 0x%08X\n", h.ImageChecksum);
  add("Archive: %d entries, %d bytes in %d blocks, checksum 0x%08X%s\n", h.EntryCount, h.ArchiveSize, r.BlockCount,
      h.ArchiveChecksum, c.ExternalArchive == 1 ? ", external" : "");
  if (r.RangeCodedBlocks > 0) add("Blocks: %d range-coded, %d bit-stream\n", r.RangeCodedBlocks, r.BlockCount - r.RangeCodedBlocks);
  int copies = 0;
  // DataOf is 0 or more only for entries that refer to an earlier one, and 0 is a valid index.
  for (const InspectedEntry& e : r.Entries) copies += e.DataOf >= 0 ? 1 : 0;
  if (copies > 0) add("Identical data: %d entries store a reference to an earlier entry's data\n", copies);
  add("Product: %s %s\n", Shown(c.ProductName).c_str(), Shown(c.DisplayVersion).c_str());
  add("Publisher: %s\n", Shown(c.Publisher).c_str());
  add("Default folder: %s\n", Shown(c.DefaultDir).c_str());
  add("Uninstall: %s\\%s\n", Shown(c.UninstallSubdir).c_str(), Shown(c.UninstallerName).c_str());
  auto signature = [](const SignatureInfo& info) {
    // A signature whose signer could not be read still counts as signed, and the text says so.
    if (!info.Signed) return std::string("not signed");
    return "signed by " + (info.Signer.empty() ? std::string("an unreadable certificate") : info.Signer);
  };
  out += "Installer: " + signature(r.InstallerSignature) + "\n";
  // Left out after a failure, because the walk may have ended before the uninstaller was worked
  // out.
  if (r.Code == 0)
    out += std::string("Uninstaller: ") + (r.StoredUninstaller ? "stored image, " : "derived at run time, ") +
         signature(r.UninstallerSignature) + "\n";
  out += "Options:";
  for (int i = 0; i < sea::OptionBitCount(); ++i) {
    const sea::OptionBit& bit = sea::OptionBitTable()[i];
    // Each table row says which of the two flag words its bit is in.
    bool on = bit.Word == sea::OptionWord::Flags ? ((c.ProductFlags >> bit.Bit) & 1) != 0 : ((c.ProductFlags2 >> bit.Bit) & 1) != 0;
    if (on) out += std::string(" ") + bit.Name;
  }
  out += "\n";
  add("Texts: %d licence, %d readme\n", static_cast<int>(c.LicenceTexts.size()), static_cast<int>(c.ReadmeTexts.size()));
  add("Records: %d shortcuts, %d associations, %d uninstall values, %d applications to close, %d deletions\n",
      static_cast<int>(c.Shortcuts.size()), static_cast<int>(c.Associations.size()), static_cast<int>(c.UninstallValues.size()),
      static_cast<int>(c.ApplicationsToClose.size()), static_cast<int>(c.ConditionalDeletions.size()));
  out += "Languages:";
  for (const lk::String& name : c.LanguageNames) out += " " + Shown(name);
  add(" (%d messages)\n", c.MessageCount);
  out += "Entries:\n";
  for (const InspectedEntry& e : r.Entries) {
    // The name is padded here rather than by a width in the format, since printf counts bytes and
    // would misalign names outside ASCII.
    out += "  " + Padded(Shown(e.Name), 40);
    add(" type %2u flags 0x%02X %10zu bytes %04d-%02d-%02d %02d:%02d:%02d%s%s", e.Type, e.Flags, e.Data.size(),
        e.Stamp.Year, e.Stamp.Month, e.Stamp.Day, e.Stamp.Hour, e.Stamp.Minute, e.Stamp.Second,
        e.Destination.empty() ? "" : " -> ", Shown(e.Destination).c_str());
    if (e.DataOf >= 0) add(" (data of entry %d)", e.DataOf);
    out += "\n";
  }
  out += r.HasDigest ? "Digests: CRC-32C of header, archive and every entry\n" : "Digests: none (checksums only)\n";
  // The walk stops at the first problem, so a code of 0 means that every check that applies to
  // this file was passed.
  out += r.Code == 0 ? "All checksums verified.\n" : "FAILED: " + r.Problem + " (code " + std::to_string(r.Code) + ")\n";
  return out;
}

}  // namespace builder

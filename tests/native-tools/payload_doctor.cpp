// payload_doctor: derives a damaged installer from a good one, for the tests
// of the engine's corrupt-installer checks.
//
//   payload_doctor <in.exe> <out.exe> <damage>
//
// The tool reads the payload section (header, configuration block, archive
// blocks and records) into a model, applies one named damage and writes the
// payload back into the same section, so the image in front of it (and its
// checksum) stays as the builder made it. Damages that must survive the
// earlier checks recompute the checksums that those checks verify.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/BlockCodec.h"
#include "core/Checksum.h"
#include "core/compress/BlockEncoder.h"
#include "installer/PayloadFormat.h"

namespace {

using Bytes = std::vector<uint8_t>;

[[noreturn]] void Die(const std::string& text) {
  std::fprintf(stderr, "payload_doctor: %s\n", text.c_str());
  std::exit(2);
}

uint32_t Get32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Set32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t Sum(const Bytes& b) { return lk::Checksum(b.data(), static_cast<int32_t>(b.size())); }

// The index of the end marker's last byte: the engine's own settings follow
// the marker, so it is the last occurrence of its value, not the block's end.
size_t EndMarkerLastByte(const Bytes& config) {
  for (size_t i = config.size(); i >= 4; --i)
    if (Get32(&config[i - 4]) == sea::kConfigEndMarker) return i - 1;
  Die("configuration without its end marker");
}

struct Block {
  bool compressed = false;
  Bytes decoded;
};

struct Model {
  sea::PayloadHeader header;
  Bytes config;  // decoded configuration block
  std::vector<Bytes> records;
  bool compressed = false;
};

// Splits decoded archive bytes into length-prefixed records.
std::vector<Bytes> SplitRecords(const Bytes& stream, int32_t count) {
  std::vector<Bytes> records;
  size_t at = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (at + 4 > stream.size()) Die("archive ends before its records");
    uint32_t n = Get32(stream.data() + at);
    at += 4;
    if (at + n > stream.size()) Die("record runs past the archive");
    records.emplace_back(stream.begin() + static_cast<long>(at), stream.begin() + static_cast<long>(at + n));
    at += n;
  }
  return records;
}

Bytes EncodeBlock(const Bytes& data, bool compress) {
  if (!compress) return data;
  std::vector<uint8_t> out;
  if (!lk::compress::CompressBlock(data.data(), static_cast<int32_t>(data.size()), lk::compress::kLevelDefault, out))
    Die("compression failed");
  return out;
}

// One block per record, so that damages can leave whole blocks unread.
Bytes BuildArchive(const std::vector<Bytes>& records, bool compress) {
  Bytes archive;
  for (const Bytes& r : records) {
    Bytes plain;
    Put32(plain, static_cast<uint32_t>(r.size()));
    plain.insert(plain.end(), r.begin(), r.end());
    Bytes stored = EncodeBlock(plain, compress);
    Put32(archive, static_cast<uint32_t>(stored.size()));
    Put32(archive, Sum(stored));
    archive.insert(archive.end(), stored.begin(), stored.end());
  }
  return archive;
}

Bytes StoreConfig(const Bytes& decoded, uint32_t key) {
  std::vector<uint8_t> stored;
  if (!lk::compress::CompressBlock(decoded.data(), static_cast<int32_t>(decoded.size()), lk::compress::kLevelDefault,
                                   stored))
    Die("configuration compression failed");
  lk::Scramble(stored.data(), static_cast<int32_t>(stored.size()), key);
  return stored;
}

// The name of a record ends at its first zero byte; the type follows it.
size_t NameEnd(const Bytes& record) {
  for (size_t i = 0; i < record.size(); ++i)
    if (record[i] == 0) return i;
  Die("record without a name terminator");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr,
                 "usage: payload_doctor IN.exe OUT.exe DAMAGE\n"
                 "damages: magic version=TEXT config-size entry-count entry-size archive-size\n"
                 "         payload-end-negative payload-end-short image-checksum config-garbage\n"
                 "         config-checksum end-marker archive-checksum block-size-zero\n"
                 "         block-too-large block-checksum block-decode entry-name entry-data\n"
                 "         entry-type archive-left decoded-left last-name=TEXT\n"
                 "The payload is written back without a digest record, as older builders wrote it.\n");
    return 2;
  }
  const std::string damage = argv[3];
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) Die(std::string("cannot read ") + argv[1]);
  Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  sea::MemoryByteSource source(file.data(), static_cast<int64_t>(file.size()));
  sea::PayloadSection section;
  if (sea::LocatePayloadSection(source, section) != sea::kCorruptNone) Die("no payload section");
  uint8_t* payload = file.data() + section.RawOffset;
  const int64_t available = section.RawSize;

  Model m;
  int32_t headerLength = 0;
  if (sea::ReadPayloadHeader(payload, available, m.header, headerLength) != sea::kCorruptNone)
    Die("the input's payload header is already damaged");
  const uint8_t* storedConfig = payload + headerLength;
  const int32_t storedConfigSize = m.header.ConfigSize;
  lk::String decodedConfig;
  if (sea::DecodeConfigBlock(storedConfig, m.header.ConfigSize, m.header.ConfigKey, decodedConfig) != sea::kCorruptNone)
    Die("the input's configuration block does not decode");
  m.config.assign(decodedConfig.Bytes(), decodedConfig.Bytes() + decodedConfig.Length());

  // Decode the archive blocks into one stream.
  const uint8_t* archive = storedConfig + storedConfigSize;
  Bytes stream;
  for (int64_t at = 0; at < m.header.ArchiveSize;) {
    int32_t size = static_cast<int32_t>(Get32(archive + at));
    const uint8_t* data = archive + at + 8;
    lk::String decoded;
    if (lk::DecompressBlock(data, size, decoded)) {
      m.compressed = true;
      stream.insert(stream.end(), decoded.Bytes(), decoded.Bytes() + decoded.Length());
    } else {
      stream.insert(stream.end(), data, data + size);
    }
    at += 8 + size;
  }
  m.records = SplitRecords(stream, m.header.EntryCount);

  // Damages that edit the model before it is written back.
  bool rebuildConfig = false;
  uint32_t configKey = m.header.ConfigKey;
  Bytes archiveOverride;
  bool haveArchiveOverride = false;
  bool fixArchiveChecksum = true;
  int32_t payloadEndDelta = 0;

  auto firstRecord = [&]() -> Bytes& {
    if (m.records.empty()) Die("the installer has no entries");
    return m.records[0];
  };

  if (damage == "magic") {
    m.header.Magic ^= 1;
  } else if (damage.rfind("version=", 0) == 0) {
    m.header.EngineVersion = damage.substr(8).c_str();
  } else if (damage == "config-size") {
    m.header.ConfigSize = 52428800;
  } else if (damage == "entry-count") {
    m.header.EntryCount = -1;
  } else if (damage == "entry-size") {
    if (m.header.EntrySizes.empty()) Die("the installer has no entries");
    m.header.EntrySizes[0] = 0x40000001;
  } else if (damage == "archive-size") {
    m.header.ArchiveSize = -1;
  } else if (damage == "payload-end-negative") {
    m.header.PayloadEnd = -1;
  } else if (damage == "payload-end-short") {
    payloadEndDelta = -1;
  } else if (damage == "image-checksum") {
    m.header.ImageChecksum ^= 1;
  } else if (damage == "config-garbage") {
    rebuildConfig = true;  // written below as zeros
  } else if (damage == "config-checksum") {
    // The end marker changes but the key (the expected checksum) does not.
    m.config[EndMarkerLastByte(m.config)] ^= 0x55;
    rebuildConfig = true;
  } else if (damage == "end-marker") {
    m.config[EndMarkerLastByte(m.config)] ^= 0x55;
    configKey = Sum(m.config);
    rebuildConfig = true;
  } else if (damage == "archive-checksum") {
    fixArchiveChecksum = false;
    m.header.ArchiveChecksum ^= 1;
  } else if (damage == "entry-name") {
    Bytes& r = firstRecord();
    r.erase(r.begin(), r.begin() + static_cast<long>(NameEnd(r)));
  } else if (damage.rfind("last-name=", 0) == 0) {
    // The last entry gets another stored name; the entries in front of it
    // would be written first by a walk that checks names as it goes.
    if (m.records.empty()) Die("the installer has no entries");
    Bytes& r = m.records.back();
    const std::string name = damage.substr(10);
    r.erase(r.begin(), r.begin() + static_cast<long>(NameEnd(r)));
    r.insert(r.begin(), name.begin(), name.end());
  } else if (damage == "entry-data") {
    Bytes& r = firstRecord();
    if (m.header.EntrySizes[0] < 1) Die("the first entry has no data");
    r[r.size() - 5] ^= 0x01;  // last data byte, in front of the data checksum
  } else if (damage == "entry-type") {
    Bytes& r = firstRecord();
    size_t at = NameEnd(r) + 1;
    if (at + 4 > r.size()) Die("record too short");
    Set32(r.data() + at, 2);  // unassigned type without a destination
  } else if (damage == "archive-left") {
    // One record fewer: with one block per record a whole block stays unread.
    if (m.records.size() < 2) Die("needs two entries");
    m.header.EntryCount -= 1;
    m.header.EntrySizes.pop_back();
  } else if (damage == "decoded-left") {
    if (m.records.size() < 2) Die("needs two entries");
    // The last two records share one block, and only the first is announced.
    Bytes plain;
    for (size_t i = m.records.size() - 2; i < m.records.size(); ++i) {
      Put32(plain, static_cast<uint32_t>(m.records[i].size()));
      plain.insert(plain.end(), m.records[i].begin(), m.records[i].end());
    }
    std::vector<Bytes> head(m.records.begin(), m.records.end() - 2);
    archiveOverride = BuildArchive(head, m.compressed);
    Bytes stored = EncodeBlock(plain, m.compressed);
    Put32(archiveOverride, static_cast<uint32_t>(stored.size()));
    Put32(archiveOverride, Sum(stored));
    archiveOverride.insert(archiveOverride.end(), stored.begin(), stored.end());
    haveArchiveOverride = true;
    m.header.EntryCount -= 1;
    m.header.EntrySizes.pop_back();
  } else if (damage != "block-size-zero" && damage != "block-too-large" && damage != "block-checksum" &&
             damage != "block-decode") {
    Die("unknown damage " + damage);
  }

  Bytes newArchive = haveArchiveOverride ? archiveOverride : BuildArchive(m.records, m.compressed);
  // Block damages edit the first block's frame or data.
  if (damage == "block-size-zero") {
    Set32(newArchive.data(), 0);
  } else if (damage == "block-too-large") {
    Set32(newArchive.data(), static_cast<uint32_t>(newArchive.size()));
  } else if (damage == "block-checksum") {
    Set32(newArchive.data() + 4, Get32(newArchive.data() + 4) ^ 1);
  } else if (damage == "block-decode") {
    if (!m.compressed) Die("block-decode needs a compressed archive");
    newArchive[8] ^= 0xFF;  // first byte of the block's magic
    uint32_t size = Get32(newArchive.data());
    Set32(newArchive.data() + 4, lk::Checksum(newArchive.data() + 8, static_cast<int32_t>(size)));
  }

  Bytes config = rebuildConfig ? StoreConfig(m.config, configKey)
                               : Bytes(storedConfig, storedConfig + storedConfigSize);
  if (damage == "config-garbage") std::fill(config.begin(), config.end(), 0);
  if (damage != "config-size") m.header.ConfigSize = static_cast<int32_t>(config.size());
  m.header.ConfigKey = configKey;
  if (damage != "archive-size") m.header.ArchiveSize = static_cast<int32_t>(newArchive.size());
  if (fixArchiveChecksum) m.header.ArchiveChecksum = Sum(newArchive);

  // The header's length depends on its own fields, so it is written twice.
  lk::String header = sea::WritePayloadHeader(m.header);
  int32_t archiveOffset = header.Length() + static_cast<int32_t>(config.size());
  if (damage != "payload-end-negative")
    m.header.PayloadEnd = archiveOffset + static_cast<int32_t>(newArchive.size()) + payloadEndDelta;
  header = sea::WritePayloadHeader(m.header);

  Bytes out(header.Bytes(), header.Bytes() + header.Length());
  out.insert(out.end(), config.begin(), config.end());
  out.insert(out.end(), newArchive.begin(), newArchive.end());
  if (static_cast<int64_t>(out.size()) > available)
    Die("the damaged payload does not fit into the section (" + std::to_string(out.size()) + " > " +
        std::to_string(available) + ")");
  std::memset(payload, 0, static_cast<size_t>(available));
  std::memcpy(payload, out.data(), out.size());

  std::ofstream o(argv[2], std::ios::binary);
  o.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  if (!o) Die(std::string("cannot write ") + argv[2]);
  return 0;
}

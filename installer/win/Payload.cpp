#include "installer/win/Payload.h"

#include <atomic>
#include <cstdlib>

#include "core/Crc32c.h"
#include "core/Fatal.h"
#include "core/Threads.h"
#include "core/win/WinApi.h"
#include "installer/ArchiveCheck.h"
#include "installer/BlockPrefetch.h"
#include "installer/DeploymentExit.h"
#include "installer/ImageSignature.h"
#include "installer/OwnImage.h"
#include "installer/SetupConfig.h"

namespace sea::win {

// The whole-archive checks run ahead on a thread of their own: their
// settings, and their results once the job has run.
struct ArchiveChecks {
  ByteSource* Source = nullptr;
  int64_t Start = 0;
  int64_t Amount = 0;
  const PayloadHeader* Header = nullptr;
  const uint32_t* ArchiveDigest = nullptr;
  const std::vector<uint32_t>* EntryDigests = nullptr;
  bool External = false;
  bool Compressed = false;
  bool VerifyBlocks = false;
  int Sums = kCorruptNone;
  int Records = kCorruptNone;
};

namespace {

CorruptTextSource gCorruptText = nullptr;

// Reads the executable through the file layer at absolute offsets, by
// positioned reads: the archive's decoders read it from their threads.
class FileByteSource : public ByteSource {
 public:
  explicit FileByteSource(lk::File& file) : file_(file) {}
  int64_t Length() override { return file_.Length(); }
  /// Every later read fails: a check still running when the process ends
  /// stops at its next read instead of walking the rest.
  void Stop() { stopped_.store(true); }
  bool ReadAt(int64_t offset, void* buffer, int32_t n) override {
    if (n < 0 || offset < 0 || stopped_.load()) return false;
    // Wine checks a read's buffer by rewriting a byte of every page. A fresh
    // page that is read first is the shared zero page, and rewriting it
    // costs a copy and a flush on every processor that runs a thread of this
    // process (the decoders): each page is written first instead.
    for (int32_t at = 0; at < n; at += 4096) static_cast<uint8_t*>(buffer)[at] = 0;
    return n == 0 || file_.ReadExactAt(offset, buffer, n);
  }

 private:
  lk::File& file_;
  std::atomic<bool> stopped_{false};
};

void FailIf(int code) {
  if (code != kCorruptNone) Corrupt(code);
}

// The archive is read from the executable's file, never where the loader
// mapped it: touched pages of the mapping stay resident, so reading it
// there would make the process as large as the archive. One source for the
// process, made once; the early check reads it from its own thread.
FileByteSource& ArchiveSource(lk::File& file) {
  static FileByteSource source(file);
  return source;
}

// Pages wholly inside bytes a walk has used leave the process: their
// contents are dropped and they leave the working set, so that a decoded
// block being written takes less memory the further it is written.
void GiveBackPages(uint8_t* bytes, int32_t length) {
  constexpr uintptr_t kPage = 4096;
  const uintptr_t first = (reinterpret_cast<uintptr_t>(bytes) + kPage - 1) & ~(kPage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(bytes) + static_cast<uint32_t>(length)) & ~(kPage - 1);
  if (end <= first) return;
  void* at = reinterpret_cast<void*>(first);
  ::VirtualAlloc(at, end - first, MEM_RESET, PAGE_READWRITE);
  // Unlocking pages that are not locked takes them out of the working set.
  ::VirtualUnlock(at, end - first);
}

void RunArchiveChecks(ArchiveChecks& checks) {
  checks.Sums = CheckArchiveSums(*checks.Source, checks.Start, checks.Amount, *checks.Header, checks.ArchiveDigest);
  checks.Records = checks.Sums != kCorruptNone
                       ? kCorruptNone
                       : CheckArchiveBeforeInstall(*checks.Source, checks.Start, checks.Header->ArchiveSize,
                                                   checks.Compressed, checks.VerifyBlocks, checks.Header->EntrySizes,
                                                   checks.EntryDigests);
}

// The early check: never destroyed, so that no exit path waits on a thread
// that is gone; an exit through the C runtime stops and waits for the job
// first (StopEarlyCheck), while the decoders it uses still exist.
struct EarlyCheck {
  lk::WorkerPool* Pool = nullptr;
  ArchiveChecks Checks;
  int Ticket = -1;
};

EarlyCheck& Early() {
  static EarlyCheck* early = new EarlyCheck;
  return *early;
}

void RunEarlyCheck(void* arg) { RunArchiveChecks(*static_cast<ArchiveChecks*>(arg)); }

void WaitForEarlyCheck() {
  EarlyCheck& early = Early();
  if (early.Ticket < 0) return;
  early.Pool->Wait(early.Ticket);
  early.Ticket = -1;
}

// At an exit through the C runtime the result is of no use: the check
// stops at its next read, and the exit waits only for the blocks that are
// being decoded.
void StopEarlyCheck() {
  EarlyCheck& early = Early();
  if (early.Ticket < 0) return;
  static_cast<FileByteSource*>(early.Checks.Source)->Stop();
  WaitForEarlyCheck();
}

}  // namespace

void SetCorruptTextSource(CorruptTextSource source) { gCorruptText = source; }

void Corrupt(int code) {
  CurrentRunOutcome() = RunOutcome::kDamaged;
  lk::String text = gCorruptText ? gCorruptText() : lk::String();
  if (text.IsEmpty()) text = kCorruptFallbackText;
  // The message comes from the payload's own table: its "%d" is replaced
  // here instead of handing the text to printf as a format.
  const lk::String number = lk::String::Number(code);
  const int32_t at = text.Find("%d");
  if (at >= 0) text.Replace(at, 2, number.Data(), number.Length());
  lk::Fatal(text.c_str());
}

void Payload::Open(lk::File& setupFile) {
  file_ = &setupFile;
  FileByteSource source(setupFile);
  const int located = LocatePayloadSection(source, section_);
  if (located == kNoPayloadSection) lk::Fatal(kNoPayloadText);
  FailIf(located);
  const uint8_t* base = reinterpret_cast<const uint8_t*>(::GetModuleHandleW(nullptr));
  // The parts read at file offsets must come from the running image itself;
  // its headers lie in the first mapped page.
  if (!SectionTableMatches(source, base, 4096)) Corrupt(kCorruptImageRead);
  // A signed installer ends with its certificate table; the installer's own
  // bytes end in front of it.
  signature_ = ReadCertificateTable(source, section_.PeOffset, section_.RawOffset);
  payload_ = base + section_.VirtualAddress;
  mapped_ = MappedPayloadSize(section_);
  int32_t headerLength = 0;
  const int result = ReadPayloadHeader(payload_, mapped_, header_, headerLength);
  if (result == kHeaderVersionMismatch) {
    const char* title = GlobalSetupConfig().AppTitle.c_str();
    lk::FatalF(kVersionMismatchFormat, title, header_.EngineVersion.c_str(), title);
  }
  FailIf(result);
  archiveOffset_ = headerLength + header_.ConfigSize;
  // The configuration block must lie inside the mapped section.
  if (archiveOffset_ > mapped_) Corrupt(kCorruptConfigSize);
  // Only an archive inside the section leaves room for the digest record
  // behind it; an external one begins right at PayloadEnd.
  if (header_.PayloadEnd > archiveOffset_ && header_.PayloadEnd <= mapped_) {
    FailIf(ReadPayloadDigest(payload_ + header_.PayloadEnd, mapped_ - header_.PayloadEnd, header_.EntryCount,
                             digest_, hasDigest_));
    if (hasDigest_ && lk::Crc32c(payload_, archiveOffset_) != digest_.HeaderDigest) Corrupt(kCorruptHeaderDigest);
  }
}

void Payload::DecodeConfiguration(lk::String& block) const {
  FailIf(DecodeConfigBlock(payload_ + archiveOffset_ - header_.ConfigSize, header_.ConfigSize, header_.ConfigKey,
                           block));
}

void Payload::VerifyImage(bool verifyChecksum, bool buildImage) {
  FileByteSource source(*file_);
  // The record list behind an inside archive and its digest record; an
  // external archive runs to the end of the file and has none.
  const int64_t extrasAt = PayloadExtrasOffset(header_.PayloadEnd, hasDigest_ ? &digest_ : nullptr);
  if (GlobalSetupConfig().ExternalArchive != 1 && header_.PayloadEnd > archiveOffset_ && extrasAt <= mapped_)
    FailIf(ReadPayloadExtras(payload_ + extrasAt, mapped_ - extrasAt, extras_));
  // A signed uninstaller stored by the builder replaces the derived one: an
  // image cut out of a signed installer can carry no valid signature.
  const bool derive = buildImage && !extras_.HasSignedUninstaller();
  FailIf(BuildUninstallerImage(source, section_, verifyChecksum, header_.ImageChecksum, derive, uninstallerImage_,
                               uninstallerSize_));
  if (extras_.HasSignedUninstaller()) {
    FailIf(DecodeSignedUninstaller(extras_, uninstallerImage_));
    uninstallerSize_ = uninstallerImage_.Length();
  }
}

UninstallerBytes Payload::UninstallerImageBytes() const {
  return {uninstallerImage_.Bytes(), uninstallerImage_.Length()};
}

bool Payload::ArchivePlace(bool external, int64_t& start, int64_t& amount) {
  start = int64_t{section_.RawOffset} + archiveOffset_;
  if (external) {
    amount = WithoutSigningPadding(UnsignedLength(ArchiveSource(*file_), signature_) - start, header_.ArchiveSize,
                                   signature_);
    return true;
  }
  // An archive end beyond the mapped section is not the image's.
  if (header_.PayloadEnd > mapped_) return false;
  amount = int64_t{header_.PayloadEnd} - archiveOffset_;
  return true;
}

bool Payload::PrepareChecks(ArchiveChecks& checks, bool external, bool compressed, bool verifyBlocks) {
  if (!ArchivePlace(external, checks.Start, checks.Amount)) return false;
  const bool digests = hasDigest_ && !external;
  checks.Source = &ArchiveSource(*file_);
  checks.Header = &header_;
  checks.ArchiveDigest = digests ? &digest_.ArchiveDigest : nullptr;
  checks.EntryDigests = digests ? &digest_.EntryDigests : nullptr;
  checks.External = external;
  checks.Compressed = compressed;
  checks.VerifyBlocks = verifyBlocks;
  return true;
}

void Payload::StartArchiveCheck(bool external, bool compressed, bool verifyBlocks) {
  EarlyCheck& early = Early();
  if (early.Ticket >= 0 || lk::ProcessorCount() < 2) return;
  ArchiveChecks& checks = early.Checks;
  if (!PrepareChecks(checks, external, compressed, verifyBlocks)) return;
  // Everything the job uses is made here, on the main thread, before the
  // exit hook: the C runtime's exit runs the hook before their destructors.
  BlockPrefetch::StartDecoders();
  ArchiveStream::SetUsedBytesHook(&GiveBackPages);
  if (early.Pool == nullptr) {
    early.Pool = new lk::WorkerPool;
    if (!early.Pool->Start(1)) return;
    std::atexit(StopEarlyCheck);
  }
  if (early.Pool->Workers() > 0) early.Ticket = early.Pool->Post(lk::ThreadJob{&RunEarlyCheck, &checks});
}

void Payload::LoadArchive(bool external, bool compressed, bool verifyBlocks) {
  ArchiveStream::SetUsedBytesHook(&GiveBackPages);
  ArchiveChecks checks;
  EarlyCheck& early = Early();
  if (early.Ticket >= 0) {
    WaitForEarlyCheck();
    checks = early.Checks;
  }
  // Settings that changed since the early check was started take a check
  // of their own.
  if (checks.Source == nullptr || checks.External != external || checks.Compressed != compressed ||
      checks.VerifyBlocks != verifyBlocks) {
    if (checks.Source != nullptr) BlockPrefetch::ClearKept();
    checks = ArchiveChecks();
    if (!PrepareChecks(checks, external, compressed, verifyBlocks)) Corrupt(kCorruptArchiveAmount);
    RunArchiveChecks(checks);
  }
  if (checks.Sums == kCorruptImageRead && external)
    lk::FatalF(kExternalArchiveReadFormat, static_cast<int>(checks.Amount), static_cast<int>(checks.Start));
  FailIf(checks.Sums);
  FailIf(checks.Records);
  archive_.Begin(*checks.Source, checks.Start, header_.ArchiveSize, compressed, verifyBlocks);
}

void Payload::NextEntry(lk::String& record) { FailIf(archive_.Next(record)); }

void Payload::FinishArchive() {
  FailIf(archive_.Finish());
}

int32_t Payload::EntrySize(int32_t index) const {
  if (index < 0 || index >= static_cast<int32_t>(header_.EntrySizes.size()))
    lk::FatalIndex("int", index, static_cast<int32_t>(header_.EntrySizes.size()));
  return header_.EntrySizes[static_cast<size_t>(index)];
}

Payload& ThePayload() {
  static Payload payload;
  return payload;
}

}  // namespace sea::win

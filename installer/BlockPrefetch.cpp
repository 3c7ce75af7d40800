#include "installer/BlockPrefetch.h"

#include "core/BlockCodec.h"
#include "core/BlockDecoder.h"
#include "core/Checksum.h"
#include "core/LzrModel.h"
#include "core/Threads.h"
#include "installer/EntryData.h"
#include "installer/PayloadFormat.h"

namespace sea {

namespace {

int32_t LoadI32(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                              uint32_t{p[3]} << 24);
}

// A stored block's bytes, read into the decoder's window as it needs them
// and summed on the way.
class PieceReader : public lk::block_decoder::StreamWindow {
 public:
  PieceReader(ByteSource& source, int64_t at, int32_t stored, lk::String& window, int32_t size)
      : source_(source), at_(at), pending_(static_cast<uint32_t>(stored)), size_(static_cast<uint32_t>(size)) {
    if (window.Length() != size) window.SetLengthExact(size);
    base_ = reinterpret_cast<uint8_t*>(window.Data());
  }
  uint8_t* Base() override { return base_; }
  uint32_t Capacity() const override { return size_; }
  uint32_t Pending() const override { return pending_; }
  uint32_t Fill(uint8_t* to, uint32_t n) override {
    if (n > pending_) n = pending_;
    if (n == 0) return 0;
    if (!source_.ReadAt(at_, to, static_cast<int32_t>(n))) {
      failed_ = true;
      pending_ = 0;
      return 0;
    }
    sum_.Add(to, static_cast<int32_t>(n));
    at_ += n;
    pending_ -= n;
    return n;
  }
  bool Failed() const { return failed_; }
  uint32_t Sum() const { return sum_.Value(); }

 private:
  ByteSource& source_;
  int64_t at_;
  uint32_t pending_;
  uint32_t size_;
  uint8_t* base_ = nullptr;
  bool failed_ = false;
  RunningChecksum sum_;
};

// One pool for the process, started at the first compressed archive. One
// processor alone gets no worker: the reader decodes as it always did.
lk::WorkerPool* Pool() {
  static lk::WorkerPool pool;
  static bool started = false;
  if (!started) {
    started = true;
    const int processors = lk::ProcessorCount();
    if (processors >= 2) pool.Start(processors < 4 ? processors : 4);
  }
  return pool.Workers() > 0 ? &pool : nullptr;
}

// The blocks kept between two walks: few, so a small table.
struct KeptBlocks {
  static constexpr int kSlots = 8;
  int32_t data[kSlots] = {};  // 0: a free slot (no block's data starts there)
  lk::String decoded[kSlots];
  int count = 0;
  int64_t bytes = 0;
};

KeptBlocks& Kept() {
  static KeptBlocks kept;
  return kept;
}

// Decoded-block buffers between two decodes.
struct SpareBuffers {
  lk::String buffers[BlockPrefetch::kSpareBuffers];
  int count = 0;
};

SpareBuffers& Spare() {
  static SpareBuffers spare;
  return spare;
}

// True when `buffer` can hold `decoded` bytes as it is: String::SetLength
// keeps a block that is at most 1024 bytes longer than it needs.
bool Suits(const lk::String& buffer, int32_t decoded) {
  return buffer.Allocated() >= decoded + 2 && decoded >= buffer.Allocated() - 1024;
}

int KeptCapacity() {
  lk::WorkerPool* pool = Pool();
  const int workers = pool ? pool->Workers() : 0;
  return workers + 1 < KeptBlocks::kSlots ? workers + 1 : KeptBlocks::kSlots;
}

}  // namespace

bool BlockPrefetch::Keep(int32_t data, lk::String& decoded, bool slow) {
  KeptBlocks& kept = Kept();
  if (!slow || kept.count >= KeptCapacity() || kept.bytes + decoded.Length() > kKeptBytes) return false;
  for (int i = 0; i < KeptBlocks::kSlots; ++i) {
    if (kept.data[i] == 0) {
      kept.data[i] = data;
      kept.decoded[i].Swap(decoded);
      kept.bytes += kept.decoded[i].Length();
      ++kept.count;
      return true;
    }
  }
  return false;
}

bool BlockPrefetch::TakeKept(int32_t data, lk::String& out) {
  KeptBlocks& kept = Kept();
  for (int i = 0; kept.count > 0 && i < KeptBlocks::kSlots; ++i) {
    if (kept.data[i] == data) {
      out.Swap(kept.decoded[i]);
      kept.decoded[i].Clear();
      kept.data[i] = 0;
      kept.bytes -= out.Length();
      --kept.count;
      return true;
    }
  }
  return false;
}

bool BlockPrefetch::IsKept(int32_t data) {
  const KeptBlocks& kept = Kept();
  for (int i = 0; kept.count > 0 && i < KeptBlocks::kSlots; ++i)
    if (kept.data[i] == data) return true;
  return false;
}

int BlockPrefetch::KeptCount() { return Kept().count; }

void BlockPrefetch::ClearKept() {
  KeptBlocks& kept = Kept();
  for (int i = 0; i < KeptBlocks::kSlots; ++i) {
    kept.data[i] = 0;
    kept.decoded[i].Clear();
  }
  kept.count = 0;
  kept.bytes = 0;
}

void BlockPrefetch::Recycle(lk::String& decoded) {
  SpareBuffers& spare = Spare();
  if (spare.count < kSpareBuffers && decoded.Allocated() > 0 && decoded.Allocated() <= (int32_t{16} << 20) + 2) {
    spare.buffers[spare.count++].Swap(decoded);
  }
  decoded.Clear();
}

void BlockPrefetch::TakeSpare(lk::String& out, int32_t decoded) {
  SpareBuffers& spare = Spare();
  for (int i = spare.count - 1; i >= 0; --i) {
    if (Suits(spare.buffers[i], decoded)) {
      out.Swap(spare.buffers[i]);
      spare.buffers[i].Swap(spare.buffers[--spare.count]);
      return;
    }
  }
  // A block of another size (the last one of an archive) gets fresh memory:
  // a spare goes, so that no more buffers are held than otherwise.
  if (spare.count > 0) spare.buffers[--spare.count].Clear();
}

int BlockPrefetch::SpareCount() { return Spare().count; }

void BlockPrefetch::ClearSpare() {
  SpareBuffers& spare = Spare();
  for (lk::String& buffer : spare.buffers) buffer.Clear();
  spare.count = 0;
}

void BlockPrefetch::StartDecoders() {
  Spare();
  Pool();
  Kept();
}

bool IsSlowBlock(const uint8_t* data, int32_t stored) {
  return stored >= 4 && static_cast<uint32_t>(LoadI32(data)) == lk::lzr::kLzrBlockMagic;
}

int DecodeStoredBlock(const uint8_t* data, int32_t stored, uint32_t checksum, bool verify,
                      lk::String& out) {
  if (verify && lk::Checksum(data, stored) != checksum) return kCorruptBlockChecksum;
  const int32_t decoded = lk::BlockDecodedLength(data, stored);
  if (decoded > 0 && Suits(out, decoded)) {
    // The pages of a buffer used before are resident: no first touch.
    return lk::DecodeBlock(data, stored, out.SetLength(decoded), decoded) ? kCorruptNone : kCorruptBlockDecode;
  }
  out.Clear();
  if (!lk::DecompressBlock(data, stored, out)) return kCorruptBlockDecode;
  return kCorruptNone;
}

int DecodeStoredBlockInPieces(ByteSource& source, int64_t at, int32_t stored, uint32_t checksum, bool verify,
                              lk::String& window, int32_t windowSize, lk::String& out) {
  uint8_t kind[8] = {};
  if (stored <= windowSize || (stored >= 8 && !source.ReadAt(at, kind, 8)) || IsSlowBlock(kind, stored)) {
    // Small enough for one piece, or of the kind decoded from memory.
    lk::String in;
    return source.ReadAt(at, in.SetLengthExact(stored), stored)
               ? DecodeStoredBlock(in.Bytes(), stored, checksum, verify, out)
               : kCorruptImageRead;
  }
  PieceReader reader(source, at, stored, window, windowSize);
  const bool decoded = lk::DecompressBlockInPieces(reader, reader.Fill(reader.Base(), reader.Capacity()), out);
  // Bytes behind the last token still count in the checksum, and a read
  // that fails anywhere fails the block, as for a block read whole.
  while (reader.Pending() > 0) reader.Fill(reader.Base(), reader.Capacity());
  if (reader.Failed()) return kCorruptImageRead;
  if (verify && reader.Sum() != checksum) return kCorruptBlockChecksum;
  return decoded ? kCorruptNone : kCorruptBlockDecode;
}

void BlockPrefetch::Run(void* arg) {
  Job& job = *static_cast<Job*>(arg);
  // The stored bytes are read here, by the worker.
  job.code = DecodeStoredBlockInPieces(*job.source, job.at, job.stored, job.checksum, job.verify, job.window,
                                       kPieceWindow, job.out);
}

void BlockPrefetch::Reset() {
  lk::WorkerPool* pool = count_ > 0 ? Pool() : nullptr;
  for (; count_ > 0; --count_) {
    Job& job = jobs_[first_];
    if (pool) pool->Wait(job.ticket);
    Recycle(job.out);
    first_ = (first_ + 1) % kDepth;
  }
  first_ = 0;
  ahead_ = 0;
  aheadUnread_ = 0;
  aheadBytes_ = 0;
}

void BlockPrefetch::Fill(ByteSource& source, int64_t start, int32_t next, int32_t unread, bool verify,
                         int64_t held) {
  lk::WorkerPool* pool = Pool();
  if (pool == nullptr) return;
  if (count_ == 0) {
    ahead_ = next;
    aheadUnread_ = unread;
  }
  // As many blocks wait as there are workers: each decoded block costs its
  // whole size in memory until it is consumed. Kept blocks count among them.
  int depth = pool->Workers() < kDepth ? pool->Workers() : kDepth;
  if (!keeping_) depth -= KeptCount();
  while (count_ < depth && aheadUnread_ >= 8) {
    uint8_t head[8];
    if (!source.ReadAt(start + ahead_, head, 8)) return;
    const int32_t stored = LoadI32(head);
    if (stored <= 0 || stored > aheadUnread_ - 8) return;
    if (IsKept(ahead_ + 8)) {
      // Decoded already by the walk before: passed over.
      ahead_ += 8 + stored;
      aheadUnread_ -= 8 + stored;
      continue;
    }
    // The stored block's own header tells its kind and decoded length.
    uint8_t kind[8] = {};
    if (stored >= 8 && !source.ReadAt(start + ahead_ + 8, kind, 8)) return;
    const bool slow = IsSlowBlock(kind, stored);
    const int32_t decoded = lk::BlockDecodedLength(kind, stored < 8 ? 0 : 8);
    if (!slow && count_ > 0 && held + aheadBytes_ + Kept().bytes + decoded > kFastAheadBytes) return;
    Job& job = jobs_[(first_ + count_) % kDepth];
    job.source = &source;
    job.at = start + ahead_ + 8;
    job.decoded = decoded > 0 ? decoded : 0;
    job.slow = slow;
    job.data = ahead_ + 8;
    job.stored = stored;
    job.checksum = static_cast<uint32_t>(LoadI32(head + 4));
    job.verify = verify;
    job.code = 0;
    TakeSpare(job.out, job.decoded);
    job.ticket = pool->Post(lk::ThreadJob{&BlockPrefetch::Run, &job});
    if (job.ticket < 0) {
      Recycle(job.out);
      return;
    }
    ++count_;
    aheadBytes_ += job.decoded;
    ahead_ += 8 + stored;
    aheadUnread_ -= 8 + stored;
  }
}

bool BlockPrefetch::Take(int32_t data, lk::String& out, int& code, bool& slow) {
  if (count_ == 0) return false;
  Job& job = jobs_[first_];
  if (job.data != data) {
    // Not the block that was posted next: the reader went elsewhere, so
    // what was posted is of no use.
    Reset();
    return false;
  }
  Pool()->Wait(job.ticket);
  out.Swap(job.out);
  Recycle(job.out);
  code = job.code;
  slow = job.slow;
  aheadBytes_ -= job.decoded;
  first_ = (first_ + 1) % kDepth;
  --count_;
  return true;
}

}  // namespace sea

#include "installer/BlockPrefetch.h"

#include "core/BlockCodec.h"
#include "core/Checksum.h"
#include "core/LzrModel.h"
#include "core/Threads.h"
#include "installer/PayloadFormat.h"

namespace sea {

namespace {

int32_t LoadI32(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                              uint32_t{p[3]} << 24);
}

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

void BlockPrefetch::StartDecoders() {
  Pool();
  Kept();
}

bool IsSlowBlock(const uint8_t* data, int32_t stored) {
  return stored >= 4 && static_cast<uint32_t>(LoadI32(data)) == lk::lzr::kLzrBlockMagic;
}

int DecodeStoredBlock(const uint8_t* data, int32_t stored, uint32_t checksum, bool verify,
                      lk::String& out) {
  if (verify && lk::Checksum(data, stored) != checksum) return kCorruptBlockChecksum;
  if (!lk::DecompressBlock(data, stored, out)) return kCorruptBlockDecode;
  return kCorruptNone;
}

void BlockPrefetch::Run(void* arg) {
  Job& job = *static_cast<Job*>(arg);
  // The stored bytes are read here, by the worker, and held only while
  // they are decoded.
  lk::String in;
  job.code = job.source->ReadAt(job.at, in.SetLengthExact(job.stored), job.stored)
                 ? DecodeStoredBlock(in.Bytes(), job.stored, job.checksum, job.verify, job.out)
                 : kCorruptImageRead;
}

void BlockPrefetch::Reset() {
  lk::WorkerPool* pool = count_ > 0 ? Pool() : nullptr;
  for (; count_ > 0; --count_) {
    Job& job = jobs_[first_];
    if (pool) pool->Wait(job.ticket);
    job.out.Clear();
    first_ = (first_ + 1) % kDepth;
  }
  first_ = 0;
  ahead_ = 0;
  aheadUnread_ = 0;
  aheadBytes_ = 0;
}

void BlockPrefetch::Fill(ByteSource& source, int64_t start, int32_t next, int32_t unread, bool verify) {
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
    if (!slow && count_ > 0 && aheadBytes_ + Kept().bytes + decoded > kFastAheadBytes) return;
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
    job.ticket = pool->Post(lk::ThreadJob{&BlockPrefetch::Run, &job});
    if (job.ticket < 0) return;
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
  job.out.Clear();
  code = job.code;
  slow = job.slow;
  aheadBytes_ -= job.decoded;
  first_ = (first_ + 1) % kDepth;
  --count_;
  return true;
}

}  // namespace sea

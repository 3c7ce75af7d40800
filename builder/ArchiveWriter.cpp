/*
 * Turns submitted blocks into one contiguous archive in an output sink. Submit numbers and queues
 * each block, worker threads compress them in whatever order they finish, and WriteReady puts them
 * out strictly by number, updating the running checksum and CRC-32C on the way. One mutex guards
 * the queue, the finished blocks and the counters, and one condition variable signals every
 * change. Totals are final only after Finish has returned true.
 */
#include "builder/ArchiveWriter.h"

#include <algorithm>
#include <cstring>

#include "core/Crc32c.h"
#include "core/Checksum.h"
#include "core/compress/BlockEncoder.h"

namespace builder {

bool MemorySink::WriteAt(uint64_t offset, const uint8_t* data, size_t size) {
  if (bytes_.size() < offset + size) bytes_.resize(offset + size, 0);
  // An empty vector may hand over a null pointer, which memcpy must not get even for zero bytes.
  if (size > 0) std::memcpy(bytes_.data() + offset, data, size);
  return true;
}

bool MemorySink::Clear() {
  bytes_.clear();
  return true;
}

bool FileSink::Open(const std::string& path) {
  path_ = path;
  file_.open(path, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
  return file_.is_open();
}

bool FileSink::WriteAt(uint64_t offset, const uint8_t* data, size_t size) {
  file_.seekp(static_cast<std::streamoff>(offset));
  file_.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(file_);
}

bool FileSink::Clear() {
  file_.close();
  return Open(path_);
}

bool FileSink::Close() {
  // Flushing first lets an error in still buffered bytes show in the state that is returned.
  file_.flush();
  const bool good = static_cast<bool>(file_);
  file_.close();
  return good;
}

// Words may straddle calls: after 3 bytes, a call with 6 uses one to complete the pending word,
// adds one whole word directly and keeps the last byte pending.
void RunningChecksum::Add(const uint8_t* data, size_t size) {
  length_ += size;
  size_t i = 0;
  while (pendingCount_ > 0 && i < size) {
    pending_[pendingCount_++] = data[i++];
    if (pendingCount_ == 4) {
      words_ += static_cast<uint32_t>(pending_[0]) | (static_cast<uint32_t>(pending_[1]) << 8) |
                (static_cast<uint32_t>(pending_[2]) << 16) | (static_cast<uint32_t>(pending_[3]) << 24);
      pendingCount_ = 0;
    }
  }
  const size_t whole = (size - i) / 4 * 4;
  if (whole > 0) {
    // lk::Checksum of the whole words with seed 0, less the length it adds.
    const uint32_t part = lk::Checksum(data + i, static_cast<int32_t>(whole), 0) - static_cast<uint32_t>(whole);
    words_ += part;
    i += whole;
  }
  while (i < size) pending_[pendingCount_++] = data[i++];
}

uint32_t RunningChecksum::Value() const {
  if (length_ == 0) return lk::kChecksumSeed;
  uint32_t sum = lk::kChecksumSeed + words_;
  // Leftover bytes count as signed values, so 0xFF subtracts 1. Nothing is changed here, so more
  // bytes can be added afterwards.
  for (int j = 0; j < pendingCount_; ++j) sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(pending_[j])));
  return sum + static_cast<uint32_t>(length_);
}

BlockPipeline::BlockPipeline(OutputSink& sink, uint64_t offset, bool compress, int level, int threads)
    : sink_(sink), offset_(offset), compress_(compress), level_(level) {
  // hardware_concurrency may return 0, hence the minimum of one worker.
  size_t count = threads > 0 ? static_cast<size_t>(threads) : std::thread::hardware_concurrency();
  if (count < 1) count = 1;
  limit_ = count + 2;
  // Threads start last, once limit_ and all the members they use are set.
  for (size_t t = 0; t < count; ++t) workers_.emplace_back([this] { Work(); });
}

// Stopping does not drop queued blocks: workers leave only when the queue is empty, so the sink
// must outlive this object.
BlockPipeline::~BlockPipeline() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : workers_) t.join();
}

bool BlockPipeline::Submit(std::vector<uint8_t> block) {
  std::unique_lock<std::mutex> lock(mutex_);
  // A block counts as in flight until it is written, not just until it is compressed. Waking on
  // failure keeps the caller from waiting for room that no longer matters.
  changed_.wait(lock, [&] { return inFlight_ < limit_ || failed_; });
  if (failed_) return false;
  jobs_.emplace_back(submitted_++, std::move(block));
  ++inFlight_;
  changed_.notify_all();
  return true;
}

bool BlockPipeline::Finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return inFlight_ == 0 || failed_; });
  return !failed_;
}

uint64_t BlockPipeline::InputDone() const {
  std::lock_guard<std::mutex> lock(const_cast<std::mutex&>(mutex_));
  return inputDone_;
}

void BlockPipeline::Work() {
  for (;;) {
    std::pair<uint64_t, std::vector<uint8_t>> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Compression runs without the lock, so workers overlap here; writing below happens under it.
    const size_t inputSize = job.second.size();
    std::vector<uint8_t> stored;
    bool good = true;
    if (compress_) {
      good = lk::compress::CompressBlock(job.second.data(), static_cast<int32_t>(inputSize), level_, stored);
    } else {
      stored = std::move(job.second);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    inputDone_ += inputSize;
    if (!good) failed_ = true;
    // A failed block is entered too, since a missing number would hold back all later ones and
    // their in-flight counts.
    done_.emplace(job.first, std::move(stored));
    WriteReady();
    changed_.notify_all();
  }
}

// If blocks 1 and 2 finish before block 0, they wait in done_, and the arrival of 0 writes all
// three.
void BlockPipeline::WriteReady() {
  for (auto at = done_.find(nextWrite_); at != done_.end(); at = done_.find(nextWrite_)) {
    const std::vector<uint8_t>& stored = at->second;
    uint8_t head[8];
    const uint32_t size = static_cast<uint32_t>(stored.size());
    const uint32_t sum = lk::Checksum(stored.data(), static_cast<int32_t>(stored.size()));
    for (int i = 0; i < 4; ++i) {
      head[i] = static_cast<uint8_t>(size >> (8 * i));
      head[4 + i] = static_cast<uint8_t>(sum >> (8 * i));
    }
    // After a failure nothing more is written, but the counting goes on so that inFlight_ still
    // falls.
    if (!failed_ && (!sink_.WriteAt(offset_ + written_, head, 8) ||
                     !sink_.WriteAt(offset_ + written_ + 8, stored.data(), stored.size())))
      failed_ = true;
    checksum_.Add(head, 8);
    checksum_.Add(stored.data(), stored.size());
    digest_ = lk::Crc32c(head, 8, digest_);
    digest_ = lk::Crc32c(stored.data(), static_cast<int64_t>(stored.size()), digest_);
    written_ += 8 + stored.size();
    ++blockCount_;
    done_.erase(at);
    ++nextWrite_;
    --inFlight_;
  }
}

}  // namespace builder

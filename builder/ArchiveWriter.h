// Streaming output of the builder: the archive's blocks are filled from the
// source files a piece at a time, compressed on several threads and written
// in order at their place in the output, so that the memory a build needs is
// bounded by the threads times the block size, not by the product's size.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace builder {

/// Where an installer's bytes go: a file, or memory (for the tests).
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  /// Writes at a byte offset; a gap before it reads as zero bytes.
  virtual bool WriteAt(uint64_t offset, const uint8_t* data, size_t size) = 0;
  /// Empties the output for a build that starts over.
  virtual bool Clear() = 0;
};

/// The installer in memory.
class MemorySink : public OutputSink {
 public:
  bool WriteAt(uint64_t offset, const uint8_t* data, size_t size) override;
  bool Clear() override;
  std::vector<uint8_t>& Bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

/// The installer in a file, created or truncated when opened.
class FileSink : public OutputSink {
 public:
  bool Open(const std::string& path);
  bool WriteAt(uint64_t offset, const uint8_t* data, size_t size) override;
  bool Clear() override;
  bool Close();

 private:
  std::string path_;
  std::fstream file_;
};

/// The library's additive checksum (core/Checksum.h) over bytes that come
/// in pieces of any size.
class RunningChecksum {
 public:
  void Add(const uint8_t* data, size_t size);
  /// The checksum of everything added, as lk::Checksum gives it.
  uint32_t Value() const;
  uint64_t Length() const { return length_; }

 private:
  uint32_t words_ = 0;
  uint8_t pending_[4] = {};
  int pendingCount_ = 0;
  uint64_t length_ = 0;
};

/// Compresses blocks on worker threads and writes them, each behind its
/// stored size and checksum, one after the other from an offset of the
/// output. At most `threads` + 2 blocks are held at a time; Submit waits
/// while that many are on their way.
class BlockPipeline {
 public:
  BlockPipeline(OutputSink& sink, uint64_t offset, bool compress, int level, int threads);
  ~BlockPipeline();
  BlockPipeline(const BlockPipeline&) = delete;
  BlockPipeline& operator=(const BlockPipeline&) = delete;

  /// Queues one block's input; false once a block has failed.
  bool Submit(std::vector<uint8_t> block);
  /// Waits for every block; false when one could not be compressed or written.
  bool Finish();

  /// What was written so far (valid after Finish).
  uint64_t ArchiveSize() const { return written_; }
  uint32_t ArchiveChecksum() const { return checksum_.Value(); }
  /// CRC-32C of the written archive, for the payload's digest record.
  uint32_t ArchiveDigest() const { return digest_; }
  int32_t BlockCount() const { return blockCount_; }
  /// Input bytes compressed so far (for the progress display).
  uint64_t InputDone() const;

 private:
  void Work();
  void WriteReady();  // with mutex_ held

  OutputSink& sink_;
  uint64_t offset_;
  bool compress_;
  int level_;
  size_t limit_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<uint64_t, std::vector<uint8_t>>> jobs_;
  std::map<uint64_t, std::vector<uint8_t>> done_;
  uint64_t submitted_ = 0, nextWrite_ = 0;
  size_t inFlight_ = 0;
  bool stop_ = false, failed_ = false;
  uint64_t written_ = 0, inputDone_ = 0;
  int32_t blockCount_ = 0;
  RunningChecksum checksum_;
  uint32_t digest_ = 0;
  std::vector<std::thread> workers_;
};

}  // namespace builder

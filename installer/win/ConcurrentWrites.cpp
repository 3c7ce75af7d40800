#include "installer/win/ConcurrentWrites.h"

#include <deque>
#include <memory>

#include "core/Path.h"
#include "core/PathKey.h"
#include "core/Threads.h"
#include "core/win/WinApi.h"
#include "installer/EntryData.h"
#include "installer/InstallRun.h"
#include "installer/win/EntryWriter.h"
#include "installer/win/StagingFolders.h"

namespace sea::win {
namespace {

// Batches pending at most, and what one batch holds at most: a batch is
// one job, and each job costs its post, its start and its end a wait or a
// signal of a kernel object (under Wine, a request to its server each), so
// several files share one. The window keeps the copies of the data small:
// at most kWindow x kBatchBytes plus one file.
constexpr int kWindow = 8;
constexpr int kBatchFiles = 8;
constexpr size_t kBatchBytes = 256 * 1024;

// One entry's write. Run (on a worker) touches only its own members and the
// file system; Complete (on the walk's thread) does what the sequential
// walk does after WriteEntryFile.
class FileWrite {
 public:
  FileWrite(const lk::String& destination, const lk::String& partial, std::vector<uint8_t> bytes,
            const StampRecord& stamp, uint32_t attributes, const EntryWriteSettings& settings, const WriteEnd& end)
      : bytes_(std::move(bytes)),
        source_(bytes_.data(), static_cast<int32_t>(bytes_.size())),
        write_(destination, partial, source_, stamp, attributes, settings),
        destination_(destination),
        end_(end) {}

  size_t Size() const { return bytes_.size(); }
  void Run() { written_ = write_.Attempt(); }

  void Complete() {
    if (!written_) {
      bool deferred = false;
      write_.Report(FailureSummary(), end_.ExistedBefore, deferred);
      return;
    }
    if (!end_.InstallLine.IsEmpty()) Log(end_.InstallLine);
    if (end_.Written != nullptr) AddWrittenPath(*end_.Written, destination_);
  }

 private:
  std::vector<uint8_t> bytes_;
  MemoryEntryData source_;
  EntryWrite write_;
  lk::String destination_;
  WriteEnd end_;
  bool written_ = false;
};

}  // namespace

// Consecutive writes of one folder, written one after the other by one
// worker and completed in their order.
class WriteBatch : public OrderedJobs::Job {
 public:
  void Add(std::unique_ptr<FileWrite> write) {
    bytes_ += write->Size();
    writes_.push_back(std::move(write));
  }
  bool Full() const { return static_cast<int>(writes_.size()) >= kBatchFiles || bytes_ >= kBatchBytes; }
  void Run() override {
    for (auto& write : writes_) write->Run();
  }
  void Complete() override {
    for (auto& write : writes_) write->Complete();
  }

 private:
  std::vector<std::unique_ptr<FileWrite>> writes_;
  size_t bytes_ = 0;
};

namespace {

// The writes of the walk in progress, for the exit: it may come from the
// walk's thread in the middle of a message pump (Cancel) or a fatal error.
OrderedJobs* activeJobs = nullptr;
DWORD walkThread = 0;

void StopAtExit() {
  // A fatal error on a writer itself cannot wait for the writers; the end
  // of the process stops them.
  if (activeJobs != nullptr && ::GetCurrentThreadId() == walkThread) activeJobs->Stop();
}

int EnvironmentWriters() {
  wchar_t text[16] = {};
  const DWORD n = ::GetEnvironmentVariableW(L"BRISOLT_WRITERS", text, 16);
  if (n == 0 || n >= 16) return -1;
  int value = 0;
  for (DWORD i = 0; i < n; ++i) {
    if (text[i] < L'0' || text[i] > L'9') return -1;
    value = value * 10 + (text[i] - L'0');
    if (value > lk::WorkerPool::kMaxWorkers) value = lk::WorkerPool::kMaxWorkers;
  }
  return value;
}

}  // namespace

int WriterCount() {
  if (lk::ProcessorCount() <= 1) return 0;
  const int chosen = EnvironmentWriters();
  const int writers = chosen >= 0 ? chosen : kDefaultWriters;
  return writers <= 1 ? 0 : writers;
}

ConcurrentWrites::ConcurrentWrites() {
  const int writers = WriterCount();
  if (writers <= 0 || !jobs_.Start(writers, kWindow)) return;
  activeJobs = &jobs_;
  walkThread = ::GetCurrentThreadId();
  SetBeforeStagingRemoval(StopAtExit);
}

ConcurrentWrites::~ConcurrentWrites() {
  if (activeJobs == &jobs_) {
    SetBeforeStagingRemoval(nullptr);
    activeJobs = nullptr;
  }
  jobs_.Stop();
}

bool ConcurrentWrites::Pending() const { return batch_ != nullptr || jobs_.Pending(); }

void ConcurrentWrites::BeforeEntry(const lk::String& destination) {
  if (!Pending()) return;
  const lk::String key = lk::PathKey(destination);
  const lk::String folderKey = lk::PathKey(lk::FolderPart(destination));
  bool drain = folderKey != folderKey_;
  for (const lk::String& pending : pendingKeys_) drain = drain || pending == key;
  if (drain) Drain();
}

void ConcurrentWrites::PostBatch() {
  if (batch_ == nullptr) return;
  jobs_.Post(std::move(batch_));
  batch_.reset();
  // The batches completed by the post are no longer pending.
  while (static_cast<int>(batchSizes_.size()) > jobs_.PendingCount()) {
    pendingKeys_.erase(pendingKeys_.begin(), pendingKeys_.begin() + batchSizes_.front());
    batchSizes_.pop_front();
  }
}

void ConcurrentWrites::Drain() {
  PostBatch();
  jobs_.Drain();
  pendingKeys_.clear();
  batchSizes_.clear();
}

bool ConcurrentWrites::Post(const lk::String& destination, const lk::String& partial, EntryData& data,
                            const StampRecord& stamp, uint32_t attributes, const WriteEnd& end) {
  // The copy: the job must not point into an archive block the walk moves
  // past.
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<size_t>(data.Size()));
  data.Restart();
  for (;;) {
    const uint8_t* piece = nullptr;
    int32_t length = 0;
    if (data.Next(piece, length) != 0) return false;
    if (length == 0) break;
    bytes.insert(bytes.end(), piece, piece + length);
  }
  data.Restart();
  if (static_cast<int32_t>(bytes.size()) != data.Size()) return false;
  if (!Pending()) {
    folderKey_ = lk::PathKey(lk::FolderPart(destination));
    pendingKeys_.clear();
    batchSizes_.clear();
  }
  pendingKeys_.push_back(lk::PathKey(destination));
  if (batch_ == nullptr) {
    batch_ = std::make_unique<WriteBatch>();
    batchSizes_.push_back(0);
  }
  ++batchSizes_.back();
  batch_->Add(std::make_unique<FileWrite>(destination, partial, std::move(bytes), stamp, attributes,
                                          EntryWriteSettings::Of(GlobalSetupConfig()), end));
  if (batch_->Full()) PostBatch();
  return true;
}

}  // namespace sea::win

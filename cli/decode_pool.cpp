#include "cli/decode_pool.h"

#include <algorithm>
#include <memory>
#include <new>
#include <system_error>

#include "platform/file_system.h"

namespace szybki::cli {
namespace {

// An installer that could not be opened a second time: every read fails with that error, so
// the entry reports it where it would have been decoded.
class UnreadableFile final : public InputFile {
 public:
  explicit UnreadableFile(Error error) : error_(std::move(error)) {}
  int64_t Size() const override { return 0; }
  int64_t Position() const override { return 0; }
  Status Seek(int64_t) override { return std::unexpected(error_); }
  Result<int32_t> Read(void*, int32_t) override { return std::unexpected(error_); }

 private:
  Error error_;
};

// About this much output makes a batch of small jobs that one wake-up of a worker is worth.
constexpr int64_t BatchBytes = 1 << 20;
// A batch's room, taken once per worker, so that its loop allocates nothing.
constexpr size_t MaxBatch = 256;

}  // namespace

DecodePool::DecodePool(const std::string& installer, int64_t size, int threads)
    : installer_(installer),
      size_(size),
      threads_(static_cast<size_t>(std::max(threads, 1))),
      budget_(static_cast<int64_t>(threads_) * (16 << 20)) {
  workers_.reserve(threads_);
}

DecodePool::~DecodePool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

bool DecodePool::Full(int64_t bytes) const {
  return inFlight_ >= Depth() || (inFlight_ > 0 && inFlightBytes_ + Counted(bytes) > budget_);
}

// Workers start as a batch's worth of jobs finds none idle, up to the thread count: a small
// installer starts only the few it uses. One that cannot start (a capped address space) leaves the job to the others,
// or to the caller's thread when there are none.

void DecodePool::Submit(DecodeJob& job) {
  ++inFlight_;
  inFlightBytes_ += Counted(job.bytes);
  {
    std::lock_guard lock(mutex_);
    jobs_.Push(job);
    // Another worker only for a batch's worth of output that none is idle for: small jobs make no
    // thread (and no malloc arena) each.
    queuedBytes_ += job.bytes;
    const bool wanted = workers_.empty() || (idle_ == 0 && queuedBytes_ >= BatchBytes);
    queuedBytes_ -= job.bytes;
    if (wanted && workers_.size() < threads_) {
      try {
        workers_.emplace_back([this] { Work(); });
      } catch (const std::system_error&) {
        threads_ = workers_.size();
      } catch (const std::bad_alloc&) {
        threads_ = workers_.size();
      }
    }
    queuedBytes_ += job.bytes;
    if (!workers_.empty()) {
      // Small jobs wait until there is a batch's worth: waking a worker per small job would cost
      // more than decoding it. A caller that waits for one wakes them all (Wait).
      if (idle_ > 0 && (queuedBytes_ >= BatchBytes || jobs_.Size() >= threads_)) queued_.notify_one();
      return;
    }
    queuedBytes_ -= job.bytes;
    jobs_.Remove(job);
  }
  std::unique_ptr<InputFile> file;
  RunOn(file, job);
  std::lock_guard lock(mutex_);
  job.finished = true;
}

void DecodePool::RunOn(std::unique_ptr<InputFile>& file, DecodeJob& job) {
  if (!file) {
    Result<std::unique_ptr<InputFile>> opened = NativeFileSystem().OpenRead(installer_);
    if (opened && (*opened)->Size() != size_) {
      opened = std::unexpected(Error{ErrorKind::Io, installer_ + ": changed while it was being read"});
    }
    file = opened ? std::move(*opened) : std::make_unique<UnreadableFile>(opened.error());
  }
  job.Run(*file);
}

// A job still queued when the caller comes to wait for it runs on the caller's thread at once,
// rather than the caller sleeping until a worker wakes for it.
void DecodePool::Wait(DecodeJob& job) {
  --inFlight_;
  inFlightBytes_ -= Counted(job.bytes);
  std::unique_lock lock(mutex_);
  if (jobs_.Contains(job)) {
    jobs_.Remove(job);
    queuedBytes_ -= job.bytes;
    const bool more = !jobs_.Empty();
    lock.unlock();
    if (more) queued_.notify_all();
    RunOn(callerFile_, job);  // a bad_alloc here is the caller's own
    return;
  }
  if (!job.finished && !jobs_.Empty()) queued_.notify_all();  // the caller sleeps: let none idle
  awaited_ = &job;
  finished_.wait(lock, [&] { return job.finished; });
  awaited_ = nullptr;
  job.finished = false;
  if (!job.outOfMemory) return;
  // A worker's memory ran out (its own arena or stack, or others decoding beside it): the job runs
  // once more here, alone, so that what it reports is the entry's own outcome, as on one thread.
  job.outOfMemory = false;
  lock.unlock();
  RunOn(callerFile_, job);
}

void DecodePool::Abandon() {
  std::lock_guard lock(mutex_);
  for (DecodeJob* job : jobs_.TakeAll()) job->finished = true;
  queuedBytes_ = 0;
}

// The largest job waiting, and with a small one more of the next largest up to about a MiB of
// output, but never more than a fair share of what waits, so that the last jobs still spread.
void DecodePool::TakeBatch(std::vector<DecodeJob*>& batch) {
  const size_t share = jobs_.Size() / (threads_ + 1) + 1;
  int64_t bytes = 0;
  batch.clear();
  while (!jobs_.Empty() && batch.size() < std::min(share, MaxBatch) &&
         (batch.empty() || bytes + jobs_.Top().bytes <= BatchBytes)) {
    DecodeJob& job = jobs_.Pop();
    batch.push_back(&job);
    bytes += job.bytes;
  }
  queuedBytes_ -= bytes;
  if (!jobs_.Empty() && idle_ > 0 && (queuedBytes_ >= BatchBytes || jobs_.Size() >= threads_)) {
    queued_.notify_one();  // the rest for the next worker
  }
}

// A worker without memory for its batch's room ends at once and leaves the jobs to the others
// and to the caller's thread, which runs whatever is still queued when it waits for it.
void DecodePool::Work() {
  std::unique_ptr<InputFile> file;
  std::vector<DecodeJob*> batch;
  try {
    batch.reserve(MaxBatch);
  } catch (const std::bad_alloc&) {
    return;
  }
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      ++idle_;
      queued_.wait(lock, [&] { return stopping_ || !jobs_.Empty(); });
      --idle_;
      if (jobs_.Empty()) return;
      TakeBatch(batch);
    }
    for (DecodeJob* job : batch) {
      try {
        RunOn(file, *job);
        job->outOfMemory = job->RanOutOfMemory();
      } catch (const std::bad_alloc&) {
        job->outOfMemory = true;  // not read before the job is marked finished, under the lock
      }
    }
    bool wake = false;
    {
      std::lock_guard lock(mutex_);
      for (DecodeJob* job : batch) job->finished = true;
      wake = awaited_ != nullptr && awaited_->finished;
    }
    if (wake) finished_.notify_all();
  }
}

int DecodeThreads(int requested) {
  if (requested > 0) return requested;
  return std::max(static_cast<int>(std::thread::hardware_concurrency()), 1);
}

}  // namespace szybki::cli

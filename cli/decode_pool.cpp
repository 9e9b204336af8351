#include "cli/decode_pool.h"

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

}  // namespace

DecodePool::DecodePool(const std::string& installer, int64_t size, int threads)
    : installer_(installer), size_(size), threads_(static_cast<size_t>(std::max(threads, 1))) {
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

// Workers start as jobs find none idle, up to the thread count: a small installer starts only
// the few it uses. One that cannot start (a capped address space) leaves the job to the others,
// or to the caller's thread when there are none.
void DecodePool::Submit(DecodeJob& job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(&job);
    if (idle_ < jobs_.size() && workers_.size() < threads_) {
      try {
        workers_.emplace_back([this] { Work(); });
      } catch (const std::system_error&) {
        threads_ = workers_.size();
      }
    }
    if (!workers_.empty()) {
      queued_.notify_one();
      return;
    }
    jobs_.pop_back();
  }
  std::unique_ptr<InputFile> file;
  RunOn(file, job);
  std::lock_guard lock(mutex_);
  done_.insert(&job);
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

void DecodePool::Wait(DecodeJob& job) {
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [&] { return done_.count(&job) > 0; });
  done_.erase(&job);
  if (outOfMemory_.erase(&job) > 0) throw std::bad_alloc();
}

void DecodePool::Work() {
  std::unique_ptr<InputFile> file;
  for (;;) {
    DecodeJob* job = nullptr;
    {
      std::unique_lock lock(mutex_);
      ++idle_;
      queued_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      --idle_;
      if (jobs_.empty()) return;
      job = jobs_.front();
      jobs_.pop_front();
    }
    bool outOfMemory = false;
    try {
      RunOn(file, *job);
    } catch (const std::bad_alloc&) {
      outOfMemory = true;  // thrown again on the caller's thread, which reports it
    }
    {
      std::lock_guard lock(mutex_);
      done_.insert(job);
      if (outOfMemory) outOfMemory_.insert(job);
    }
    finished_.notify_all();
  }
}

int DecodeThreads(int requested) {
  if (requested > 0) return requested;
  return std::max(static_cast<int>(std::thread::hardware_concurrency()), 1);
}

}  // namespace szybki::cli

// Worker threads that decode entries for verify and extract: each has its own handle on the
// installer, so entries (independent packed blocks) decode side by side. The caller submits jobs
// in archive order and waits for them in the same order, so what it prints and writes keeps
// that order; the workers take the largest job waiting first, and small ones several at a time,
// so that a large entry starts early and many small ones cost few wake-ups. A pool still holding
// jobs when it is destroyed runs them first: the jobs must outlive it.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/job_heap.h"
#include "extract/payload_reader.h"

namespace szybki::cli {

class DecodePool final : public DecodeQueue {
 public:
  // `threads` workers, each opening `installer` for itself; a file of another `size` than the one
  // the caller checked is not read (it was replaced meanwhile).
  DecodePool(const std::string& installer, int64_t size, int threads);
  ~DecodePool();
  DecodePool(const DecodePool&) = delete;
  DecodePool& operator=(const DecodePool&) = delete;

  // Entries in flight hold a temporary file and their folders open: a bound on descriptors only.
  size_t Depth() const override { return 256; }
  // Enough decoding ahead for every worker to have work behind the entry the reader waits for; an
  // entry counts at most half of it, so that a large one still decodes beside others.
  bool Full(int64_t bytes) const override;
  void Submit(DecodeJob& job) override;
  void Wait(DecodeJob& job) override;
  // The jobs not started yet are dropped and count as finished, unrun: for a caller that stops at
  // a failure and needs nothing after it.
  void Abandon();

 private:
  int64_t Counted(int64_t bytes) const { return std::min(bytes, budget_ / 2); }
  void Work();
  void TakeBatch(std::vector<DecodeJob*>& batch);
  void RunOn(std::unique_ptr<InputFile>& file, DecodeJob& job);

  std::string installer_;
  int64_t size_;
  size_t threads_;
  int64_t budget_;  // the bytes the jobs in flight may decode to
  size_t idle_ = 0;
  std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable finished_;
  JobHeap jobs_;
  int64_t queuedBytes_ = 0;                // what the jobs in jobs_ decode to
  size_t inFlight_ = 0;                    // jobs submitted and not yet waited for
  int64_t inFlightBytes_ = 0;              // what they decode to
  std::unique_ptr<InputFile> callerFile_;  // for the jobs the caller's thread runs itself
  DecodeJob* awaited_ = nullptr;           // the job the caller waits for, whose end wakes it
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

// The threads --threads gives, 0 (the default) being every hardware thread.
int DecodeThreads(int requested);

}  // namespace szybki::cli

// Worker threads that decode entries for verify and extract: each has its own handle on the
// installer, so entries (independent packed blocks) decode side by side. The caller submits jobs
// in archive order and waits for them in the same order, so what it prints and writes keeps
// that order. A pool still holding jobs when it is destroyed runs them first: the jobs must
// outlive it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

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

  // Twice the workers: one job decoding and one waiting on each, so none idles while the caller
  // finishes the oldest.
  size_t Depth() const override { return threads_ * 2; }
  void Submit(DecodeJob& job) override;
  void Wait(DecodeJob& job) override;

 private:
  void Work();
  void RunOn(std::unique_ptr<InputFile>& file, DecodeJob& job);

  std::string installer_;
  int64_t size_;
  size_t threads_;
  size_t idle_ = 0;
  std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable finished_;
  std::deque<DecodeJob*> jobs_;
  std::set<DecodeJob*> done_;
  std::set<DecodeJob*> outOfMemory_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

// The threads --threads gives, 0 (the default) being every hardware thread.
int DecodeThreads(int requested);

}  // namespace szybki::cli

// The decode pool's waiting jobs, the one that decodes to the most bytes on top, each job knowing
// its own place (DecodeJob::queueSlot) so that the caller's thread can take out the very job it
// waits for without a search, and no pointer to a finished job stays behind.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "extract/payload_reader.h"

namespace szybki::cli {

class JobHeap {
 public:
  bool Empty() const { return jobs_.empty(); }
  size_t Size() const { return jobs_.size(); }
  DecodeJob& Top() const { return *jobs_.front(); }
  bool Contains(const DecodeJob& job) const { return job.queueSlot < jobs_.size() && jobs_[job.queueSlot] == &job; }

  void Push(DecodeJob& job) {
    jobs_.push_back(&job);
    job.queueSlot = jobs_.size() - 1;
    Up(job.queueSlot);
  }
  DecodeJob& Pop() {
    DecodeJob& top = Top();
    Remove(top);
    return top;
  }
  // The job must be in the heap (Contains).
  void Remove(DecodeJob& job) {
    const size_t slot = job.queueSlot;
    DecodeJob* last = jobs_.back();
    jobs_.pop_back();
    job.queueSlot = NotQueued;
    if (last == &job) return;
    Place(last, slot);
    Down(slot);
    Up(last->queueSlot);
  }
  // Every job, emptied out, in no particular order.
  std::vector<DecodeJob*> TakeAll() {
    for (DecodeJob* job : jobs_) job->queueSlot = NotQueued;
    return std::exchange(jobs_, {});
  }

 private:
  static constexpr size_t NotQueued = static_cast<size_t>(-1);

  void Place(DecodeJob* job, size_t slot) {
    jobs_[slot] = job;
    job->queueSlot = slot;
  }
  void Swap(size_t a, size_t b) {
    DecodeJob* first = jobs_[a];
    Place(jobs_[b], a);
    Place(first, b);
  }
  void Up(size_t slot) {
    while (slot > 0 && jobs_[(slot - 1) / 2]->bytes < jobs_[slot]->bytes) {
      Swap(slot, (slot - 1) / 2);
      slot = (slot - 1) / 2;
    }
  }
  void Down(size_t slot) {
    for (;;) {
      size_t largest = slot;
      for (size_t child = 2 * slot + 1; child <= 2 * slot + 2 && child < jobs_.size(); ++child) {
        if (jobs_[child]->bytes > jobs_[largest]->bytes) largest = child;
      }
      if (largest == slot) return;
      Swap(slot, largest);
      slot = largest;
    }
  }

  std::vector<DecodeJob*> jobs_;
};

}  // namespace szybki::cli

// The decode pool's heap of waiting jobs: the largest first, and any job taken out from the middle
// without disturbing the order of the rest.
#include "cli/job_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace szybki::cli {
namespace {

struct SizedJob final : DecodeJob {
  explicit SizedJob(int64_t n) { bytes = n; }
  void Run(InputFile&) override {}
};

TEST(JobHeapTest, PopsTheLargestFirstAfterAnyRemovals) {
  const struct {
    const char* what;
    std::vector<int64_t> sizes;
    std::vector<size_t> removed;  // indices into sizes, taken out before popping
  } cases[] = {{"ascending", {1, 2, 3, 4, 5, 6, 7}, {}},
               {"descending, the top removed", {9, 8, 7, 6, 5}, {0}},
               {"ties and the last removed", {4, 4, 1, 4, 9, 0, 4}, {6, 2}},
               {"every one removed", {3, 1, 2}, {1, 0, 2}},
               {"middle ones of many", {5, 17, 3, 3, 12, 40, 1, 8, 22, 7, 7, 30}, {4, 9, 1, 11}}};
  for (const auto& c : cases) {
    std::vector<SizedJob> jobs;
    for (int64_t n : c.sizes) jobs.emplace_back(n);
    JobHeap heap;
    for (SizedJob& job : jobs) heap.Push(job);
    std::vector<bool> gone(jobs.size());
    for (size_t i : c.removed) {
      ASSERT_TRUE(heap.Contains(jobs[i])) << c.what;
      heap.Remove(jobs[i]);
      EXPECT_FALSE(heap.Contains(jobs[i])) << c.what;
      gone[i] = true;
    }
    std::vector<int64_t> expected;
    for (size_t i = 0; i < jobs.size(); ++i) {
      if (!gone[i]) expected.push_back(jobs[i].bytes);
    }
    std::sort(expected.rbegin(), expected.rend());
    std::vector<int64_t> popped;
    while (!heap.Empty()) popped.push_back(heap.Pop().bytes);
    EXPECT_EQ(popped, expected) << c.what;
  }
}

}  // namespace
}  // namespace szybki::cli

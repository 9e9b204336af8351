// Jobs are handed out through one atomic counter, so a thread that finishes early takes the
// next job instead of waiting for a fixed share.
#include "lzh/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace szybki {

int WorkerThreads(int cap) {
  const int hardware = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(hardware, 1, std::max(cap, 1));
}

void ParallelFor(size_t count, int threads, const std::function<void(size_t)>& job) {
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < count; i = next++) job(i);
  };
  const size_t helpers = std::min<size_t>(count, static_cast<size_t>(std::max(threads, 1))) - (count > 0);
  std::vector<std::thread> pool;
  pool.reserve(helpers);
  for (size_t t = 0; t < helpers; ++t) pool.emplace_back(work);
  work();
  for (std::thread& thread : pool) thread.join();
}

}  // namespace szybki

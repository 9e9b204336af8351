// Runs independent jobs on a few threads. The encoder parses segments of its input this way:
// each job writes only its own result, so what comes out does not depend on the thread count.
#pragma once

#include <cstddef>
#include <functional>

namespace szybki {

// Threads worth starting on this machine: its hardware threads, at most `cap`, at least 1.
int WorkerThreads(int cap);

// Calls job(0) .. job(count - 1), each exactly once, on up to `threads` threads (the caller's
// among them), and returns when all have finished.
void ParallelFor(size_t count, int threads, const std::function<void(size_t)>& job);

}  // namespace szybki

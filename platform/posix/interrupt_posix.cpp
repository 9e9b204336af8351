// SIGINT and SIGTERM: remove this process's temporary files, end the progress line, then end by
// the same signal. The handler only reads the fixed table and calls unlinkat and write, both
// async-signal-safe.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "platform/interrupt.h"
#include "platform/temporary_registry.h"

namespace szybki {
namespace {

constexpr int SlotCount = 8;       // one file is written at a time; room for a few more
constexpr size_t NameBytes = 256;  // NAME_MAX and its terminating zero

// A slot is written only while it is Claimed, and read by the handler only while it is Live.
enum SlotState : int { Free, Claimed, Live };

struct Slot {
  std::atomic<int> state{Free};
  int folderFd = -1;
  char name[NameBytes] = {};
};

Slot slots[SlotCount];
std::atomic<bool> progressLineOpen{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the signal handler may only use lock-free atomics");

void OnInterrupt(int signal) {
  for (Slot& slot : slots) {
    if (slot.state.load() == Live) (void)unlinkat(slot.folderFd, slot.name, 0);
  }
  if (progressLineOpen.load()) (void)!write(STDERR_FILENO, "\n", 1);
  // SA_RESETHAND put the default action back: the process now ends by this signal.
  raise(signal);
}

void Remember(int folderFd, const std::string& name) {
  if (name.size() >= NameBytes) return;
  for (Slot& slot : slots) {
    int expected = Free;
    if (!slot.state.compare_exchange_strong(expected, Claimed)) continue;
    slot.folderFd = folderFd;
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
    slot.state.store(Live);
    return;
  }
}

void Forget(int folderFd, const std::string& name) {
  for (Slot& slot : slots) {
    if (slot.state.load() == Live && slot.folderFd == folderFd && name == slot.name) slot.state.store(Free);
  }
}

}  // namespace

void (*RememberTemporary)(int, const std::string&) = nullptr;
void (*ForgetTemporary)(int, const std::string&) = nullptr;

void InstallInterruptCleanup() {
  RememberTemporary = Remember;
  ForgetTemporary = Forget;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM}) sigaction(signal, &action, nullptr);
}

void NoteProgressLine(bool open) { progressLineOpen.store(open); }

}  // namespace szybki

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

constexpr int SlotCount = 320;     // extract on threads may hold 256 temporary files at once
constexpr size_t NameBytes = 256;  // NAME_MAX and its terminating zero

// A slot is written only while it is Claimed, and read by the handler only while it is Live. While
// it is Creating its file may or may not be there yet: an interrupt then is left to the creating
// thread, which ends the run as soon as it knows.
enum SlotState : int { Free, Claimed, Creating, Live };

struct Slot {
  std::atomic<int> state{Free};
  int folderFd = -1;
  char name[NameBytes] = {};
};

Slot slots[SlotCount];
std::atomic<bool> progressLineOpen{false};
std::atomic<int> deferredSignal{0};  // an interrupt that came while a file was being created
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the signal handler may only use lock-free atomics");

void EndRun(int signal) {
  for (Slot& slot : slots) {
    if (slot.state.load() == Live) (void)unlinkat(slot.folderFd, slot.name, 0);
  }
  if (progressLineOpen.load()) (void)!write(STDERR_FILENO, "\n", 1);
  // SA_RESETHAND put the default action back: the process now ends by this signal.
  raise(signal);
}

bool AnyCreating() {
  for (Slot& slot : slots) {
    if (slot.state.load() == Creating) return true;
  }
  return false;
}

// Every creating thread marks its slot and then looks for a deferred signal; the handler defers
// and then looks again: one of the two sees the other, so the run always ends.
void OnInterrupt(int signal) {
  if (AnyCreating()) {
    deferredSignal.store(signal);
    if (AnyCreating() || deferredSignal.exchange(0) == 0) return;
  }
  EndRun(signal);
}

int Remember(int folderFd, const std::string& name) {
  if (name.size() >= NameBytes) return -1;
  for (int i = 0; i < SlotCount; ++i) {
    Slot& slot = slots[i];
    int expected = Free;
    if (!slot.state.compare_exchange_strong(expected, Claimed)) continue;
    slot.folderFd = folderFd;
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
    slot.state.store(Creating);
    return i;
  }
  return -1;
}

void Created(int slot, bool created) {
  slots[slot].state.store(created ? Live : Free);
  if (const int signal = deferredSignal.exchange(0); signal != 0) EndRun(signal);
}

void Forget(int folderFd, const std::string& name) {
  for (Slot& slot : slots) {
    if (slot.state.load() == Live && slot.folderFd == folderFd && name == slot.name) slot.state.store(Free);
  }
}

}  // namespace

int (*RememberTemporary)(int, const std::string&) = nullptr;
void (*TemporaryCreated)(int, bool) = nullptr;
void (*ForgetTemporary)(int, const std::string&) = nullptr;

void InstallInterruptCleanup() {
  RememberTemporary = Remember;
  TemporaryCreated = Created;
  ForgetTemporary = Forget;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM}) sigaction(signal, &action, nullptr);
}

void NoteProgressLine(bool open) { progressLineOpen.store(open); }

}  // namespace szybki

// Ctrl-C, Ctrl-Break and closing the console: remove this process's temporary files and end the
// progress line; then the default handler ends the process as interrupted. Windows runs the
// handler on a thread of its own, so it only reads the fixed table.
#include <windows.h>

#include <cstring>

#include "platform/interrupt.h"
#include "platform/temporary_registry.h"

namespace szybki {
namespace {

constexpr int SlotCount = 8;  // one file is written at a time; room for a few more

enum SlotState : LONG { Free, Claimed, Live };

// No member initialisers, and placed in .bss by hand (MinGW's -fdata-sections would put it among
// initialised data): the table takes no room in the installer's file. Free is zero.
struct Slot {
  volatile LONG state;
  char path[MAX_PATH];
};
static_assert(Free == 0);

__attribute__((section(".bss"))) Slot slots[SlotCount];
volatile LONG progressLineOpen = 0;

BOOL WINAPI OnConsoleEvent(DWORD) {
  for (Slot& slot : slots) {
    if (InterlockedCompareExchange(&slot.state, Live, Live) == Live) DeleteFileA(slot.path);
  }
  if (InterlockedCompareExchange(&progressLineOpen, 1, 1) == 1) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), "\n", 1, &written, nullptr);
  }
  return FALSE;  // the next handler, the default one, ends the process
}

}  // namespace

void RememberTemporary(const std::string& path) {
  if (path.size() >= MAX_PATH) return;
  for (Slot& slot : slots) {
    if (InterlockedCompareExchange(&slot.state, Claimed, Free) != Free) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    InterlockedExchange(&slot.state, Live);
    return;
  }
}

void ForgetTemporary(const std::string& path) {
  for (Slot& slot : slots) {
    if (slot.state == Live && path == slot.path) InterlockedExchange(&slot.state, Free);
  }
}

void InstallInterruptCleanup() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

void NoteProgressLine(bool open) { InterlockedExchange(&progressLineOpen, open ? 1 : 0); }

}  // namespace szybki

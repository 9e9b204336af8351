// Ctrl-C, Ctrl-Break and closing the console: remove this process's temporary files and end the
// progress line; then the default handler ends the process as interrupted. Windows runs the
// handler on a thread of its own, so it only reads the fixed table.
#include <windows.h>

#include <cstring>

#include "platform/file_system.h"
#include "platform/interrupt.h"
#include "platform/temporary_registry.h"
#include "platform/win32/wide_text.h"

namespace szybki {
namespace {

constexpr int SlotCount = 320;  // extract on threads may hold 256 temporary files at once

enum SlotState : LONG { Free, Claimed, Live };

// No member initialisers, and placed in .bss by hand (MinGW's -fdata-sections would put it among
// initialised data): the table takes no room in the installer's file. Free is zero.
struct Slot {
  volatile LONG state;
  wchar_t path[MAX_PATH];
};
static_assert(Free == 0);

__attribute__((section(".bss"))) Slot slots[SlotCount];
volatile LONG progressLineOpen = 0;

BOOL WINAPI OnConsoleEvent(DWORD) {
  for (Slot& slot : slots) {
    if (InterlockedCompareExchange(&slot.state, Live, Live) == Live) DeleteFileW(slot.path);
  }
  if (InterlockedCompareExchange(&progressLineOpen, 1, 1) == 1) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), "\n", 1, &written, nullptr);
  }
  return FALSE;  // the next handler, the default one, ends the process
}

// Wide, so the handler can remove it whichever encoding the path came in.
std::wstring Wide(const std::string& path) { return WidenPath(path); }

void Remember(const std::string& path) {
  const std::wstring wide = Wide(path);
  if (wide.empty() || wide.size() >= MAX_PATH) return;
  for (Slot& slot : slots) {
    if (InterlockedCompareExchange(&slot.state, Claimed, Free) != Free) continue;
    std::memcpy(slot.path, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    InterlockedExchange(&slot.state, Live);
    return;
  }
}

void Forget(const std::string& path) {
  const std::wstring wide = Wide(path);
  for (Slot& slot : slots) {
    if (slot.state == Live && wide == slot.path) InterlockedExchange(&slot.state, Free);
  }
}

}  // namespace

void (*RememberTemporary)(const std::string&) = nullptr;
void (*ForgetTemporary)(const std::string&) = nullptr;

void InstallInterruptCleanup() {
  RememberTemporary = Remember;
  ForgetTemporary = Forget;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void NoteProgressLine(bool open) { InterlockedExchange(&progressLineOpen, open ? 1 : 0); }

}  // namespace szybki

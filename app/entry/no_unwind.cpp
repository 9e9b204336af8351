// Keeps the C++ unwinder and the demangler out of the stub, which has no room for them (it must
// fit before the payload's offset). The core reports errors as values, so none of these can
// happen in a working installer; should one happen, the process ends at once. Memory that runs
// out (an archive of very many entries in a 32-bit process) is told in an error box first, or,
// in the unattended run, in its log, ending with exit code 3.
#include <windows.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/unattended/unattended_log.h"
#include "install/texts.h"

// Here rather than with the log, so that programs with these allocation functions and no log link.
namespace szybki::app {
HANDLE unattendedLogFile = INVALID_HANDLE_VALUE;
bool unattendedRun = false;
}  // namespace szybki::app

namespace {
// 3 is what abort() gives on Windows.
[[noreturn]] void EndAtOnce() { ExitProcess(3); }

// The box and the end, without allocating: the texts are widened into the stack.
[[noreturn]] void EndOutOfMemory() {
  using namespace szybki::app;
  if (unattendedRun) {
    DWORD written = 0;
    const char* lines = szybki::texts::OutOfMemoryLogged;
    if (unattendedLogFile != INVALID_HANDLE_VALUE)
      WriteFile(unattendedLogFile, lines, static_cast<DWORD>(std::strlen(lines)), &written, nullptr);
    ExitProcess(3);
  }
  wchar_t text[96] = {};
  wchar_t caption[48] = {};
  MultiByteToWideChar(CP_UTF8, 0, szybki::texts::OutOfMemory, -1, text, 95);
  MultiByteToWideChar(CP_UTF8, 0, szybki::texts::ErrorCaption, -1, caption, 47);
  MessageBoxW(nullptr, text, caption, MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
  ExitProcess(1);
}
}  // namespace

namespace std {
void __throw_bad_alloc() { EndOutOfMemory(); }
void __throw_bad_array_new_length() { EndOutOfMemory(); }
// A container asked to grow past what the address space can hold.
void __throw_length_error(const char*) { EndOutOfMemory(); }
void __throw_logic_error(const char*) { EndAtOnce(); }
void __throw_out_of_range(const char*) { EndAtOnce(); }
void __throw_out_of_range_fmt(const char*, ...) { EndAtOnce(); }
void __throw_invalid_argument(const char*) { EndAtOnce(); }
void __throw_domain_error(const char*) { EndAtOnce(); }
void __throw_runtime_error(const char*) { EndAtOnce(); }
void __throw_overflow_error(const char*) { EndAtOnce(); }
void __throw_bad_function_call() { EndAtOnce(); }
void __throw_system_error(int) { EndAtOnce(); }
}  // namespace std

namespace __gnu_cxx {
void __verbose_terminate_handler() { EndAtOnce(); }
}  // namespace __gnu_cxx

// The library's operator new throws bad_alloc; ours tells the user and ends the process instead.
void* operator new(std::size_t size) {
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  EndOutOfMemory();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// The decoder asks for its tables without throwing and reports a failure itself. The library's
// nothrow forms catch the bad_alloc of the throwing ones, and that catch alone would bring the
// whole unwinder back.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size != 0 ? size : 1); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size != 0 ? size : 1); }

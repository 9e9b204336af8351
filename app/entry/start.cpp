// The stub's entry point, in place of the C run time's start-up: that one parses a command line
// into argv, sets up thread-local storage, the floating-point and the pseudo-relocation support,
// and reports its own failures on a console, none of which this program uses, for about 6 KB of
// its small budget. What is needed remains: static constructors before WinMain, and std::exit,
// which runs the static destructors and atexit handlers, after it.
#include <windows.h>

#include <cstdlib>

extern "C" void __main();  // the static constructors, as GCC's run time orders them

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);

// Windows starts a thread with its stack aligned to 4 bytes; the code GCC made expects 16.
extern "C" __attribute__((force_align_arg_pointer)) void WINAPI SzybkiStart() {
  __main();
  // WinMain reads the switches itself, in UTF-16 (GetCommandLineW), and shows its window as
  // Windows asks (the first ShowWindow takes the start-up information's state).
  char noArguments[] = "";
  std::exit(WinMain(GetModuleHandleA(nullptr), nullptr, noArguments, SW_SHOWDEFAULT));
}

// The stub's entry point, in place of the C run time's start-up: that one parses the command line
// into argv, sets up thread-local storage and the floating-point state, none of which this program
// uses, for about 8 KB of its small budget. What is needed remains: the pseudo-relocations and the
// static constructors before WinMain, and std::exit after it, which runs the static destructors
// and atexit handlers.
#include <windows.h>

#include <cstdlib>

extern "C" void __main();  // the static constructors, as GCC's run time orders them
// Fills in the references to data of the DLLs that the linker could only mark (atexit and the
// like, as the run time's own objects refer to them).
extern "C" void _pei386_runtime_relocator();

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);

// Windows starts a thread with its stack aligned to 4 bytes; the code GCC made expects 16.
extern "C" __attribute__((force_align_arg_pointer)) void WINAPI SzybkiStart() {
  _pei386_runtime_relocator();
  __main();
  // WinMain reads the switches itself, in UTF-16 (GetCommandLineW), and shows its window as
  // Windows asks (the first ShowWindow takes the start-up information's state).
  char noArguments[] = "";
  std::exit(WinMain(GetModuleHandleA(nullptr), nullptr, noArguments, SW_SHOWDEFAULT));
}
